// Checked writes of settings: a failure names the file and why, is told once while it lasts, and
// leaves nothing in Qt's own cache for a later store object to save behind the person's back.

#include "errorboxes.h"
#include "fulldisk.h"
#include "tsettingssaver.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString Organization = QStringLiteral("Quorvane");
const QString Application = QStringLiteral("Кассадеск");

QSettings store()
{
    return QSettings(Organization, Application);
}

TSettingsSaver::Values one(const QString& key, const QVariant& value)
{
    return {qMakePair(key, value)};
}
} // namespace

class TestTSettingsSaver : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void placeThatRefuses_data();
    void placeThatRefuses();
    void fullDisk_data();
    void fullDisk();
    void sameValueIsNoChange();

private:
    std::unique_ptr<QTemporaryDir> tmp;
};

void TestTSettingsSaver::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp->filePath("config"));
}

void TestTSettingsSaver::cleanup()
{
    tmp.reset();
}

void TestTSettingsSaver::placeThatRefuses_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in the file's place") << true << "это папка, а не файл";
    QTest::newRow("a file in the folder's place") << false << "часть пути не является папкой";
}

// Root or not, these refuse every writer; the reason is said, not a bare "write error".
void TestTSettingsSaver::placeThatRefuses()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    const QString file = store().fileName();
    if (folder)
    {
        QVERIFY(QDir().mkpath(file));
    }
    else
    {
        QVERIFY(QDir().mkpath(tmp->filePath("config")));
        QFile blocker(QFileInfo(file).absolutePath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    ErrorBoxes boxes;
    QVERIFY(!TSettingsSaver::saveOrTell(Organization, Application, one("Automat", "A-1"),
                                        TSettingsSaver::OnFailure::Forget, nullptr));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("Не удалось сохранить файл настроек «%1»: %2")
                                           .arg(QDir::toNativeSeparators(file), reason));
}

void TestTSettingsSaver::fullDisk_data()
{
    QTest::addColumn<bool>("wait");
    QTest::newRow("waits for the next save") << true;
    QTest::newRow("forgotten, the caller holds it") << false;
}

void TestTSettingsSaver::fullDisk()
{
    QFETCH(bool, wait);
    const auto onFailure = wait ? TSettingsSaver::OnFailure::Wait : TSettingsSaver::OnFailure::Forget;
    const QString folder = tmp->filePath("config/Quorvane");
    FullDisk disk;
    QString why;
    if (!disk.mount(folder, why))
        QSKIP(qPrintable(QStringLiteral("no file system of our own: ") + why));
    QVERIFY(TSettingsSaver::save(Organization, Application, one("Automat", "A-1"), onFailure).isEmpty());
    QVERIFY(disk.fill());

    ErrorBoxes boxes;
    QVERIFY(
        !TSettingsSaver::saveOrTell(Organization, Application, one("Automat", "B-2"), onFailure, nullptr));
    QVERIFY(
        !TSettingsSaver::saveOrTell(Organization, Application, one("Automat", "C-3"), onFailure, nullptr));
    // A change that waits is told once; each OK that fails is told.
    QCOMPARE(boxes.count(), wait ? 1 : 2);
    const QString told = boxes.boxes.first().text;
    QVERIFY(
        told.startsWith(QStringLiteral("Не удалось сохранить файл настроек «%1»: Недостаточно места на диске")
                            .arg(QDir::toNativeSeparators(store().fileName()))));
    // What is true of a change that waits: it holds, it is tried again, and what is still not
    // saved at the end is told then; no save is promised that may never come.
    if (wait)
        QVERIFY2(
            told.contains(QStringLiteral("Не сохранено: номер автомата.")) &&
                told.contains(QStringLiteral("попробует сохранить их снова при следующем изменении настроек "
                                             "и перед закрытием")),
            qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("будут сохранены")), qPrintable(told));
    QCOMPARE(store().value("Automat").toString(), QStringLiteral("A-1"));
    QCOMPARE(TSettingsSaver::value(Organization, Application, "Automat").toString(),
             QString::fromLatin1(wait ? "C-3" : "A-1"));

    // Room again: store objects that only read save nothing; the next save takes what waits along.
    disk.free();
    {
        QSettings reader = store();
        reader.sync();
    }
    QCOMPARE(store().value("Automat").toString(), QStringLiteral("A-1"));
    QVERIFY(
        TSettingsSaver::saveOrTell(Organization, Application, one("Place1", "касса"), onFailure, nullptr));
    QCOMPARE(store().value("Automat").toString(), QString::fromLatin1(wait ? "C-3" : "A-1"));
    QCOMPARE(store().value("Place1").toString(), QStringLiteral("касса"));
    QCOMPARE(boxes.count(), wait ? 1 : 2);

    // A new failure after a save that went through is told again.
    QVERIFY(disk.fill());
    QVERIFY(!TSettingsSaver::saveOrTell(Organization, Application, one("Place1", "x"), onFailure, nullptr));
    QCOMPARE(boxes.count(), wait ? 2 : 3);
}

// On a full disk a value the file already holds is no change: saved without a box, nothing waits,
// and leaving asks nothing. A page that stores what it shows as it opens is no failure.
void TestTSettingsSaver::sameValueIsNoChange()
{
    FullDisk disk;
    MOUNT_FULL_DISK_OR_SKIP(disk, tmp->filePath("config/Quorvane"));
    QVERIFY(TSettingsSaver::save(Organization, Application,
                                 {qMakePair(QStringLiteral("Update"), QVariant(1))},
                                 TSettingsSaver::OnFailure::Wait)
                .isEmpty());
    QVERIFY(disk.fill());
    ErrorBoxes boxes;
    QVERIFY(TSettingsSaver::saveOrTell(Organization, Application, one("Update", 1),
                                       TSettingsSaver::OnFailure::Wait, nullptr));
    QVERIFY(TSettingsSaver::settleBeforeLeaving(TSettingsSaver::Leaving::Close, nullptr));
    QCOMPARE(boxes.count(), 0);
}

QTEST_GUILESS_MAIN(TestTSettingsSaver)
#include "tst_tsettingssaver.moc"
