// Reading a file that a person named: only a regular file within the bound is read; a pipe,
// a folder and the endless device are refused at once with a text that names the file; and
// the reasons of failed writes come in Russian, a full disk among them.

#include "specialfiles.h"
#include "tuserfile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <sys/mount.h>

Q_DECLARE_METATYPE(SpecialFiles::Kind)
Q_DECLARE_METATYPE(TUserFile::Status)

class TestTUserFile : public QObject
{
    Q_OBJECT
private slots:
    void specialFilesRefused_data();
    void specialFilesRefused();
    void boundAndRegularFiles_data();
    void boundAndRegularFiles();
    void fullDiskNamed();
    void bytesFromADevice_data();
    void bytesFromADevice();
    void writtenWholeForItsOwner();
    void sizesInPersonsUnits_data();
    void sizesInPersonsUnits();
    void reasonsInAnyLanguage_data();
    void reasonsInAnyLanguage();
    void specialTargetsNotReplaced();

private:
    QTemporaryDir tmp;
};

void TestTUserFile::specialFilesRefused_data()
{
    QTest::addColumn<SpecialFiles::Kind>("kind");
    QTest::addColumn<TUserFile::Status>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << SpecialFiles::Kind::Pipe << TUserFile::Status::NotRegular << "не обычный файл";
    QTest::newRow("folder") << SpecialFiles::Kind::Folder << TUserFile::Status::Folder << "это папка";
    QTest::newRow("/dev/zero") << SpecialFiles::Kind::EndlessDevice << TUserFile::Status::NotRegular
                               << "не обычный файл";
}

void TestTUserFile::specialFilesRefused()
{
    QFETCH(SpecialFiles::Kind, kind);
    QFETCH(TUserFile::Status, status);
    QFETCH(QString, reason);
    const QString path = tmp.filePath(QStringLiteral("special.txt"));
    QVERIFY(SpecialFiles::make(kind, path));
    {
        SpecialFiles::Watchdog watchdog(path, std::chrono::seconds(5));
        const TUserFile file(path, 1024);
        QVERIFY2(!watchdog.hasFired(), "the open waited on the pipe");
        QCOMPARE(file.status(), status);
        QVERIFY(file.bytes().isEmpty());
        QVERIFY2(file.errorText().contains(QDir::toNativeSeparators(path)), qPrintable(file.errorText()));
        QVERIFY2(file.errorText().contains(reason), qPrintable(file.errorText()));
        // The names-only check says the same.
        QCOMPARE(TUserFile::problemOf(path, 1024), file.errorText());
    }
    SpecialFiles::remove(path);
}

void TestTUserFile::boundAndRegularFiles_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<TUserFile::Status>("status");
    QTest::newRow("empty") << 0 << TUserFile::Status::Read;
    QTest::newRow("at the bound") << 100 << TUserFile::Status::Read;
    QTest::newRow("one byte more") << 101 << TUserFile::Status::TooLarge;
    QTest::newRow("missing") << -1 << TUserFile::Status::Missing;
}

void TestTUserFile::boundAndRegularFiles()
{
    QFETCH(int, size);
    QFETCH(TUserFile::Status, status);
    const QString path = tmp.filePath(QStringLiteral("plain.bin"));
    QFile::remove(path);
    const QByteArray bytes(qMax(size, 0), 'x');
    if (size >= 0)
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
    }
    const TUserFile file(path, 100);
    QCOMPARE(file.status(), status);
    if (status == TUserFile::Status::Read)
        QCOMPARE(file.bytes(), bytes);
    else
        QVERIFY(file.bytes().isEmpty());
    if (status == TUserFile::Status::TooLarge)
        QCOMPARE(file.errorText(),
                 QStringLiteral("Файл «%1» больше 100 байт").arg(QDir::toNativeSeparators(path)));
    if (status == TUserFile::Status::Missing)
        QCOMPARE(file.errorText(), QStringLiteral("Файл «%1» не найден").arg(QDir::toNativeSeparators(path)));
}

void TestTUserFile::fullDiskNamed()
{
    // A small file system of its own, which only root may mount.
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("no small file system can be mounted here");
    const QString path = mountPoint.filePath(QStringLiteral("big.dat"));
    QString reason;
    const TUserFile::Written small = TUserFile::write(path, "old", reason);
    // Larger than the file system: written in part, it must not take the old file's place.
    const TUserFile::Written big = TUserFile::write(path, QByteArray(256 * 1024, 'x'), reason);
    const TUserFile kept(path, 1024);
    ::umount(where.constData());
    QCOMPARE(small, TUserFile::Written::Done);
    QCOMPARE(big, TUserFile::Written::WriteFailed);
    QCOMPARE(reason, QStringLiteral("Недостаточно места на диске"));
    QCOMPARE(kept.bytes(), QByteArray("old"));
    QCOMPARE(TUserFile::reasonOfErrno(ENOSPC), QStringLiteral("Недостаточно места на диске"));
}

void TestTUserFile::writtenWholeForItsOwner()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("secret.dat"));
    QString reason;
    QCOMPARE(TUserFile::write(path, "пароль", reason, true), TUserFile::Written::Done);
    QCOMPARE(TUserFile(path, 1024).bytes(), QByteArray("пароль"));
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // A regular file where the folder should be: nothing to open, even as root.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(TUserFile::write(dir.filePath(QStringLiteral("blocker/x.dat")), "x", reason),
             TUserFile::Written::OpenFailed);
    QVERIFY(!reason.isEmpty());
}

void TestTUserFile::sizesInPersonsUnits_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("100") << qint64(100) << "100 байт";
    QTest::newRow("2 KiB") << qint64(2048) << "2 КБ";
    QTest::newRow("1 MiB") << qint64(1024 * 1024) << "1 МБ";
    QTest::newRow("32 MiB") << qint64(32 * 1024 * 1024) << "32 МБ";
    // A bound that is no whole unit is not rounded into a false one.
    QTest::newRow("65528") << qint64(65528) << "65\u00A0528 байт";
    QTest::newRow("1536") << qint64(1536) << "1\u00A0536 байт";
}

void TestTUserFile::sizesInPersonsUnits()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(TUserFile::sizeText(bytes), text);
    // What a too large file is told with, by the path and from a device: the file leads once,
    // and the reason alone is the size.
    const QString path = tmp.filePath(QStringLiteral("bound.bin"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(out.resize(bytes + 1));
    out.close();
    const QString name = QDir::toNativeSeparators(path);
    const TUserFile byPath(path, bytes);
    QFile in(path);
    const TUserFile fromDevice(in, path, bytes);
    const QString looked = TUserFile::problemOf(path, bytes);
    QFile::remove(path);
    for (const TUserFile* file : {&byPath, &fromDevice})
    {
        QCOMPARE(file->status(), TUserFile::Status::TooLarge);
        QCOMPARE(file->errorText(), QStringLiteral("Файл «%1» больше %2").arg(name, text));
        QCOMPARE(file->reason(), QStringLiteral("размер больше ") + text);
    }
    QCOMPARE(looked, byPath.errorText());
}

void TestTUserFile::reasonsInAnyLanguage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::newRow("C") << QByteArray("C");
    QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8");
}

// The system's texts of errors may be Russian while Qt's own are English: a full disk is
// named in Russian either way.
void TestTUserFile::reasonsInAnyLanguage()
{
    QFETCH(QByteArray, language);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, language.constData()))
        QSKIP("the language is not installed here");
    QFile full(QStringLiteral("/dev/full"));
    const bool opened = full.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const bool written = opened && full.write("x") == 1;
    const QString fullReason = TUserFile::reasonOf(full);
    QFile missing(tmp.filePath(QStringLiteral("no-such-file")));
    missing.open(QIODevice::ReadOnly);
    const QString missingReason = TUserFile::reasonOf(missing);
    std::setlocale(LC_ALL, before.c_str());
    QVERIFY(opened);
    QVERIFY(!written);
    QCOMPARE(fullReason, QStringLiteral("Недостаточно места на диске"));
    QCOMPARE(missingReason, QStringLiteral("файл или папка не найдены"));
}

// A device in a file's place is written into, never replaced, and a full one says so; a pipe
// is refused without waiting.
void TestTUserFile::specialTargetsNotReplaced()
{
    const QString device = tmp.filePath(QStringLiteral("full.dat"));
    QVERIFY(SpecialFiles::makeFullDevice(device));
    QString reason;
    QCOMPARE(TUserFile::write(device, "x", reason), TUserFile::Written::WriteFailed);
    QCOMPARE(reason, QStringLiteral("Недостаточно места на диске"));
    QVERIFY(!QFileInfo(device).isFile());
    SpecialFiles::remove(device);

    const QString pipe = tmp.filePath(QStringLiteral("pipe.dat"));
    QVERIFY(SpecialFiles::make(SpecialFiles::Kind::Pipe, pipe));
    {
        SpecialFiles::Watchdog watchdog(pipe, std::chrono::seconds(5));
        QCOMPARE(TUserFile::write(pipe, "x", reason), TUserFile::Written::OpenFailed);
        QVERIFY2(!watchdog.hasFired(), "the save waited on the pipe");
    }
    QVERIFY2(reason.contains(QStringLiteral("не обычный файл")), qPrintable(reason));
    QVERIFY(!QFileInfo(pipe).isFile());
    SpecialFiles::remove(pipe);
}

void TestTUserFile::bytesFromADevice_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("read");
    QTest::newRow("within the bound") << 10 << true << true;
    QTest::newRow("at the bound, opened here") << 16 << false << true;
    QTest::newRow("empty") << 0 << true << true;
    QTest::newRow("past the bound") << 17 << true << false;
}

// Bytes that come from a buffer or a stream keep the file's bound and texts.
void TestTUserFile::bytesFromADevice()
{
    QFETCH(int, size);
    QFETCH(bool, opened);
    QFETCH(bool, read);
    QByteArray data(size, 'x');
    QBuffer buffer(&data);
    if (opened)
        QVERIFY(buffer.open(QIODevice::ReadOnly));
    const TUserFile file(buffer, QStringLiteral("adata.dat"), 16);
    QCOMPARE(file.ok(), read);
    QCOMPARE(file.bytes(), read ? data : QByteArray());
    if (!read)
    {
        QCOMPARE(file.status(), TUserFile::Status::TooLarge);
        QCOMPARE(file.errorText(), QStringLiteral("Файл «adata.dat» больше 16 байт"));
    }
}

QTEST_GUILESS_MAIN(TestTUserFile)
#include "tst_tuserfile.moc"
