/*
 * Runs TOfdList against real files: what it makes of good and malformed contents, what a save
 * writes, which of two places it reads from, and what survives a failed save. Before each test or
 * data row, init() makes a new temporary folder, points XDG_DATA_HOME into it and makes its work
 * subfolder current, so both places a list is read from lie inside it. Tests then put files there
 * as raw bytes or through save(), load them into a list and compare the entries. cleanup() goes
 * back to the starting folder and deletes the temporary one.
 */
#include "tofdlist.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/mount.h>

// Lets QVariant hold the type. QList<TOfdEntry> then registers itself, which the test data columns
// of that type need.
Q_DECLARE_METATYPE(TOfdEntry)

namespace
{
TOfdEntry entry(const QString& name, const QString& id, const QString& address, quint16 port)
{
    TOfdEntry e;
    e.setName(name);
    e.setId(id);
    e.setAddress(address);
    e.setPort(port);
    return e;
}

// Makes the parent folders first and replaces an existing file. Empty data counts as success, as 0
// bytes written equals size 0, and still creates the file; the "empty file" row needs this. The
// file is flushed and closed when it goes out of scope.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Qt's binary JSON form, the one load() accepts; the same document as JSON text is expected to be
// unloadable.
QByteArray binary(const QJsonObject& root)
{
    return QJsonDocument(root).toBinaryData();
}
} // namespace

class TestOfdList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void contents_data();
    void contents();
    void roundTrip_data();
    void roundTrip();
    void storedFileWrittenBackUnchanged();
    void noFileThenSave();
    void workingFolderFileReadUntilOwnExists();
    void failedSaveKeepsTheFile();
    void fullDiskKeepsTheFile();

private:
    // Owns the folder on disk: resetting the pointer deletes the folder with all its contents.
    std::unique_ptr<QTemporaryDir> tmp;
    // The current folder before the test, to which cleanup() returns.
    QString qstrStart;
};

void TestOfdList::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    // Only the path is set and the data folder itself is not created, so noFileThenSave() can
    // check that save() makes it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp->filePath("data")));
    QVERIFY(QDir().mkpath(tmp->filePath("work")));
    // Must be read before setCurrent(), or cleanup() would have no way back.
    qstrStart = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp->filePath("work")));
}

void TestOfdList::cleanup()
{
    // Leave the folder before it is deleted. Otherwise the process would stand in a folder that no
    // longer exists, and the next init() would take that as its starting point.
    QDir::setCurrent(qstrStart);
    tmp.reset();
}

// What a file in the data folder loads as: the entries, whether it opened, whether it counts
// as a file that did not load.
void TestOfdList::contents_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<TOfdEntry>>("expected");
    QTest::addColumn<bool>("unloadable");

    // A valid document whose table is missing, empty or of another type gives an empty list and is
    // not counted as unloadable.
    QJsonObject noTable{{"other", QJsonArray{1, 2}}};
    QTest::newRow("no table") << binary(noTable) << QList<TOfdEntry>() << false;
    QTest::newRow("empty table") << binary(QJsonObject{{"table", QJsonArray()}}) << QList<TOfdEntry>()
                                 << false;
    QTest::newRow("table not an array")
        << binary(QJsonObject{{"table", QStringLiteral("x")}}) << QList<TOfdEntry>() << false;

    // Builds a one-entry file in which only the port varies. It is taken as a QJsonValue so that
    // rows can pass fractions, text or null.
    auto row = [](const QJsonValue& port)
    {
        return binary(QJsonObject{{"table", QJsonArray{QJsonObject{{"name", "ОФД Север"},
                                                                   {"id", "7700000017"},
                                                                   {"address", "ofd-north.example.test"},
                                                                   {"port", port}}}}});
    };
    auto expected = [](quint16 port)
    { return QList<TOfdEntry>{entry("ОФД Север", "7700000017", "ofd-north.example.test", port)}; };
    // The fraction is dropped and the rest kept to 16 bits: 65536 is 0x10000, whose low 16 bits
    // are 0, and -1 becomes 65535. A value that is not a number gives 0.
    QTest::newRow("port 443.9") << row(443.9) << expected(443) << false;
    QTest::newRow("port 65536") << row(65536) << expected(0) << false;
    QTest::newRow("port -1") << row(-1) << expected(65535) << false;
    QTest::newRow("port as text") << row(QStringLiteral("443")) << expected(0) << false;
    // A default QJsonValue is null, so the key is present in the file with a null value.
    QTest::newRow("port missing") << row(QJsonValue()) << expected(0) << false;

    // Elements of the wrong type still count as entries, with empty members.
    QTest::newRow("wrong types") << binary(QJsonObject{{"table", QJsonArray{5, QJsonObject{{"name", 7}}}}})
                                 << QList<TOfdEntry>{TOfdEntry(), TOfdEntry()} << false;

    QByteArray random(512, '\0');
    // The fixed seed gives the same 512 bytes on every run, so a failure can be repeated.
    QRandomGenerator gen(33);
    for (char& c : random)
        c = char(gen.bounded(256));
    QTest::newRow("random bytes") << random << QList<TOfdEntry>() << true;
    QTest::newRow("text JSON") << QJsonDocument(QJsonObject{{"table", QJsonArray()}}).toJson()
                               << QList<TOfdEntry>() << true;
    QTest::newRow("empty file") << QByteArray() << QList<TOfdEntry>() << true;
}

void TestOfdList::contents()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<TOfdEntry>, expected);
    QFETCH(bool, unloadable);
    QVERIFY(writeFile(TOfdList::fileName(), data));

    TOfdList list;
    // This entry must be gone after load(), which shows that loading replaces the list instead of
    // adding to it, even when the contents cannot be read.
    list.append(entry("старое", "", "", 1));
    // load() returns true for every row, the unloadable ones included: it reports that a file was
    // opened, while fileIsUnloadable() reports that its contents were no use.
    QVERIFY(list.load());
    QCOMPARE(list.entries(), expected);
    QCOMPARE(list.fileIsUnloadable(), unloadable);
}

void TestOfdList::roundTrip_data()
{
    QTest::addColumn<QList<TOfdEntry>>("entries");
    const TOfdEntry north = entry("ОФД Север", "7700000017", "ofd-north.example.test", 7777);
    QTest::newRow("empty list") << QList<TOfdEntry>();
    // Equal neighbours must not be merged nor the empty entry dropped. Ports 0 and 65535 are the
    // two ends of the quint16 range.
    QTest::newRow("equal entries side by side") << QList<TOfdEntry>{
        north, north, entry("", "", "", 0), entry("ОФД Юг", "7700000024", "ofd-south.example.test", 65535)};
}

void TestOfdList::roundTrip()
{
    QFETCH(QList<TOfdEntry>, entries);
    TOfdList list;
    for (const TOfdEntry& e : entries)
        list.append(e);
    QVERIFY(list.save());

    // The file is the binary document with a "table" array, nothing else.
    QFile file(TOfdList::fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // With Validate, damaged data gives a null document and so an object without keys, which fails
    // the next check.
    const QJsonObject root = QJsonDocument::fromBinaryData(file.readAll(), QJsonDocument::Validate).object();
    QCOMPARE(root.keys(), QStringList{"table"});
    QCOMPARE(root.value("table").toArray().size(), entries.size());

    TOfdList loaded;
    QVERIFY(loaded.load());
    QCOMPARE(loaded.entries(), entries);
    QVERIFY(!loaded.fileIsUnloadable());
}

// A directory saved by an earlier version, with equal and empty rows: loaded and saved again it
// keeps every byte, so a save never rewrites a user's file differently.
void TestOfdList::storedFileWrittenBackUnchanged()
{
    // init() has changed the current folder, so the sample is looked up with QFINDTESTDATA instead
    // of a relative path.
    QFile stored(QFINDTESTDATA("data/ofd.dat"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    QVERIFY(writeFile(TOfdList::fileName(), bytes));

    TOfdList list;
    QVERIFY(list.load());
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(3), entry("ОФД Юг", "7700000024", "ofd-south.example.test", 65535));
    // Without the removal, a save that wrote nothing would leave the original bytes in place and
    // the comparison would still pass.
    QVERIFY(QFile::remove(TOfdList::fileName()));
    QVERIFY(list.save());
    QFile written(TOfdList::fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
}

void TestOfdList::noFileThenSave()
{
    TOfdList list;
    const TOfdEntry kept = entry("останется", "", "", 5);
    list.append(kept);
    // With no file in either folder load() returns false and keeps the entries already in the
    // list, unlike a file that opens but cannot be read.
    QVERIFY(!list.load());
    QCOMPARE(list.entries(), QList<TOfdEntry>{kept});
    QVERIFY(!list.fileIsUnloadable());

    // The data folder is made on the first save; the working folder stays untouched.
    QVERIFY(list.save());
    QVERIFY(QFileInfo(tmp->filePath("data/Quorvane/nakopa/ofd.dat")).isFile());
    QVERIFY(!QFile::exists(tmp->filePath("work/ofd.dat")));
    TOfdList loaded;
    QVERIFY(loaded.load());
    QCOMPARE(loaded.entries(), QList<TOfdEntry>{kept});
}

// load() falls back to ofd.dat in the current folder while the data folder has none. After the
// first save the file in the data folder wins, although the other is still there.
void TestOfdList::workingFolderFileReadUntilOwnExists()
{
    TOfdList old;
    old.append(entry("из рабочей папки", "1", "a", 1));
    QJsonObject root;
    old.write(root);
    QVERIFY(writeFile(tmp->filePath("work/ofd.dat"), binary(root)));

    TOfdList list;
    QVERIFY(list.load());
    QCOMPARE(list.entries(), old.entries());

    const TOfdEntry own = entry("своя", "2", "b", 2);
    list.clear();
    list.append(own);
    QVERIFY(list.save());
    TOfdList again;
    QVERIFY(again.load());
    QCOMPARE(again.entries(), QList<TOfdEntry>{own});

    // A damaged file of the working folder is not ours to guard: nothing to agree to.
    QVERIFY(QFile::remove(TOfdList::fileName()));
    QVERIFY(writeFile(tmp->filePath("work/ofd.dat"), "damaged"));
    TOfdList damaged;
    QVERIFY(damaged.load());
    QCOMPARE(damaged.size(), 0);
    QVERIFY(!damaged.fileIsUnloadable());
}

void TestOfdList::failedSaveKeepsTheFile()
{
    // The data folder's place taken by a regular file: no folder can be made there (even as root).
    QVERIFY(writeFile(tmp->filePath("data/Quorvane"), "a file"));
    TOfdList list;
    list.append(entry("x", "", "", 1));
    QVERIFY(!list.save());
    // Neither place holds a file that can be opened, so load() fails too.
    QVERIFY(!list.load());

    // A folder in the file's place: the save fails and leaves it.
    QVERIFY(QFile::remove(tmp->filePath("data/Quorvane")));
    // mkpath() is given the file's full path, so a folder named like the file itself is created.
    QVERIFY(QDir().mkpath(TOfdList::fileName()));
    QVERIFY(!list.save());
    QVERIFY(QFileInfo(TOfdList::fileName()).isDir());
}

void TestOfdList::fullDiskKeepsTheFile()
{
    const QString folder = QFileInfo(TOfdList::fileName()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    const QByteArray where = QFile::encodeName(folder);
    // The mount point has to exist already, hence the mkpath() above. Mounting needs privileges,
    // and without them the test is skipped. From here on, whatever is written to the folder goes
    // to the 16 KiB file system.
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("no small file system can be mounted here");
    TOfdList small;
    small.append(entry("первый", "1", "127.0.0.1", 7777));
    // The results of the saves and the load are kept and checked after the unmount, because a
    // failed QVERIFY returns at once and would leave the file system mounted.
    const bool smallSaved = small.save();
    // What is left of the file system, taken but for less than a page.
    QFile filler(folder + QStringLiteral("/filler"));
    // Unbuffered, so that each write() reaches the file system and reports a lack of space at
    // once; a buffer would accept the bytes first.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(1024, 'x')) == 1024)
    {
    }
    filler.close();
    // A directory larger than the room: written in part, it must not take the old one's place.
    TOfdList large;
    // The four key names and the address alone come to 26 characters per entry, so 200 entries
    // need more than 5200 bytes, over the usual 4096-byte page.
    for (int i = 0; i < 200; ++i)
        large.append(entry(QStringLiteral("ОФД номер %1").arg(i), QString::number(i), "127.0.0.1", 7777));
    const bool largeSaved = large.save();
    TOfdList loaded;
    const bool loadedOk = loaded.load();
    ::umount(where.constData());

    QVERIFY(smallSaved);
    QVERIFY(!largeSaved);
    QVERIFY(loadedOk);
    // The loaded list must match the small one saved first, so the failed save has neither emptied
    // nor replaced the file.
    QCOMPARE(loaded.rows(), small.rows());
}

// No widgets are used here, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestOfdList)
#include "tst_tofdlist.moc"
