// A save touches only its own file. Each file the programs write is saved beside files of the
// person's own named after it ("<name>.backup", "<name>.v10234", an empty "<name>.abcdef", each
// but the empty one starting as the saved file does) and beside a leftover of the program's own
// (a save of the same file cut off by the program's end): the save removes that leftover alone,
// and the person's files stay byte for byte. The sweeps both programs make at their start
// treat the files in their data folders the same way.

#include "cutsave.h"
#include "errorboxes.h"
#include "programstore.h"

#include "formsoftwareupdate.h"
#include "registrationparametersfile.h"
#include "tbackupstore.h"
#include "tofdlist.h"
#include "tproviderstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{
// The file's path, and its save by the program's own way: true when saved.
struct OwnFile
{
    std::function<QString()> path;
    std::function<bool(const QString&)> save;
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool saveSuppliers(bool binary)
{
    TProviderStore suppliers;
    suppliers.append(
        {QStringLiteral("ООО Поставка"), QStringLiteral("7707083893"), QStringLiteral("+74951234567")});
    return suppliers.save(binary);
}

bool saveBackups(bool binary)
{
    TBackupStore backups;
    backups.insert(TBackupEntry(QStringLiteral("Тальвир-77Ф"), QStringLiteral("1001"), "1", "1",
                                QString::fromLatin1(QByteArray("настройки").toBase64()), QString(), 1));
    return backups.save(binary);
}

bool saveServers()
{
    TOfdList servers;
    TOfdEntry server;
    server.setName(QStringLiteral("ОФД"));
    server.setAddress(QStringLiteral("127.0.0.1"));
    server.setPort(7777);
    servers.append(server);
    return servers.save();
}
} // namespace

Q_DECLARE_METATYPE(OwnFile)

class TestOwnFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void saveRemovesOnlyItsOwnLeftover_data();
    void saveRemovesOnlyItsOwnLeftover();
    void startRemovesOnlyOwnLeftovers_data();
    void startRemovesOnlyOwnLeftovers();

private:
    // Puts the person's files and a cut save of the program's own beside `path` (saved once
    // already); `left` gets what the cut save left.
    void surround(const QString& path, QStringList& left);
    // The person's files are as they were put there, and the cut save's one leftover is gone.
    void onlyLeftoverGone(const QString& path, const QStringList& left);

    QTemporaryDir tmp;
    QString qstrDownloads;
};

void TestOwnFiles::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    qstrDownloads = tmp.filePath(QStringLiteral("downloads"));
    QVERIFY(QDir().mkpath(qstrDownloads));
    store().setValue(QStringLiteral("dFolder"), qstrDownloads);
}

namespace
{
const QStringList PersonsSuffixes = {QStringLiteral(".backup"), QStringLiteral(".v10234"),
                                     QStringLiteral(".abcdef")};

QStringList folderEntries(const QString& path)
{
    return QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

void TestOwnFiles::surround(const QString& path, QStringList& left)
{
    const QByteArray saved = bytesOf(path);
    QVERIFY(writeBytes(path + PersonsSuffixes.at(0), saved));
    QVERIFY(writeBytes(path + PersonsSuffixes.at(1), saved + "версия 10234"));
    QVERIFY(writeBytes(path + PersonsSuffixes.at(2), QByteArray()));
    QString why;
    left = cutSave(path, why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The file itself is as the last save left it.
    QCOMPARE(bytesOf(path), saved);
}

void TestOwnFiles::onlyLeftoverGone(const QString& path, const QStringList& left)
{
    const QString name = QFileInfo(path).fileName();
    QStringList persons;
    for (const QString& suffix : PersonsSuffixes)
        persons << name + suffix;
    const QStringList now = folderEntries(path);
    for (const QString& person : persons)
        QVERIFY2(now.contains(person),
                 qPrintable(QStringLiteral("%1 removed; left: %2").arg(person, now.join(' '))));
    const QByteArray saved = bytesOf(path);
    QCOMPARE(bytesOf(path + PersonsSuffixes.at(0)), saved);
    QCOMPARE(bytesOf(path + PersonsSuffixes.at(1)), saved + "версия 10234");
    QCOMPARE(bytesOf(path + PersonsSuffixes.at(2)), QByteArray());
    // The cut save had left one file of its own, and it is gone.
    QCOMPARE(left.size(), 1);
    QVERIFY2(!now.contains(left.first()), qPrintable(left.first() + QStringLiteral(" is still there")));
}

void TestOwnFiles::saveRemovesOnlyItsOwnLeftover_data()
{
    QTest::addColumn<OwnFile>("file");
    const QString picked = tmp.filePath(QStringLiteral("person"));
    QTest::newRow("registration parameters (.fnp)")
        << OwnFile{[picked]() { return picked + QStringLiteral("/reg.fnp"); },
                   [](const QString& path)
                   {
                       TRegistrationParameters record;
                       return saveRegistrationParameters(path, record) == FnpFileResult::Done;
                   }};
    // «Сохранить...» on the firmware page: the found file copied where the person chose.
    QTest::newRow("firmware file") << OwnFile{
        [picked]() { return picked + QStringLiteral("/talvir77.dfu"); },
        [this](const QString& path)
        {
            const QString found = qstrDownloads + QStringLiteral("/kkt.dfu");
            if (!writeBytes(found, QByteArray("DfuSe прошивка ") + QByteArray(300, '\x5a')))
                return false;
            store().setValue(QStringLiteral("flUpdate"), QStringLiteral("kkt.dfu"));
            ErrorBoxes boxes;
            FormSoftwareUpdate page;
            FormSoftwareUpdate::setSaveFileChooser(
                [path](QWidget*, const QString&, const QString&, const QString&) { return path; });
            page.slotSaveUpdate();
            FormSoftwareUpdate::setSaveFileChooser(nullptr);
            return boxes.count() == 0 && bytesOf(path) == bytesOf(found);
        }};
    QTest::newRow("supplier list") << OwnFile{[]() { return TProviderStore::fileName(true); },
                                              [](const QString&) { return saveSuppliers(true); }};
    QTest::newRow("supplier list, text") << OwnFile{[]() { return TProviderStore::fileName(false); },
                                                    [](const QString&) { return saveSuppliers(false); }};
    QTest::newRow("ОФД directory") << OwnFile{[]() { return TOfdList::fileName(); },
                                              [](const QString&) { return saveServers(); }};
    QTest::newRow("backup list") << OwnFile{[]() { return TBackupStore().filePath(true); },
                                            [](const QString&) { return saveBackups(true); }};
    QTest::newRow("backup list, text") << OwnFile{[]() { return TBackupStore().filePath(false); },
                                                  [](const QString&) { return saveBackups(false); }};
}

void TestOwnFiles::saveRemovesOnlyItsOwnLeftover()
{
    QFETCH(OwnFile, file);
    const QString path = file.path();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(file.save(path));
    QStringList left;
    surround(path, left);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(file.save(path));
    onlyLeftoverGone(path, left);
}

void TestOwnFiles::startRemovesOnlyOwnLeftovers_data()
{
    QTest::addColumn<OwnFile>("file");
    QTest::addColumn<QString>("program");
    // Each program's start sweeps as its main does.
    const auto kassadesk = [](const QString&)
    {
        TProviderStore::removeLeftovers();
        TBackupStore().removeLeftovers();
        return true;
    };
    const auto nakopa = [](const QString&)
    {
        TOfdList::removeLeftovers();
        return true;
    };
    QTest::newRow("supplier list") << OwnFile{[]() { return TProviderStore::fileName(true); }, kassadesk}
                                   << "kassadesk";
    QTest::newRow("supplier list, text")
        << OwnFile{[]() { return TProviderStore::fileName(false); }, kassadesk} << "kassadesk";
    QTest::newRow("backup list") << OwnFile{[]() { return TBackupStore().filePath(true); }, kassadesk}
                                 << "kassadesk";
    QTest::newRow("backup list, text")
        << OwnFile{[]() { return TBackupStore().filePath(false); }, kassadesk} << "kassadesk";
    QTest::newRow("ОФД directory") << OwnFile{[]() { return TOfdList::fileName(); }, nakopa} << "nakopa";
}

void TestOwnFiles::startRemovesOnlyOwnLeftovers()
{
    QFETCH(OwnFile, file);
    const QString path = file.path();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (!QFileInfo::exists(path))
        QVERIFY(writeBytes(path, QByteArray("qbjs\1\0\0\0 сохранённый список")));
    QStringList left;
    surround(path, left);
    if (QTest::currentTestFailed())
        return;
    const QByteArray saved = bytesOf(path);
    QVERIFY(file.save(path));
    QCOMPARE(bytesOf(path), saved);
    onlyLeftoverGone(path, left);
}

QTEST_MAIN(TestOwnFiles)
#include "tst_ownfiles.moc"
