// The registration record and its .fnp file: every field through a saved file and back, the
// conversions of what a file may hold, and the files that must leave the record (or the old
// file) as it was.
#include "filedialogs.h"
#include "registrationparametersfile.h"
#include "tregistrationparameters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace
{
// The files the tests build by hand are Qt's binary JSON, not JSON text. That format begins with
// an eight-byte header followed by the root's own size, length and table offset, four bytes each;
// the damaged rows further down cut and patch bytes on that layout.
QByteArray binary(const QJsonObject& object)
{
    return QJsonDocument(object).toBinaryData();
}

// Two records are compared through the objects write() fills for them, so a single QCOMPARE covers
// every key that is saved, and one differing field fails it.
QJsonObject written(const TRegistrationParameters& record)
{
    QJsonObject json;
    record.write(json);
    return json;
}

// A record with something of its own in every field, "ffd" included.
TRegistrationParameters filledRecord()
{
    // "ffd" goes in through read(), and before the setters run: readConverts shows that loading a
    // file empties the fields whose keys it lacks, so reading an object with "ffd" alone at the
    // end could wipe what the setters had stored.
    TRegistrationParameters record;
    QJsonObject withFfd;
    withFfd.insert(QStringLiteral("ffd"), 4);
    record.read(withFfd);
    // Bit fields get several bits at once: 0x3F is the six lowest, 0x21 below is 0x01 and 0x20,
    // 0x7F is the seven lowest. None may be 0, since roundTripKeepsEveryField refuses a field left
    // at zero.
    record.setMode(0x3F);
    record.setSaleOfExcisableGoods(true);
    record.setFlagOfGambling(true);
    record.setFlagOfLottery(true);
    record.setSeveralAutomates(true);
    record.setMobileTraiding(true);
    record.setAutomatNumber(QStringLiteral("A-17"));
    record.setTaxation(0x21);
    record.setAgent(0x7F);
    // Each numbered line gets its own text, arg(3) giving ООО "Ромашка" 3, so lines mixed up
    // between writing and reading make the records differ. The quotes and Cyrillic letters have to
    // survive the file too.
    const QString user = QStringLiteral("ООО \"Ромашка\" %1");
    record.setUser1(user.arg(1));
    record.setUser2(user.arg(2));
    record.setUser3(user.arg(3));
    record.setUser4(user.arg(4));
    record.setUser5(user.arg(5));
    record.setUser6(user.arg(6));
    const QString address = QStringLiteral("г. Москва, ул. Тестовая, д. %1");
    record.setAddress1(address.arg(1));
    record.setAddress2(address.arg(2));
    record.setAddress3(address.arg(3));
    record.setAddress4(address.arg(4));
    record.setAddress5(address.arg(5));
    record.setAddress6(address.arg(6));
    const QString place = QStringLiteral("Магазин %1");
    record.setPlace1(place.arg(1));
    record.setPlace2(place.arg(2));
    record.setPlace3(place.arg(3));
    record.setPlace4(place.arg(4));
    record.setPlace5(place.arg(5));
    record.setPlace6(place.arg(6));
    // Numbers with leading zeros are kept as text: as a JSON number 00161803 would come back as
    // 161803.
    record.setRN(QStringLiteral("0000000001012345"));
    record.setINN(QStringLiteral("7701234567"));
    record.setSerialNumber(QStringLiteral("00161803"));
    record.setSiteFNS(QStringLiteral("www.nalog.gov.ru"));
    record.setNameOFD(QStringLiteral("ООО \"ОФД\""));
    record.setINNOFD(QStringLiteral("7704211201"));
    record.setEmail(QStringLiteral("kassa@example.ru"));
    record.setOperator1(QStringLiteral("Иванов"));
    record.setOperator2(QStringLiteral("Иван"));
    record.setOperator3(QStringLiteral("Иванович"));
    record.setOperator4(QStringLiteral("-"));
    record.setOperatorINN(QStringLiteral("500100732259"));
    return record;
}
} // namespace

// QTest runs a slot once for each row of its _data partner, and init() before each of those runs.
class TestRegistrationParameters : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void roundTripKeepsEveryField();
    void readConverts_data();
    void readConverts();
    void damagedFileLeavesRecord_data();
    void damagedFileLeavesRecord();
    void damagedFileKeptAsideOnSave();
    void oversizedFileSaysSo();
    void missingFileReportsWhy();
    void chosenFromTheOpenDialog();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    std::unique_ptr<QTemporaryDir> dir;
};

void TestRegistrationParameters::init()
{
    // Replacing the pointer deletes the previous directory with its files, so each run starts in
    // an empty folder. failedSaveKeepsOldFile depends on this when it lists the folder and expects
    // a single name.
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

QString TestRegistrationParameters::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    // A null string reports failure, which callers can test with isEmpty(). WriteOnly truncates,
    // so writing a name again replaces its content, and the file is flushed and closed when it
    // goes out of scope on return.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestRegistrationParameters::roundTripKeepsEveryField()
{
    const TRegistrationParameters record = filledRecord();
    const QJsonObject json = written(record);
    // The 40 keys are four numbers (ffd, mode, taxation, agent), five flags and 31 texts: the
    // automat number, eighteen user, address and place lines, seven requisites and five operator
    // fields. A field added to the record changes this count here and in readConverts, and needs a
    // value in filledRecord().
    QCOMPARE(json.size(), 40);
    // Every key holds what was set: nothing left at its zero value.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        QVERIFY2(it.value() != QJsonValue(0) && it.value() != QJsonValue(false) &&
                     it.value() != QJsonValue(QString()),
                 qPrintable(it.key()));

    const QString path = dir->filePath(QStringLiteral("kkt.fnp"));
    QCOMPARE(saveRegistrationParameters(path, record), FnpFileResult::Done);
    TRegistrationParameters loaded;
    QCOMPARE(loadRegistrationParameters(path, loaded), FnpFileResult::Done);
    QCOMPARE(written(loaded), json);
    // The getters are asked directly as well, because the comparison above sees only what write()
    // puts out and would not notice a getter returning another field.
    QCOMPARE(loaded.ffd(), 4);
    QCOMPARE(loaded.operator4(), QStringLiteral("-"));
    QCOMPARE(loaded.place6(), QStringLiteral("Магазин 6"));
    QCOMPARE(loaded.innOFD(), QStringLiteral("7704211201"));
    QCOMPARE(loaded.nameOFD(), QStringLiteral("ООО \"ОФД\""));
    QCOMPARE(loaded.mobileTraiding(), true);

    // A record never loaded from a file is saved with "ffd" 0.
    QCOMPARE(saveRegistrationParameters(path, TRegistrationParameters()), FnpFileResult::Done);
    // The same object is loaded again while it still holds "ffd" 4 from the first file, so the 0
    // shows that a load overwrites the old value instead of keeping it.
    QCOMPARE(loadRegistrationParameters(path, loaded), FnpFileResult::Done);
    QCOMPARE(written(loaded).value(QStringLiteral("ffd")), QJsonValue(0));
}

void TestRegistrationParameters::readConverts_data()
{
    // "stored" is what the file holds under the key and "loaded" what write() gives back after the
    // load. An Undefined "stored" means that the key is left out of the file.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QJsonValue>("loaded");

    // Halves of "ffd" go up, not away from zero: 2.5 becomes 3, but -2.5 becomes -2. Text is not
    // parsed, so "2" gives 0 just as a missing key does.
    QTest::newRow("ffd 2.5 up") << "ffd" << QJsonValue(2.5) << QJsonValue(3);
    QTest::newRow("ffd -2.5 up") << "ffd" << QJsonValue(-2.5) << QJsonValue(-2);
    QTest::newRow("ffd missing") << "ffd" << QJsonValue(QJsonValue::Undefined) << QJsonValue(0);
    QTest::newRow("ffd text") << "ffd" << QJsonValue(QStringLiteral("2")) << QJsonValue(0);
    QTest::newRow("mode 3") << "mode" << QJsonValue(3) << QJsonValue(3);
    // Unlike "ffd", a mode with a fraction is not rounded but falls to 0, so 2.5 gives neither 2
    // nor 3.
    QTest::newRow("mode 2.5") << "mode" << QJsonValue(2.5) << QJsonValue(0);
    QTest::newRow("mode \"3\"") << "mode" << QJsonValue(QStringLiteral("3")) << QJsonValue(0);
    // Only the low eight bits stay: 260 is 0x104, which leaves 0x04. The 255 in the next row fills
    // those eight bits and passes unchanged.
    QTest::newRow("mode 260 low bits") << "mode" << QJsonValue(260) << QJsonValue(4);
    QTest::newRow("taxation 255") << "taxation" << QJsonValue(255) << QJsonValue(255);
    QTest::newRow("agent missing") << "agent" << QJsonValue(QJsonValue::Undefined) << QJsonValue(0);
    QTest::newRow("fe true") << "fe" << QJsonValue(true) << QJsonValue(true);
    // Flags take a JSON boolean and nothing else: the number 1 and the text "true" both load as
    // false. In the same way a number under "inn" gives an empty text, not its digits.
    QTest::newRow("fe 1") << "fe" << QJsonValue(1) << QJsonValue(false);
    QTest::newRow("fmt \"true\"") << "fmt" << QJsonValue(QStringLiteral("true")) << QJsonValue(false);
    QTest::newRow("inn number") << "inn" << QJsonValue(7701234567.0) << QJsonValue(QString());
    QTest::newRow("ofd text") << "ofd" << QJsonValue(QStringLiteral("ОФД"))
                              << QJsonValue(QStringLiteral("ОФД"));
}

void TestRegistrationParameters::readConverts()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    QFETCH(QJsonValue, loaded);

    // Every other field of the record had a value, and a file lacking its key empties it.
    QJsonObject file;
    if (!stored.isUndefined())
        file.insert(key, stored);
    // A key the record does not know must neither fail the load nor be carried along: the count of
    // 40 below would become 41 if it were written back.
    file.insert(QStringLiteral("unknown"), 1);
    const QString path = writeFile(QStringLiteral("one.fnp"), binary(file));
    QVERIFY(!path.isEmpty());
    TRegistrationParameters record = filledRecord();
    QCOMPARE(loadRegistrationParameters(path, record), FnpFileResult::Done);
    const QJsonObject json = written(record);
    QCOMPARE(json.size(), 40);
    QCOMPARE(json.value(key), loaded);
    // No row stores "sn" or "fg", so both are always absent from the file. The filled record had
    // values there, and finding them empty shows that the load replaces the whole record and does
    // not merge into it.
    QCOMPARE(json.value(QStringLiteral("sn")), QJsonValue(QString()));
    QCOMPARE(json.value(QStringLiteral("fg")), QJsonValue(false));
}

void TestRegistrationParameters::damagedFileLeavesRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QJsonObject object;
    object.insert(QStringLiteral("inn"), QStringLiteral("1234567890"));
    // This is sound binary JSON, but its root is an array, and only an object can be a record.
    QTest::newRow("binary array") << QJsonDocument(QJsonArray{1, 2, 3}).toBinaryData();
    QTest::newRow("empty file") << QByteArray();
    // The same object that would load in binary form is refused as text, so there is no falling
    // back to a text parser.
    QTest::newRow("JSON text") << QJsonDocument(object).toJson();
    QByteArray cut = binary(object);
    // With four bytes gone the data is shorter than the size stated in its own header, which Qt
    // refuses.
    cut.chop(4);
    QTest::newRow("cut binary object") << cut;
    // The root's length set to 0 over its table: no empty record, but damage.
    QByteArray noLength = binary(object);
    // Bytes 12 to 15 hold the root's length shifted left by one, with the lowest bit telling an
    // object from an array. One member makes the word 3; keeping only bit 0 gives 1, still an
    // object but with no members, while the stated size and the table stay as they were.
    noLength[12] = char(noLength[12] & 1);
    noLength[13] = noLength[14] = noLength[15] = 0;
    QTest::newRow("root of length 0") << noLength;
}

// A save over a damaged parameter file keeps that file aside first and says where; a second one
// goes under the next name, the first copy untouched. A file beside it named as Qt's saves name
// their temporary files, and holding a parameter object, may be the person's: it stays.
void TestRegistrationParameters::damagedFileKeptAsideOnSave()
{
    const QString path = dir->filePath(QStringLiteral("kept.fnp"));
    const QByteArray beside = binary(QJsonObject{{QStringLiteral("inn"), QStringLiteral("1")}});
    writeFile(QStringLiteral("kept.fnp.QxWzRt"), beside);
    // The first pass takes the name .bak. The second damages the file again while that copy
    // exists, so the save has to move on to .bak.1. The content names its own copy, which keeps
    // the two passes from being mistaken for each other.
    for (const QString& aside : {path + ".bak", path + ".bak.1"})
    {
        const QByteArray content = "damaged, kept as " + aside.toUtf8();
        writeFile(QStringLiteral("kept.fnp"), content);
        TRegistrationParameters record;
        QCOMPARE(loadRegistrationParameters(path, record), FnpFileResult::Damaged);
        QString description;
        // The result is Done although a description is filled: here it carries a notice for the
        // user, not the reason of a failure.
        QCOMPARE(saveRegistrationParameters(path, filledRecord(), &description), FnpFileResult::Done);
        QCOMPARE(
            description,
            QStringLiteral("Прежний файл параметров регистрации ККТ «%1» повреждён и сохранён под именем %2")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QCOMPARE(loadRegistrationParameters(path, record), FnpFileResult::Done);
        QCOMPARE(written(record), written(filledRecord()));
    }
    QFile person(path + ".QxWzRt");
    QVERIFY(person.open(QIODevice::ReadOnly));
    QCOMPARE(person.readAll(), beside);
    // A sound file is simply replaced.
    QString description = QStringLiteral("stale");
    // The description starts out as "stale", so finding it empty proves that the save clears it
    // when there is nothing to tell.
    QCOMPARE(saveRegistrationParameters(path, TRegistrationParameters(), &description), FnpFileResult::Done);
    QVERIFY(description.isEmpty());
    // A third copy would mean that a sound file had been taken for a damaged one.
    QVERIFY(!QFile::exists(path + ".bak.2"));
}

void TestRegistrationParameters::oversizedFileSaysSo()
{
    // A valid object, but larger than any parameter file: called too large, not damaged.
    QJsonObject huge;
    // Text this long is stored as UTF-16, two bytes a character: 600 * 1024 * 2 is 1228800 bytes,
    // above the limit of 1048576. A count of 500 * 1024 would fall below it.
    huge.insert(QStringLiteral("user1"), QString(600 * 1024, QLatin1Char('x')));
    const QString path = writeFile(QStringLiteral("huge.fnp"), binary(huge));
    QVERIFY(!path.isEmpty());
    TRegistrationParameters record = filledRecord();
    const QJsonObject before = written(record);
    QString description;
    QCOMPARE(loadRegistrationParameters(path, record, &description), FnpFileResult::OpenFailed);
    QCOMPARE(written(record), before);
    QCOMPARE(description, QStringLiteral("Файл «%1» больше 1 МБ").arg(QDir::toNativeSeparators(path)));
}

void TestRegistrationParameters::damagedFileLeavesRecord()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("bad.fnp"), bytes);
    QVERIFY(!path.isEmpty());
    TRegistrationParameters record = filledRecord();
    const QJsonObject before = written(record);
    // The record is filled beforehand, so a load that cleared or partly filled it before finding
    // the damage would show in the comparison.
    QCOMPARE(loadRegistrationParameters(path, record), FnpFileResult::Damaged);
    QCOMPARE(written(record), before);
    QCOMPARE(fnpDamagedTitle(), QStringLiteral("Ошибка чтения файла"));
}

void TestRegistrationParameters::missingFileReportsWhy()
{
    TRegistrationParameters record = filledRecord();
    QString why;
    // Only the presence of a reason is checked, not its wording, since the text for a missing file
    // may depend on the system and its language.
    QCOMPARE(loadRegistrationParameters(dir->filePath(QStringLiteral("none.fnp")), record, &why),
             FnpFileResult::OpenFailed);
    QVERIFY(!why.isEmpty());
    QCOMPARE(written(record), written(filledRecord()));
}

void TestRegistrationParameters::chosenFromTheOpenDialog()
{
    const QString path = dir->filePath(QStringLiteral("chosen.fnp"));
    QCOMPARE(saveRegistrationParameters(path, filledRecord()), FnpFileResult::Done);
    FileDialogs dialogs;
    // Answers are used up in order, one for each dialog: the first call ends as Cancelled, the
    // second gets the path. The file is saved before that, with its path given directly, so it
    // takes no answer.
    dialogs.answers << QString() << path;

    // Cancelled: nothing read, nothing changed.
    TRegistrationParameters record;
    QCOMPARE(chooseAndLoadRegistrationParameters(nullptr, record), FnpFileResult::Cancelled);
    QCOMPARE(written(record), written(TRegistrationParameters()));
    QString chosen;
    QCOMPARE(chooseAndLoadRegistrationParameters(nullptr, record, &chosen), FnpFileResult::Done);
    QCOMPARE(chosen, path);
    QCOMPARE(written(record), written(filledRecord()));

    QCOMPARE(dialogs.asked.size(), 2);
    QCOMPARE(dialogs.asked.first().save, false);
    QCOMPARE(dialogs.asked.first().title, QStringLiteral("Открытие файла параметров регистрации ККТ"));
    QCOMPARE(dialogs.asked.first().name, QString());
    QCOMPARE(dialogs.asked.first().filter,
             QStringLiteral("Параметры регистрации ККТ (*.fnp);;Все файлы (*)"));
}

void TestRegistrationParameters::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    // The expected result travels as an int, a type QTest's columns know without registering the
    // enum as a metatype.
    QTest::addColumn<int>("result");
    QTest::newRow("no such folder") << "folder" << int(FnpFileResult::OpenFailed);
    QTest::newRow("target is a folder") << "directory" << int(FnpFileResult::OpenFailed);
    QTest::newRow("disk refuses the bytes") << "limit" << int(FnpFileResult::WriteFailed);
}

void TestRegistrationParameters::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    // The old file holds a filled record and the save below writes an empty one, so replacing the
    // file even once would change its bytes.
    const QByteArray old = binary(written(filledRecord()));
    QString path = writeFile(QStringLiteral("old.fnp"), old);
    QVERIFY(!path.isEmpty());
    if (how == QLatin1String("folder"))
        path = dir->filePath(QStringLiteral("missing/new.fnp"));
    else if (how == QLatin1String("directory"))
        QVERIFY(QDir(dir->path()).mkdir(path = dir->filePath(QStringLiteral("folder.fnp"))));

    // The tests may run as root, whom permissions do not stop: a file-size limit does.
    struct rlimit saved = {};
    auto* previous = SIG_DFL;
    if (how == QLatin1String("limit"))
    {
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit tiny = saved;
        // Sixteen bytes are fewer than the twenty that the header and root of any binary object
        // take, so no record fits. Only the soft limit is lowered, which lets a process without
        // privileges raise it again afterwards.
        tiny.rlim_cur = 16;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the save can report, so this must come before the limit is set.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    }
    QString why;
    const FnpFileResult saved_result = saveRegistrationParameters(path, TRegistrationParameters(), &why);
    if (how == QLatin1String("limit"))
    {
        // The limit and the handler are put back before the checks, because a failing QCOMPARE
        // leaves the function at once and the tiny limit would then hold for every later write of
        // the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    QCOMPARE(int(saved_result), result);
    QVERIFY(!why.isEmpty());

    QFile kept(dir->filePath(QStringLiteral("old.fnp")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    // Nothing half-written is left beside it.
    const QStringList files = QDir(dir->path()).entryList(QDir::Files);
    // Only files are listed, so the folder made for the "directory" row does not count. A
    // temporary file or a .bak copy would.
    QCOMPARE(files, QStringList{QStringLiteral("old.fnp")});
}

QTEST_MAIN(TestRegistrationParameters)
#include "tst_registrationparameters.moc"
