// The backup list and its file, in both forms: the same-register rule, the order of the
// list, the file's layout, and the file's safety (never half-written, never overwritten when
// it cannot be read, the owner's alone, the current directory left where it was).

#include "programstore.h"
#include "tbackupstore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace
{

// The backup file's binary form is Qt's binary JSON, which Qt 5.15 marks deprecated.
QByteArray binaryOf(const QJsonObject& root)
{
    // The push and pop confine the suppression to this one call, so a deprecated call elsewhere in
    // the file still warns. Both are compiler directives, so the pop takes effect although it
    // stands after the return.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument(root).toBinaryData();
    QT_WARNING_POP
}

// Reads a saved file back without going through TBackupStore, so a test can check the layout
// itself. Bytes that don't parse give a null document, for which isObject() is false.
QJsonDocument documentOf(const QByteArray& bytes, bool binary)
{
    if (!binary)
        return QJsonDocument::fromJson(bytes);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate);
    QT_WARNING_POP
}

QByteArray bytesOf(const QJsonObject& root, bool binary)
{
    return binary ? binaryOf(root) : QJsonDocument(root).toJson();
}

// A file that can't be opened reads as empty bytes, just as an empty file does. Comparing the
// result with non-empty content therefore also proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces whatever the file held, and counts a short write as a failure. The file closes when the
// function returns, so the bytes are flushed before the caller hands the path to a store.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Version, build and settings are fixed here, because the tests that use this helper tell entries
// apart by name, number, notes or date alone.
TBackupEntry entry(const QString& name, const QString& number, const QString& notes = QString(),
                   qint64 date = 1765700000)
{
    return TBackupEntry(name, number, QStringLiteral("3"), QStringLiteral("1207"), QStringLiteral("AQACAA=="),
                        notes, date);
}

// Gives each entry as "name/number" in list order, for example "A/1", so a single comparison
// checks the count, the order and the exact text of the numbers.
QStringList numbersOf(const TBackupStore& store)
{
    QStringList out;
    for (int i = 0; i < store.count(); ++i)
        out << store.entry(i).getName() + QLatin1Char('/') + store.entry(i).getNumber();
    return out;
}

} // namespace

// Qt Test runs the private slots in turn and feeds a slot the rows of its _data partner. Around
// every test, init() makes an empty data folder and points the dFolder setting at it, and
// cleanup() removes the setting. A store under test finds its folder through that setting, never
// through an argument.
class TestBackupStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameRegister_data();
    void sameRegister();
    void insertKeepsOneEntryPerRegisterNewestFirst();

    // Tests that must hold for both file forms take their rows from forms(), which adds the
    // "binary" column they fetch.
    void roundTripFieldForField_data() { forms(); }
    void roundTripFieldForField();
    void noTableGivesEmptyList_data() { forms(); }
    void noTableGivesEmptyList();
    void emptyListWritesEmptyTable_data() { forms(); }
    void emptyListWritesEmptyTable();
    void fractionalDateReadsWhole_data() { forms(); }
    void fractionalDateReadsWhole();
    void missingKeysGiveEmptyFields();
    void wholeSecondsWrittenWithoutFraction();
    void committedFixtureReadsBack();

    void folder_data();
    void folder();

    void folderFollowsTheSettingWhileOpen();
    void damagedFileMovedAsideWhole_data();
    void damagedFileMovedAsideWhole();
    void secondDamagedFileGetsNumberedName();
    void folderNamedLikeTheFileReportsError();
    void missingFolderReportsError();
    void fileIsTheOwnersAlone();
    void currentDirectoryUnchanged();

    void settingsBlobDecodesStrictly_data();
    void settingsBlobDecodesStrictly();

private:
    static void forms();
    // Rebuilds the path a store is expected to use, so it matches only while dFolder still points
    // at dataDir. Tests that change the setting can't rely on it.
    QString path(bool binary) const
    {
        return dataDir->path() + QLatin1Char('/') + TBackupStore::fileName(binary);
    }

    // Holds the settings for the whole run, unlike dataDir, which is replaced for each test.
    QTemporaryDir storeDir;
    // A pointer, so that init() can swap in a new folder; QTemporaryDir deletes its folder and
    // contents when destroyed, and no backup file reaches the next test.
    std::unique_ptr<QTemporaryDir> dataDir;
};

// Has to run before the first init(), which already writes a setting through store().
void TestBackupStore::initTestCase()
{
    QVERIFY(storeDir.isValid());
    useTemporaryProgramStore(storeDir.path());
}

void TestBackupStore::init()
{
    dataDir.reset(new QTemporaryDir);
    QVERIFY(dataDir->isValid());
    store().setValue(QStringLiteral("dFolder"), dataDir->path() + QLatin1Char('/'));
}

// Qt Test calls this after a failed test too, so a folder set inside a test, such as "/srv/kkt",
// doesn't carry over to the next one.
void TestBackupStore::cleanup()
{
    store().remove(QStringLiteral("dFolder"));
}

void TestBackupStore::sameRegister_data()
{
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<QString>("numberA");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<QString>("numberB");
    QTest::addColumn<bool>("same");
    const QString model = QStringLiteral("Тальвир-77Ф");
    // Numbers are compared by value and models by exact text, so "000123" and "123" are one
    // register only while the model is the same.
    QTest::newRow("leading zeros") << model << "000123" << model << "123" << true;
    QTest::newRow("another number") << model << "000123" << model << "124" << false;
    QTest::newRow("another model") << model << "000123" << QStringLiteral("Тальвир-55Ф") << "123" << false;
    QTest::newRow("model differs in case") << model << "1" << QStringLiteral("тальвир-77ф") << "1" << false;
    QTest::newRow("two empty numbers") << model << "" << model << "" << true;
    // Text that isn't a number counts as 0, so "abc" matches "0" for the same model.
    QTest::newRow("text number counts as 0") << model << "abc" << model << "0" << true;
}

void TestBackupStore::sameRegister()
{
    QFETCH(QString, nameA);
    QFETCH(QString, numberA);
    QFETCH(QString, nameB);
    QFETCH(QString, numberB);
    QFETCH(bool, same);
    TBackupStore store;
    // An empty list has no match, and -1 says so.
    QCOMPARE(store.indexOf(TBackupEntry(nameA, numberA)), -1);
    store.insert(entry(nameA, numberA));
    QCOMPARE(store.indexOf(TBackupEntry(nameB, numberB)), same ? 0 : -1);
    store.insert(entry(nameB, numberB));
    QCOMPARE(store.count(), same ? 1 : 2);
    // Holds in both cases, because insert() puts the newcomer first whether or not it replaces
    // something. In the "leading zeros" row the entry now reads "123", not the earlier "000123".
    QCOMPARE(store.entry(0).getNumber(), numberB);
}

void TestBackupStore::insertKeepsOneEntryPerRegisterNewestFirst()
{
    TBackupStore store;
    const QString model = QStringLiteral("Тальвир-77Ф");
    store.insert(entry(model, "3"));
    store.insert(entry(model, "2"));
    store.insert(entry(model, "1"));
    QCOMPARE(numbersOf(store), (QStringList{model + "/1", model + "/2", model + "/3"}));
    // A register whose older entry stood third: one entry, first.
    store.insert(entry(model, "0003", QStringLiteral("новая")));
    // "0003" equals "3" by value, so the entry at index 2 goes and the new one is put in front
    // with its number text as given. The other two keep their relative order.
    QCOMPARE(numbersOf(store), (QStringList{model + "/0003", model + "/1", model + "/2"}));
    QCOMPARE(store.entry(0).getNotes(), QStringLiteral("новая"));
    // Only the first of duplicates (a hand-made file) is replaced.
    store.setEntries({entry(model, "7", "a"), entry(model, "5"), entry(model, "7", "b")});
    // setEntries() keeps duplicates as they come. The insert removes entry "a" at index 0 and puts
    // "c" there, while "b" stays at index 2.
    store.insert(entry(model, "7", "c"));
    QCOMPARE(numbersOf(store), (QStringList{model + "/7", model + "/5", model + "/7"}));
    QCOMPARE(store.entry(2).getNotes(), QStringLiteral("b"));
}

void TestBackupStore::forms()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("Backup.dat") << true;
    QTest::newRow("Backup.json") << false;
}

void TestBackupStore::roundTripFieldForField()
{
    QFETCH(bool, binary);
    TBackupStore out;
    const TBackupEntry first(QStringLiteral("Тальвир-77Ф"), QStringLiteral("00314159"), QStringLiteral("3"),
                             QStringLiteral("1207"), QStringLiteral("AQIDBA=="), QStringLiteral("Касса «1»"),
                             1765700000);
    // The empty fields and the date before 1970 must survive the file as well: an empty string
    // comes back empty and -5 comes back as -5.
    const TBackupEntry second(QStringLiteral("Тальвир-55Ф"), QString(), QString(), QString(), QString(),
                              QString(), -5);
    out.setEntries({first, second});
    QVERIFY2(out.save(binary), qPrintable(out.lastError()));
    TBackupStore in;
    QCOMPARE(in.load(binary), TBackupStore::LoadResult::Loaded);
    QCOMPARE(in.count(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const TBackupEntry& a = out.entry(i);
        const TBackupEntry& b = in.entry(i);
        QCOMPARE(b.getName(), a.getName());
        QCOMPARE(b.getNumber(), a.getNumber());
        QCOMPARE(b.getVersion(), a.getVersion());
        QCOMPARE(b.getBuild(), a.getBuild());
        QCOMPARE(b.getSettings(), a.getSettings());
        QCOMPARE(b.getNotes(), a.getNotes());
        QCOMPARE(b.getDate(), a.getDate());
    }
}

void TestBackupStore::noTableGivesEmptyList()
{
    QFETCH(bool, binary);
    QVERIFY(writeFile(path(binary), bytesOf(QJsonObject{{"other", 1}}, binary)));
    TBackupStore store;
    // Puts an entry in the list first, to show that load() replaces the list and doesn't add to
    // it.
    store.insert(entry("A", "1"));
    QCOMPARE(store.load(binary), TBackupStore::LoadResult::Loaded);
    QCOMPARE(store.count(), 0);
}

void TestBackupStore::emptyListWritesEmptyTable()
{
    QFETCH(bool, binary);
    TBackupStore store;
    QVERIFY(store.save(binary));
    const QJsonDocument document = documentOf(readFile(path(binary)), binary);
    QVERIFY(document.isObject());
    // Compares the whole root object, so an additional key beside "table" would fail the test too.
    QCOMPARE(document.object(), (QJsonObject{{"table", QJsonArray()}}));
}

void TestBackupStore::fractionalDateReadsWhole()
{
    QFETCH(bool, binary);
    // The fraction is dropped toward zero: 1765700000.9 gives 1765700000, and -7.9 gives -7, where
    // rounding down would give -8.
    const QJsonArray table{QJsonObject{{"name", "A"}, {"date", 1765700000.9}},
                           QJsonObject{{"name", "B"}, {"date", -7.9}},
                           QJsonObject{{"name", "C"}, {"date", 1e300}}};
    QVERIFY(writeFile(path(binary), bytesOf(QJsonObject{{"table", table}}, binary)));
    TBackupStore store;
    QCOMPARE(store.load(binary), TBackupStore::LoadResult::Loaded);
    QCOMPARE(store.count(), 3);
    QCOMPARE(store.entry(0).getDate(), qint64(1765700000));
    QCOMPARE(store.entry(1).getDate(), qint64(-7));
    // Beyond the 64-bit range: 0, not an undefined conversion.
    QCOMPARE(store.entry(2).getDate(), qint64(0));
}

void TestBackupStore::missingKeysGiveEmptyFields()
{
    // Each value has the wrong kind: the name is a number, the date is a string, and the second
    // row isn't an object at all.
    const QJsonArray table{QJsonObject{{"name", 5}, {"number", "12"}, {"date", "1765700000"}}, QJsonValue(7)};
    QVERIFY(writeFile(path(false), bytesOf(QJsonObject{{"table", table}}, false)));
    TBackupStore store;
    QCOMPARE(store.load(false), TBackupStore::LoadResult::Loaded);
    // The row that is a bare 7 still counts as an entry, with its fields empty; a malformed row
    // neither disappears nor makes the file damaged.
    QCOMPARE(store.count(), 2);
    QCOMPARE(store.entry(0).getName(), QString());
    QCOMPARE(store.entry(0).getNumber(), QStringLiteral("12"));
    QCOMPARE(store.entry(0).getSettings(), QString());
    // A date written as text isn't converted, even though its digits would parse; it reads as 0.
    QCOMPARE(store.entry(0).getDate(), qint64(0));
    QCOMPARE(store.entry(1).getNumber(), QString());
}

void TestBackupStore::wholeSecondsWrittenWithoutFraction()
{
    TBackupStore store;
    store.insert(entry("A", "1", QString(), 1765700000));
    QVERIFY(store.save(false));
    const QByteArray text = readFile(path(false));
    // The pattern wants a comma or white space right after the last digit, so "1765700000.0" or an
    // exponent form would not match.
    QVERIFY2(
        QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("\"date\": 1765700000[,\\s]"))),
        text.constData());
}

// Reads a binary file kept with the tests. A round trip would still pass if writing and reading
// changed together; fixed bytes show that files already on disk stay readable.
void TestBackupStore::committedFixtureReadsBack()
{
    // QFile::copy() doesn't overwrite, so it relies on the empty folder made by init().
    QVERIFY(QFile::copy(QFINDTESTDATA("data/Backup.dat"), path(true)));
    TBackupStore store;
    QCOMPARE(store.load(true), TBackupStore::LoadResult::Loaded);
    QCOMPARE(store.count(), 2);
    const TBackupEntry& first = store.entry(0);
    QCOMPARE(first.getName(), QStringLiteral("Тальвир-77Ф"));
    QCOMPARE(first.getNumber(), QStringLiteral("00314159"));
    QCOMPARE(first.getVersion(), QStringLiteral("3"));
    QCOMPARE(first.getBuild(), QStringLiteral("1207"));
    QCOMPARE(first.getSettings(), QStringLiteral("AQACAAAAAgACAAAA"));
    QCOMPARE(first.getNotes(), QStringLiteral("Касса 1, после смены тарифа"));
    QCOMPARE(first.getDate(), qint64(1765700000));
    const TBackupEntry& second = store.entry(1);
    QCOMPARE(second.getName(), QStringLiteral("Тальвир-77Ф"));
    QCOMPARE(second.getNumber(), QStringLiteral("00000042"));
    QCOMPARE(second.getVersion(), QStringLiteral("2"));
    QCOMPARE(second.getBuild(), QStringLiteral("988"));
    QCOMPARE(second.getSettings(), QStringLiteral("AwACAFAAUAAAAA=="));
    QCOMPARE(second.getNotes(), QString());
    QCOMPARE(second.getDate(), qint64(1701388800));
    bool ok = false;
    // The settings text has 16 characters with two of padding, which decodes to 10 bytes. The flag
    // starts false, so the call itself has to set it to true.
    QCOMPARE(store.settingsBlob(1, &ok), QByteArray::fromHex("03000200500050000000"));
    QVERIFY(ok);
}

void TestBackupStore::folder_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // Worked out at run time, since the location depends on the platform, the user and the
    // application's name.
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";
    QTest::newRow("absent") << false << QString() << appData;
    // Empty would mean the root of the file system.
    QTest::newRow("empty") << true << QString() << appData;
    // With or without the slash in the setting, the folder ends in exactly one, so a file name can
    // be appended directly. The test never creates /srv/kkt; only the path text is compared.
    QTest::newRow("with slash") << true << "/srv/kkt/"
                                << "/srv/kkt/";
    QTest::newRow("without slash") << true << "/srv/kkt"
                                   << "/srv/kkt/";
}

void TestBackupStore::folder()
{
    QFETCH(bool, present);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    if (present)
        store().setValue(QStringLiteral("dFolder"), value);
    else
        store().remove(QStringLiteral("dFolder"));
    TBackupStore backups;
    QCOMPARE(backups.folder(), expected);
    QCOMPARE(backups.filePath(true), expected + "Backup.dat");
}

void TestBackupStore::folderFollowsTheSettingWhileOpen()
{
    // The page's store lives as long as the program; the folder chosen meanwhile counts.
    TBackupStore backups;
    // Set after the store was constructed, so a folder remembered at construction would fail here.
    store().setValue(QStringLiteral("dFolder"), QStringLiteral("/srv/other"));
    QCOMPARE(backups.folder(), QStringLiteral("/srv/other/"));
}

// The contents start from what serialize() gives for a good list, except for the empty and the
// hand-written ones, so each of those rows fails for the damage made to it and not for some other
// difference.
void TestBackupStore::damagedFileMovedAsideWhole_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("content");
    TBackupStore good;
    good.setEntries({entry("A", "1"), entry("B", "2")});
    const QByteArray binary = TBackupStore::serialize(good.entries(), true);
    const QByteArray text = TBackupStore::serialize(good.entries(), false);
    QByteArray changed = binary;
    changed[8] = char(changed[8] + 1); // the root object's size
    QTest::newRow("binary cut short") << true << binary.left(binary.size() / 2);
    QTest::newRow("binary with a byte changed") << true << changed;
    // The root's length set to 0 over its four copies: not a list of none.
    QByteArray noLength = binary;
    // This 32-bit word keeps the object flag in its lowest bit and the length in the other 31.
    // Masking with 1 clears the length but leaves the root an object, so the row tests the length
    // and not a change of type.
    noLength[12] = char(noLength[12] & 1);
    noLength[13] = noLength[14] = noLength[15] = 0;
    QTest::newRow("binary root of length 0") << true << noLength;
    // The form asked for is the only one accepted: text under the binary name is damage, and so is
    // binary under the text name below.
    QTest::newRow("text for binary") << true << text;
    // A file of no bytes is damaged, not a valid list with no entries.
    QTest::newRow("empty binary") << true << QByteArray();
    QTest::newRow("text cut short") << false << text.left(text.size() / 2);
    QTest::newRow("binary for text") << false << binary;
    // Differs from a missing "table" key, which loads as an empty list: a table of the wrong type
    // is damage.
    QTest::newRow("table not an array") << false << QByteArray("{\"table\": 5}");
    QTest::newRow("an array, not an object") << false << QByteArray("[1, 2]");
}

void TestBackupStore::damagedFileMovedAsideWhole()
{
    QFETCH(bool, binary);
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(path(binary), content));
    TBackupStore store;
    // This entry must be gone after the failed load, so that a later save can't write a stale
    // list.
    store.insert(entry("stale", "9"));
    QCOMPARE(store.load(binary), TBackupStore::LoadResult::Damaged);
    QCOMPARE(store.count(), 0);
    const QString aside = path(binary) + ".bak";
    QCOMPARE(store.setAsideName(), QDir::toNativeSeparators(aside));
    QVERIFY(store.loadProblem(TBackupStore::LoadResult::Damaged).contains(store.setAsideName()));
    QVERIFY(!QFile::exists(path(binary)));
    // The set-aside copy must match byte for byte, since it is all that remains of the user's
    // list.
    QCOMPARE(readFile(aside), content);
    // Only now is the new list written; the damaged copy stays beside it.
    store.insert(entry("A", "1"));
    QVERIFY(store.save(binary));
    QCOMPARE(readFile(aside), content);
    TBackupStore again;
    QCOMPARE(again.load(binary), TBackupStore::LoadResult::Loaded);
    QCOMPARE(numbersOf(again), QStringList{"A/1"});
}

// With ".bak" and ".bak.1" taken, the next free name is ".bak.2". Copies set aside earlier keep
// their names and contents.
void TestBackupStore::secondDamagedFileGetsNumberedName()
{
    QVERIFY(writeFile(path(true) + ".bak", "first"));
    QVERIFY(writeFile(path(true) + ".bak.1", "second"));
    QVERIFY(writeFile(path(true), "third"));
    TBackupStore store;
    QCOMPARE(store.load(true), TBackupStore::LoadResult::Damaged);
    QCOMPARE(store.setAsideName(), QDir::toNativeSeparators(path(true) + ".bak.2"));
    QCOMPARE(readFile(path(true) + ".bak"), QByteArray("first"));
    QCOMPARE(readFile(path(true) + ".bak.1"), QByteArray("second"));
    QCOMPARE(readFile(path(true) + ".bak.2"), QByteArray("third"));
}

void TestBackupStore::folderNamedLikeTheFileReportsError()
{
    QVERIFY(QDir().mkpath(path(true)));
    // The file inside keeps the folder from being empty, so it can't be removed or replaced as an
    // empty one could, and its content later shows that nothing was touched.
    QVERIFY(writeFile(path(true) + "/keep", "x"));
    TBackupStore store;
    store.insert(entry("A", "1"));
    QVERIFY(!store.save(true));
    QVERIFY(!store.lastError().isEmpty());
    // The file named, the reason in Russian.
    QVERIFY2(store.saveProblem().startsWith(QStringLiteral("Не удалось сохранить файл резервных копий «%1»: ")
                                                .arg(QDir::toNativeSeparators(path(true)))),
             qPrintable(store.saveProblem()));
    // The reason alone must hold no Latin letters, which would show an untranslated system
    // message.
    QVERIFY2(!store.lastError().contains(QRegularExpression("[A-Za-z]")), qPrintable(store.lastError()));
    QCOMPARE(store.load(true), TBackupStore::LoadResult::Unreadable);
    QVERIFY2(store.loadProblem(TBackupStore::LoadResult::Unreadable)
                 .contains(QStringLiteral("«%1»: это папка").arg(QDir::toNativeSeparators(path(true)))),
             qPrintable(store.loadProblem(TBackupStore::LoadResult::Unreadable)));
    // After an Unreadable result the store refuses to save to that file, so content it couldn't
    // read isn't lost. The message therefore changes from the system's reason to the refusal.
    store.insert(entry("A", "1"));
    QVERIFY(!store.save(true));
    // Not read, so not replaced: the file named once.
    QCOMPARE(store.saveProblem(),
             QStringLiteral(
                 "Не удалось сохранить файл резервных копий «%1»: он не прочитан и не может быть заменён")
                 .arg(QDir::toNativeSeparators(path(true))));
    QVERIFY(QFileInfo(path(true)).isDir());
    QCOMPARE(readFile(path(true) + "/keep"), QByteArray("x"));
}

void TestBackupStore::missingFolderReportsError()
{
    store().setValue(QStringLiteral("dFolder"), dataDir->path() + "/absent");
    TBackupStore backups;
    // An absent file has its own result, apart from Damaged and Unreadable, and here the absent
    // folder gives it too. The failure only shows on saving.
    QCOMPARE(backups.load(true), TBackupStore::LoadResult::Missing);
    backups.insert(entry("A", "1"));
    QVERIFY(!backups.save(true));
    // The store makes no folder of its own.
    QVERIFY(!QFileInfo::exists(dataDir->path() + "/absent"));
}

void TestBackupStore::fileIsTheOwnersAlone()
{
    // The first pass creates the file, the second replaces one that the group and others may read.
    // Both must end with the owner's rights only, so the old file's permissions must not carry
    // over.
    for (bool existing : {false, true})
    {
        if (existing)
        {
            QVERIFY(writeFile(path(true), "old"));
            QVERIFY(QFile::setPermissions(path(true), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        TBackupStore store;
        store.insert(entry("A", "1"));
        QVERIFY(store.save(true));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path(true)).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also holds, leaving the permissions to
        // compare with 0600.
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QFile::remove(path(true));
    }
}

void TestBackupStore::currentDirectoryUnchanged()
{
    const QString before = QDir::currentPath();
    TBackupStore store;
    store.folder();
    store.load(true);
    store.insert(entry("A", "1"));
    QVERIFY(store.save(true));
    QVERIFY(store.save(false));
    QCOMPARE(store.load(true), TBackupStore::LoadResult::Loaded);
    QCOMPARE(store.load(false), TBackupStore::LoadResult::Loaded);
    // Junk takes load() through the set-aside step as well, so that path is covered by the
    // directory check that follows.
    QVERIFY(writeFile(path(true), "junk"));
    QCOMPARE(store.load(true), TBackupStore::LoadResult::Damaged);
    QCOMPARE(QDir::currentPath(), before);
    // Nor is a file of the same name in the current directory read or written.
    QVERIFY(!QFile::exists(QDir::current().filePath("Backup.dat")));
}

// Only the standard Base64 alphabet with padding at the end is accepted. Skipping odd characters
// would turn "AQ ID" into valid-looking bytes, so such text must fail as a whole and give no
// bytes.
void TestBackupStore::settingsBlobDecodesStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("blob");
    // Eight characters with two of padding give four bytes.
    QTest::newRow("padded") << "AQACAA==" << true << QByteArray::fromHex("01000200");
    QTest::newRow("unpadded") << "AQID" << true << QByteArray::fromHex("010203");
    QTest::newRow("space inside") << "AQ ID" << false << QByteArray();
    QTest::newRow("foreign character") << "AQ*ID" << false << QByteArray();
    QTest::newRow("url alphabet") << "AQ-_" << false << QByteArray();
    QTest::newRow("padding in the middle") << "AQ==AQ==" << false << QByteArray();
    // Empty text counts as a failure, although Base64 itself would decode it to nothing.
    QTest::newRow("empty") << "" << false << QByteArray();
}

void TestBackupStore::settingsBlobDecodesStrictly()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, blob);
    TBackupStore store;
    store.setEntries({TBackupEntry("A", "1", "1", "1", text, QString(), 0)});
    // Starts at the opposite of the expected value, so the comparison passes only if
    // settingsBlob() really sets the flag.
    bool decoded = !ok;
    QCOMPARE(store.settingsBlob(0, &decoded), blob);
    QCOMPARE(decoded, ok);
}

// The tests need no windows, so this main creates only a core application and runs without a
// display.
QTEST_GUILESS_MAIN(TestBackupStore)
#include "tst_tbackupstore.moc"
