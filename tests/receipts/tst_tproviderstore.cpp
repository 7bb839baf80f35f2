/*
 * Checks how TProviderStore saves, loads and protects the supplier list, in both its binary and
 * its text form. init() points the program store at a temporary "store" folder and makes a
 * separate "work" folder current, so the paths that TProviderStore reports lead into the temporary
 * directory; cleanup() undoes this. A typical test puts raw bytes or a saved list at the reported
 * path, runs load() or save(), and then looks at the records, the status calls and the bytes left
 * on disk. kSuppliers is the shared sample, and it is also what the stored data files must decode
 * to.
 */
#include "programstore.h"
#include "tproviderstore.h"
#include "tuserfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// QTest data columns carry their values by meta-type, so the list type has to be declared before
// addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(QList<TProvider>)

class TestProviderStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void textFormLayout();
    void storedFileWrittenBackUnchanged_data();
    void storedFileWrittenBackUnchanged();
    void notAListIsKeptAside_data();
    void notAListIsKeptAside();
    void notAListStaysWhenItCannotBeKept();
    void onlyAbandonedOwnTemporaryFilesGo();
    void looseElementsStillCount();
    void missingFile();
    void emptyFileHoldsNothingToKeep();
    void outsideIndexGivesEmptyRecord();
    void workingFolderFileReadWhileMissing();
    void unwritableTargetKeepsTheOldFile();

private:
    // A missing or unreadable file and an empty one both give an empty array, so a test for which
    // the difference matters has to check for existence or non-emptiness separately.
    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates the parent folder first and overwrites whatever stood at the path. The checks inside
    // return from this helper only: a failure is recorded, but the calling test goes on.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Owns the directory tree of the current test; resetting it deletes the tree with everything
    // the test wrote.
    std::unique_ptr<QTemporaryDir> tmp;
    QString qstrStartFolder;
};

namespace
{
// Covers a full record, a wholly empty one and one without an id whose phone field joins two
// numbers. The empty record in the middle shows that blanks are neither dropped nor shifted.
// Changing this list also breaks the comparison with the stored data files.
const QList<TProvider> kSuppliers = {{"ООО Поставка", "7707083893", "+74951234567"},
                                     {"", "", ""},
                                     {"ИП Сидоров", "", "+79001112233+79004445566"}};
} // namespace

void TestProviderStore::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    QVERIFY(QDir().mkpath(tmp->filePath("store")));
    QVERIFY(QDir().mkpath(tmp->filePath("work")));
    // Has to come before any use of TProviderStore::fileName(), whose result depends on the store
    // folder set here.
    useTemporaryProgramStore(tmp->filePath("store"));
    qstrStartFolder = QDir::currentPath();
    // load() falls back to a list in the working folder when the program store has none, so the
    // tests run from an empty folder; a list lying where the tests were started would otherwise be
    // picked up.
    QVERIFY(QDir::setCurrent(tmp->filePath("work")));
    // Stops the test before it writes anything if the redirection did not take effect.
    QVERIFY(TProviderStore::fileName(true).startsWith(tmp->filePath("store") + "/"));
}

void TestProviderStore::cleanup()
{
    // The process leaves the temporary folder before it is deleted; otherwise its current
    // directory would no longer exist when the next init() records it.
    QDir::setCurrent(qstrStartFolder);
    tmp.reset();
}

void TestProviderStore::roundTrip_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QList<TProvider>>("list");
    QTest::newRow("binary") << true << kSuppliers;
    // An empty list is a valid document: it has to load successfully with no records and not count
    // as damaged.
    QTest::newRow("binary, empty list") << true << QList<TProvider>{};
    QTest::newRow("text") << false << kSuppliers;
    QTest::newRow("text, empty list") << false << QList<TProvider>{};
}

void TestProviderStore::roundTrip()
{
    QFETCH(bool, binary);
    QFETCH(QList<TProvider>, list);
    TProviderStore written;
    written = list;
    QVERIFY(written.save(binary));
    // Qt's binary JSON starts with the tag "qbjs", which proves that the flag chose the binary
    // form and that text was not written under the binary name.
    if (binary)
        QCOMPARE(bytesOf(TProviderStore::fileName(true)).left(4), QByteArray("qbjs"));

    TProviderStore read;
    // A record already in the store shows that load() replaces the contents. If it appended, the
    // kSuppliers rows would give four records in place of three.
    read.append({"стереть", "", ""});
    QVERIFY(read.load(binary));
    QCOMPARE(read.list(), list);
    QVERIFY(!read.isDamaged());
    QCOMPARE(read.loadedFileName(), TProviderStore::fileName(binary));
    // A good file is replaced without a copy kept.
    QVERIFY(read.save(binary));
    QVERIFY(!QFile::exists(TProviderStore::backupFileName(binary)));
}

// Pins the exact text form: four-space indentation, keys in alphabetical order although a
// TProvider is built as name, id, phone, empty values written out, and one newline at the end.
void TestProviderStore::textFormLayout()
{
    TProviderStore store;
    store = QList<TProvider>{{"A", "", "+7"}};
    QVERIFY(store.save(false));
    QCOMPARE(
        bytesOf(TProviderStore::fileName(false)),
        QByteArray(
            "{\n    \"provider\": [\n        {\n            \"id\": \"\",\n            \"name\": \"A\",\n"
            "            \"phone\": \"+7\"\n        }\n    ]\n}\n"));
}

void TestProviderStore::storedFileWrittenBackUnchanged_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("adata.dat") << true;
    QTest::newRow("adata.json") << false;
}

// Lists saved by an earlier version: loaded and saved again they keep every byte, so a save
// never rewrites a user's file differently.
void TestProviderStore::storedFileWrittenBackUnchanged()
{
    QFETCH(bool, binary);
    const QString name = QFileInfo(TProviderStore::fileName(binary)).fileName();
    const QByteArray bytes = bytesOf(QFINDTESTDATA("data/" + name));
    // bytesOf() gives an empty array when the data file is not found, and without this check the
    // test would go on with an empty file.
    QVERIFY(!bytes.isEmpty());
    writeBytes(TProviderStore::fileName(binary), bytes);

    TProviderStore store;
    QVERIFY(store.load(binary));
    QCOMPARE(store.list(), kSuppliers);
    // With the loaded file gone, the bytes compared below can only come from save(), not from a
    // file left untouched.
    QVERIFY(QFile::remove(TProviderStore::fileName(binary)));
    QVERIFY(store.save(binary));
    QCOMPARE(bytesOf(TProviderStore::fileName(binary)), bytes);
}

void TestProviderStore::notAListIsKeptAside_data()
{
    TProviderStore good;
    good = kSuppliers;
    QVERIFY(good.save(true));
    const QByteArray valid = bytesOf(TProviderStore::fileName(true));
    QVERIFY(QFile::remove(TProviderStore::fileName(true)));
    QByteArray foreign = valid;
    const int key = foreign.indexOf("provider");
    QVERIFY(key > 0);
    // Turns the key "provider" into "provideX". The length stays the same, so the sizes and
    // offsets inside the binary document still hold and only the expected key is missing.
    foreign[key + 7] = 'X';
    // The root's length set to 0 over its table: not a list of no suppliers.
    QByteArray noLength = valid;
    // Keeps the lowest bit of byte 12, which marks the root as an object in Qt's binary JSON, and
    // clears the remaining 31 bits that hold the length. With one key the byte goes from 3 to 1.
    noLength[12] = char(noLength[12] & 1);
    noLength[13] = noLength[14] = noLength[15] = 0;

    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("\x01\x02not json at all", 17);
    QTest::newRow("cut short") << valid.left(valid.size() / 2);
    // Valid JSON with the right key, but under the binary name: load(true) must not fall back to
    // reading text.
    QTest::newRow("JSON text in place of binary") << QByteArray("{\"provider\": []}");
    QTest::newRow("another program's document") << foreign;
    QTest::newRow("root of length 0") << noLength;
}

// A damaged list is moved aside as soon as it is read, and said so, naming both files; a second
// one goes under the next name, and the copy kept before stays as it was.
void TestProviderStore::notAListIsKeptAside()
{
    QFETCH(QByteArray, content);
    const QString path = TProviderStore::fileName(true);
    const QString aside = TProviderStore::backupFileName(true);
    writeBytes(aside, "older");
    // The plain backup name is already taken by "older", so the first pass has to land on ".1" and
    // the second, with that one taken too, on ".2".
    for (const QString& next : {aside + ".1", aside + ".2"})
    {
        writeBytes(path, content);
        TProviderStore store;
        // load() still reports success: the damaged file has been moved out of the way, so the
        // store is empty and not marked as damaged, and loadError() carries the notice for the
        // user.
        QVERIFY(store.load(true));
        QCOMPARE(store.count(), 0);
        QVERIFY(!store.isDamaged());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(bytesOf(next), content);
        QCOMPARE(store.loadError(),
                 QStringLiteral("Файл списка поставщиков «%1» повреждён и сохранён под именем %2")
                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(next)));

        // Once the bad file is aside, saving works as usual and has nothing more to set aside. The
        // good list written here is overwritten with the damaged content at the start of the
        // second pass.
        store = kSuppliers;
        QVERIFY(store.save(true));
        QVERIFY(store.setAsideName().isEmpty());
        TProviderStore reread;
        QVERIFY(reread.load(true));
        QVERIFY(reread.loadError().isEmpty());
        QCOMPARE(reread.list(), kSuppliers);
    }
    QCOMPARE(bytesOf(aside), QByteArray("older"));
}

void TestProviderStore::notAListStaysWhenItCannotBeKept()
{
    const QByteArray content("someone else's data");
    writeBytes(TProviderStore::fileName(true), content);
    // Every name it could be kept under is taken.
    writeBytes(TProviderStore::backupFileName(true), "taken");
    // Together with the plain backup name this occupies 1000 names, up to ".999", after which the
    // store gives up looking for a free one.
    for (int n = 1; n < 1000; ++n)
        writeBytes(TProviderStore::backupFileName(true) + QStringLiteral(".%1").arg(n), "taken");
    TProviderStore store;
    QVERIFY(store.load(true));
    // Here isDamaged() stays true because the unreadable file is still in place, and that state
    // makes the save below refuse, so the foreign content is not overwritten.
    QVERIFY(store.isDamaged());
    QVERIFY2(store.loadError().contains(QStringLiteral("повреждён и оставлен как есть")),
             qPrintable(store.loadError()));
    store = kSuppliers;
    QVERIFY(!store.save(true));
    QCOMPARE(bytesOf(TProviderStore::fileName(true)), content);
}

// Only an abandoned temporary file of the program's own goes, at the next save or start: files
// named as Qt's saves name theirs (a person's file may be named so too), one of our names held
// by a save still running (another window of the program), and a link of our name stay.
void TestProviderStore::onlyAbandonedOwnTemporaryFilesGo()
{
    const QString path = TProviderStore::fileName(true);
    TProviderStore store;
    store = kSuppliers;
    QVERIFY(store.save(true));
    const QByteArray bytes = bytesOf(path);
    writeBytes(path + ".AbCdEf", bytes);
    writeBytes(path + ".empty1", QByteArray());
    const QString held = TUserFile::temporaryPrefix(path) + QStringLiteral("Held01");
    // Five bytes look like a write broken off midway, so only the lock taken below tells this file
    // from an abandoned one.
    writeBytes(held, bytes.left(5));
    const QString person = QFileInfo(path).absolutePath() + QStringLiteral("/заметки.txt");
    writeBytes(person, "a person's own notes");
    const QString link = TUserFile::temporaryPrefix(path) + QStringLiteral("Link01");
    // The link points at a person's file, so both the link and the notes behind it have to survive
    // the cleaning.
    QVERIFY(QFile::link(person, link));
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // A flock lock belongs to the open file description, so the store's own attempt on a new
    // descriptor conflicts with it even within one process; that is how this test plays a second
    // window. LOCK_NB makes a failure show at once instead of hanging.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const QDir folder(QFileInfo(path).absolutePath());
    // Hidden is needed for the names that start with a dot. The list itself, adata.dat, does not
    // match, because both patterns want a further dot after it; sorting by name makes two listings
    // comparable.
    const auto around = [&folder]()
    {
        return folder.entryList({"adata.dat.*", ".adata.dat.*"}, QDir::Files | QDir::Hidden | QDir::System,
                                QDir::Name);
    };
    const QStringList before = around();
    // The four are ".AbCdEf", ".empty1", the held file and the link.
    QCOMPARE(before.size(), 4);
    // Cleaning happens both during a save and in removeLeftovers(), so both run before the listing
    // is compared.
    QVERIFY(store.save(true));
    TProviderStore::removeLeftovers();
    QCOMPARE(around(), before);
    QCOMPARE(bytesOf(path + ".AbCdEf"), bytes);
    QCOMPARE(bytesOf(person), QByteArray("a person's own notes"));

    // The save that held it ended without finishing: now it is a leftover.
    ::close(fd);
    // Closing the only descriptor released the lock, so the held file now counts as abandoned and
    // the four entries become three.
    TProviderStore::removeLeftovers();
    QVERIFY(!QFileInfo::exists(held));
    QCOMPARE(around().size(), 3);
    QCOMPARE(bytesOf(path), bytes);
}

// Elements of the wrong kind become empty records in place, so positions and count are kept: 1 and
// "x" give blanks, and {"name": 5, "id": "77"} loses the numeric name but keeps its id.
void TestProviderStore::looseElementsStillCount()
{
    writeBytes(TProviderStore::fileName(false), R"({"provider": [1, {"name": 5, "id": "77"}, "x"]})");
    TProviderStore store;
    QVERIFY(store.load(false));
    QVERIFY(!store.isDamaged());
    QCOMPARE(store.list(), (QList<TProvider>{{"", "", ""}, {"", "77", ""}, {"", "", ""}}));
}

// With no file in either folder load() returns false and leaves the records in memory alone,
// unlike an empty file, which loads as an empty list.
void TestProviderStore::missingFile()
{
    TProviderStore store;
    store.append({"осталось", "1", "2"});
    QVERIFY(!store.load(true));
    QCOMPARE(store.count(), 1);
    QVERIFY(!store.isDamaged());
}

// A file of zero bytes has no content worth keeping, so it is neither damaged nor backed up, and
// the next save simply replaces it.
void TestProviderStore::emptyFileHoldsNothingToKeep()
{
    writeBytes(TProviderStore::fileName(true), QByteArray());
    TProviderStore store;
    QVERIFY(store.load(true));
    QCOMPARE(store.count(), 0);
    QVERIFY(!store.isDamaged());
    QVERIFY(store.save(true));
    QVERIFY(!QFile::exists(TProviderStore::backupFileName(true)));
}

void TestProviderStore::outsideIndexGivesEmptyRecord()
{
    TProviderStore store;
    store = kSuppliers;
    QCOMPARE(store.at(0), kSuppliers.at(0));
    QCOMPARE(store.at(2).phone(), QString("+79001112233+79004445566"));
    // With three records the valid indexes are 0 to 2; -1 and 3 are the nearest values outside,
    // and each must give an empty record rather than fail.
    for (const int index : {-1, 3, 1000})
    {
        const TProvider empty = store.at(index);
        QVERIFY(empty.name().isEmpty() && empty.id().isEmpty() && empty.phone().isEmpty());
    }
}

void TestProviderStore::workingFolderFileReadWhileMissing()
{
    TProviderStore old;
    old = kSuppliers;
    QVERIFY(old.save(true));
    const QString working = TProviderStore::workingFolderFileName(true);
    // Moving the saved file leaves the program store empty, which is the condition for the working
    // folder's list to be read.
    QVERIFY(QFile::rename(TProviderStore::fileName(true), working));
    const QByteArray oldBytes = bytesOf(working);

    TProviderStore store;
    QVERIFY(store.load(true));
    QCOMPARE(store.list(), kSuppliers);
    QCOMPARE(store.loadedFileName(), working);

    // The next save puts the list beside the settings store and leaves the old file alone;
    // from then on that one is read.
    store.append({"Новый", "", ""});
    QVERIFY(store.save(true));
    QCOMPARE(bytesOf(working), oldBytes);
    TProviderStore next;
    QVERIFY(next.load(true));
    // Three records came from the working folder and one was appended; a count of 3 would mean the
    // old file was still being read.
    QCOMPARE(next.count(), 4);
    QCOMPARE(next.loadedFileName(), TProviderStore::fileName(true));
}

void TestProviderStore::unwritableTargetKeepsTheOldFile()
{
    // The list of the working folder, and a settings store whose folder cannot be made: its
    // parent is a regular file.
    TProviderStore old;
    old = kSuppliers;
    QVERIFY(old.save(true));
    const QString working = TProviderStore::workingFolderFileName(true);
    QVERIFY(QFile::rename(TProviderStore::fileName(true), working));
    const QByteArray oldBytes = bytesOf(working);
    writeBytes(tmp->filePath("blocker"), "a file, not a folder");
    useTemporaryProgramStore(tmp->filePath("blocker"));

    TProviderStore store;
    QVERIFY(store.load(true));
    store.append({"Новый", "", ""});
    // A failed save must not fall back to writing the working folder's file, even though the list
    // was loaded from there.
    QVERIFY(!store.save(true));
    QCOMPARE(bytesOf(working), oldBytes);
    TProviderStore again;
    // A fresh store still sees the three old records, not the four that the failed save held in
    // memory.
    QVERIFY(again.load(true));
    QCOMPARE(again.list(), kSuppliers);

    // A folder where the file should be: nothing replaces it either.
    useTemporaryProgramStore(tmp->filePath("store"));
    // The name is free because the file was renamed away above, so a directory can take its place.
    QVERIFY(QDir().mkpath(TProviderStore::fileName(true)));
    QVERIFY(!store.save(true));
    QVERIFY(QFileInfo(TProviderStore::fileName(true)).isDir());
}

QTEST_MAIN(TestProviderStore)
#include "tst_tproviderstore.moc"
