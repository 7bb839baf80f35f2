// Every opener of a file that a person names or leaves in a folder, offered a pipe, a folder
// and the endless device: each refuses at once (the watchdog's deadline would release a hung
// one and fail the case) and says which file and why. A save to a full small file system
// names the cause.

#include "errorboxes.h"
#include "programstore.h"
#include "specialfiles.h"

#include "formprintfile.h"
#include "formsetgraphiccliche.h"
#include "registrationparametersfile.h"
#include "tbackupstore.h"
#include "tofdlist.h"
#include "tproviderstore.h"
#include "tuserfile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/mount.h>

namespace
{
// The path the opener reads, and the opener run: the message it gives, empty for none.
struct Opener
{
    std::function<QString()> path;
    std::function<QString(const QString&)> open;
};

// A page's error told as text before a code, as the stack gets it.
QString pageError(QSignalSpy& spy)
{
    return spy.isEmpty() ? QString() : spy.takeFirst().at(0).toString();
}
} // namespace

Q_DECLARE_METATYPE(SpecialFiles::Kind)
Q_DECLARE_METATYPE(Opener)

class TestUserOpeners : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void specialFileRefused_data();
    void specialFileRefused();
    void fullDiskNamed();

private:
    QTemporaryDir tmp;
};

void TestUserOpeners::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));
}

void TestUserOpeners::specialFileRefused_data()
{
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<Opener>("opener");
    const QString picked = tmp.filePath(QStringLiteral("picked/file"));

    QList<QPair<const char*, Opener>> openers;
    openers << qMakePair<const char*, Opener>(
        "text to print", Opener{[picked]() { return picked + QStringLiteral(".txt"); },
                                [](const QString& path)
                                {
                                    FormPrintFile page;
                                    QSignalSpy errors(&page, &TBaseWidget::signalExError);
                                    FormPrintFile::setFileChooser(
                                        [path](QWidget*, const QString&, const QString&) { return path; });
                                    page.slotOpenTextFile();
                                    FormPrintFile::setFileChooser(nullptr);
                                    return pageError(errors);
                                }});
    openers << qMakePair<const char*, Opener>(
        "logo", Opener{[picked]() { return picked + QStringLiteral(".bmp"); },
                       [](const QString& path)
                       {
                           FormSetGraphicCliche page;
                           QSignalSpy errors(&page, &TBaseWidget::signalExError);
                           FormSetGraphicCliche::setFileChooser(
                               [path](QWidget*, const QString&, const QString&) { return path; });
                           page.slotOpenFile();
                           FormSetGraphicCliche::setFileChooser(nullptr);
                           return pageError(errors);
                       }});
    openers << qMakePair<const char*, Opener>("backup list",
                                              Opener{[]() { return TBackupStore().filePath(true); },
                                                     [](const QString&)
                                                     {
                                                         TBackupStore backups;
                                                         return backups.loadProblem(backups.load(true));
                                                     }});
    openers << qMakePair<const char*, Opener>(
        "supplier list", Opener{[]() { return TProviderStore::fileName(true); },
                                [](const QString&)
                                {
                                    TProviderStore suppliers;
                                    return suppliers.load(true) ? QString() : suppliers.loadError();
                                }});
    openers << qMakePair<const char*, Opener>("ОФД directory", Opener{[]() { return TOfdList::fileName(); },
                                                                      [](const QString&)
                                                                      {
                                                                          TOfdList servers;
                                                                          return servers.load()
                                                                                     ? QString()
                                                                                     : servers.loadError();
                                                                      }});
    openers << qMakePair<const char*, Opener>(
        "registration parameters", Opener{[picked]() { return picked + QStringLiteral(".fnp"); },
                                          [](const QString& path)
                                          {
                                              TRegistrationParameters record;
                                              QString description;
                                              return loadRegistrationParameters(path, record, &description) ==
                                                             FnpFileResult::OpenFailed
                                                         ? description
                                                         : QString();
                                          }});
    for (const auto& opener : openers)
        for (SpecialFiles::Kind kind :
             {SpecialFiles::Kind::Pipe, SpecialFiles::Kind::Folder, SpecialFiles::Kind::EndlessDevice})
            QTest::addRow("%s, %s", opener.first, SpecialFiles::name(kind)) << kind << opener.second;
}

void TestUserOpeners::specialFileRefused()
{
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(Opener, opener);
    const QString path = opener.path();
    QVERIFY(SpecialFiles::make(kind, path));
    QString message;
    {
        SpecialFiles::Watchdog watchdog(path, std::chrono::seconds(5));
        message = opener.open(path);
        QVERIFY2(!watchdog.hasFired(), "the opener waited on the pipe");
    }
    SpecialFiles::remove(path);
    QVERIFY2(message.contains(QDir::toNativeSeparators(path).toHtmlEscaped()) ||
                 message.contains(QDir::toNativeSeparators(path)),
             qPrintable(message));
    const QString reason =
        kind == SpecialFiles::Kind::Folder ? QStringLiteral("это папка") : QStringLiteral("не обычный файл");
    QVERIFY2(message.contains(reason), qPrintable(message));
}

void TestUserOpeners::fullDiskNamed()
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("no small file system can be mounted here");
    // Backups whose list is larger than the file system.
    store().setValue(QStringLiteral("dFolder"), mountPoint.path());
    TBackupStore backups;
    for (int i = 0; i < 40; ++i)
        backups.insert(TBackupEntry(QStringLiteral("Тальвир-77Ф"), QString::number(1000 + i), "1", "1",
                                    QString::fromLatin1(QByteArray(2048, 'A').toBase64()), QString(), 1));
    const bool saved = backups.save(true);
    const QString problem = backups.saveProblem();
    // And a parameter file too large for what is left.
    TRegistrationParameters record;
    QString description;
    QFile filler(mountPoint.filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(1024, 'x')) == 1024)
    {
    }
    filler.close();
    const FnpFileResult written =
        saveRegistrationParameters(mountPoint.filePath(QStringLiteral("X.fnp")), record, &description);
    ::umount(where.constData());
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));

    QVERIFY(!saved);
    QVERIFY2(problem.contains(QStringLiteral("Недостаточно места на диске")), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("Backup.dat")), qPrintable(problem));
    QVERIFY(written != FnpFileResult::Done);
    QVERIFY2(description.contains(QStringLiteral("Недостаточно места на диске")), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("X.fnp")), qPrintable(description));
}

QTEST_MAIN(TestUserOpeners)
#include "tst_useropeners.moc"
