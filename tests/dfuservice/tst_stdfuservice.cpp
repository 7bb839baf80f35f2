// The DFU service's entry points against the stand-in boot loader (libusb-1.0 from
// tools/regsim/dfustub, first on LD_LIBRARY_PATH): the files it reads, and flashing with its
// faults, an abort and a missing boot loader.

#include "dfufilewriter.h"
#include "regsimdfu.h"
#include "stdfuservice.h"

#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

using dfu::DfuFileWriter;

namespace
{

// Writes firmware files built in memory to a temporary folder, hands their paths to the service's
// entry points and compares the answers with what the simulated device recorded. A flashing case
// keeps one order: __SetFile takes the file, regsim_dfu_plug puts a boot loader on the bus,
// __LaunchUpgrade starts the run and finish() polls __TimerProc until it ends. The service and the
// simulator hold their state outside the test object, so it outlives a case; init() and cleanup()
// cancel a run and init() resets the simulator. Texts come back as Windows-1251 bytes in the
// caller's buffer and are decoded before they are compared.
constexpr uint32_t kFlash = 0x08000000;
constexpr uint32_t kPage = 2048;

QString fromCp1251(const char* text)
{
    return QTextCodec::codecForName("Windows-1251")->toUnicode(text);
}

// Three whole pages of pattern, 6144 bytes from 0x08000000 to 0x080017FF, in one target. Vendor
// and product stay at the writer's defaults, which the fileInfo() rows expect to read back as
// 0x0483 and 0xFFF0.
DfuFileWriter firmware(uint16_t bcd = 0x1234)
{
    DfuFileWriter w;
    w.bcdDevice = bcd;
    w.targets.push_back(DfuFileWriter::patternTarget(0, "ST...", kFlash, 3 * kPage));
    return w;
}

// A message buffer that shows an overrun: the bytes past the declared size stay untouched.
struct Buffer
{
    // Sixteen guard bytes follow the declared size. The fill is not zero, so a terminator found
    // later must have been written by the call under test.
    explicit Buffer(size_t size) : size(size), bytes(size + 16, '\x5A') {}
    char* data() { return bytes.data(); }
    // Checks two things: the guard bytes still hold the fill, and a NUL lies within the declared
    // size. A message that fills its buffer without a terminator fails here too, before it is read
    // as a C string.
    bool intact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != '\x5A')
                return false;
        return std::memchr(bytes.data(), 0, size) != nullptr;
    }
    size_t size;
    std::vector<char> bytes;
};

// The context is the address of m_manifested, as registered in init(); another pointer type there
// would make this cast wrong.
void onManifest(void* context)
{
    ++*static_cast<int*>(context);
}

} // namespace

class TestStdfuService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportsEntryPoints();
    void fileInfo_data();
    void fileInfo();
    void fileOverBound();
    void flashesImage();
    void faults_data();
    void faults();
    void abortMidway();
    void absentBootLoader();
    void refusesOutsideLayout();
    void entersApplication();

private:
    // Returns the path as QFile::encodeName() gives it, or an empty array when the file could not
    // be opened or written whole. Cases share the default name, so each save replaces the file of
    // the one before.
    QByteArray save(const DfuFileWriter& w, const char* name = "fw.dfu");
    QByteArray save(const std::vector<uint8_t>& bytes, const char* name = "fw.dfu");
    // Polls the progress until the end; the values seen on the way go into progress.
    int finish(QString& message, QList<int>* progress = nullptr);

    // Where the files lie: folders with Cyrillic names, as a person's own have them.
    QString folder() const { return m_dir.path() + QStringLiteral("/Загрузки/Кассадеск/"); }

    QTemporaryDir m_dir;
    // Counted up by onManifest() through the address given in init(), as a second witness beside
    // the simulator's own count.
    int m_manifested = 0;
};

void TestStdfuService::init()
{
    // A run left over from a failed case must not leak into the next.
    __OnCancel();
    char message[STDFU_MESSAGE_SIZE];
    // The end of a run is told through the poll, so one poll follows the cancel; its text is of no
    // interest here.
    __TimerProc(message);
    regsim_dfu_reset();
    m_manifested = 0;
    // Registered anew for each case, after the reset and with the counter back at zero, so that
    // only this case's manifestations are counted.
    regsim_dfu_on_manifest(&onManifest, &m_manifested);
}

// Qt Test calls this after a failed case as well. A failing QCOMPARE returns from the case at
// once, perhaps with a run still going, and this cancels it.
void TestStdfuService::cleanup()
{
    __OnCancel();
}

QByteArray TestStdfuService::save(const DfuFileWriter& w, const char* name)
{
    return save(w.bytes(), name);
}

QByteArray TestStdfuService::save(const std::vector<uint8_t>& bytes, const char* name)
{
    const QString path = folder() + QString::fromLatin1(name);
    QDir().mkpath(folder());
    QFile file(path);
    // A short write counts as a failure, so that no case goes on with a truncated file and blames
    // the service for refusing it.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return QByteArray();
    // The QFile is destroyed on return, which flushes and closes it, so the bytes are on disk
    // before the caller passes the path on.
    return QFile::encodeName(path);
}

// Polls every 10 ms and returns STDFU_FINISHED or STDFU_FAILED with the decoded last text. If 30
// seconds pass first, the last progress value is returned instead, which is neither of the two and
// so fails the caller's comparison.
int TestStdfuService::finish(QString& message, QList<int>* progress)
{
    Buffer buffer(STDFU_MESSAGE_SIZE);
    int result = 0;
    QDeadlineTimer deadline(30000);
    for (;;)
    {
        result = __TimerProc(buffer.data());
        if (result == STDFU_FINISHED || result == STDFU_FAILED || deadline.hasExpired())
            break;
        // Reached only while the run goes on: the end codes leave the loop above, so the list
        // holds progress values alone.
        if (progress)
            progress->append(result);
        QTest::qWait(10);
    }
    message = fromCp1251(buffer.data());
    // An overrun of the buffer shows as a result no caller expects.
    return buffer.intact() ? result : -1000;
}

// Resolving by plain names works only while the entry points are exported with C linkage; a C++
// export would be mangled and not found. The library must also lie in the program's own folder.
void TestStdfuService::exportsEntryPoints()
{
    // The wrapper finds the library beside the program and resolves the thirteen names.
    QCOMPARE(QFileInfo(QStringLiteral(KD_STDFU_LIBRARY)).absolutePath(),
             QFileInfo(QStringLiteral(KD_KASSADESK)).absolutePath());
    QLibrary library(QStringLiteral(KD_STDFU_LIBRARY));
    for (const char* name :
         {"__GetFileInfo", "__GetVid", "__GetPid", "__GetTargets", "__SetFile", "__GetBcd", "__GetNTarget",
          "__Refresh", "__LaunchUpgrade", "__TimerProc", "__GetOperationCode", "__OnCancel", "__OnEnterApp"})
        QVERIFY2(library.resolve(name), name);
    // Nothing of its insides leaks into the program's name space.
    QVERIFY(!library.resolve("_ZN3dfu7DfuFile4readEPKhm"));
}

// Each row gives the bytes of a file and what the getters must say about it. Refused files expect
// -1 from every number and an empty target name, with a fragment of the Russian message as the
// reason.
void TestStdfuService::fileInfo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("vid");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("targets");
    QTest::addColumn<int>("bcd");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason");

    const auto bytesOf = [](const DfuFileWriter& w)
    {
        const std::vector<uint8_t> b = w.bytes();
        return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
    };
    // Sets the suffix CRC anew, so that only the damage named is wrong.
    const auto withCrc = [](QByteArray b)
    {
        // The sum covers all but the last four bytes, which hold it, low byte first: 0x11223344 is
        // stored as 44 33 22 11.
        const uint32_t crc =
            dfu::DfuFile::crc32(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size() - 4));
        for (int i = 0; i < 4; ++i)
            b[b.size() - 4 + i] = char(crc >> (8 * i));
        return b;
    };

    QTest::newRow("one target, 0x1234")
        << bytesOf(firmware()) << 0 << 0x0483 << 0xFFF0 << 1 << 0x1234 << QByteArray("ST...") << QString();
    DfuFileWriter two = firmware();
    two.targets.push_back(DfuFileWriter::patternTarget(1, "Option bytes", 0x1FFFF800, 16));
    QTest::newRow("two targets") << bytesOf(two) << 0 << 0x0483 << 0xFFF0 << 2 << 0x1234
                                 << QByteArray("ST...") << QString();
    DfuFileWriter other = firmware();
    other.product = 0xDF11;
    QTest::newRow("another product") << bytesOf(other) << 0 << 0x0483 << 0xDF11 << 1 << 0x1234
                                     << QByteArray("ST...") << QString();
    // The release number comes back as the raw 16 bits. This value has the digit A, which is not
    // decimal, and the next row has a zero inside, so a conversion through decimal digits would
    // show.
    QTest::newRow("0x1A00") << bytesOf(firmware(0x1A00)) << 0 << 0x0483 << 0xFFF0 << 1 << 0x1A00
                            << QByteArray("ST...") << QString();
    QTest::newRow("0x1034") << bytesOf(firmware(0x1034)) << 0 << 0x0483 << 0xFFF0 << 1 << 0x1034
                            << QByteArray("ST...") << QString();
    DfuFileWriter named = firmware();
    // Of the 255 characters the service is expected to give back the first 51. The x part begins
    // at 200, so the expected name is made of N alone.
    named.targets[0].name = std::string(200, 'N') + std::string(55, 'x');
    QTest::newRow("255-character name")
        << bytesOf(named) << 0 << 0x0483 << 0xFFF0 << 1 << 0x1234 << QByteArray(51, 'N') << QString();

    QByteArray badCrc = bytesOf(firmware());
    // Flips one bit inside the target header and leaves the stored sum alone, so the structure
    // still reads and only the sum disagrees.
    badCrc[100] = char(badCrc[100] ^ 1);
    QTest::newRow("bad CRC") << badCrc << -1 << -1 << -1 << -1 << -1 << QByteArray()
                             << QStringLiteral("контрольная сумма");
    const QByteArray whole = bytesOf(firmware());
    // Six bytes of the prefix and the 16-byte suffix, 22 in all. With the sum made right again,
    // the refusal has to come from the incomplete prefix.
    QTest::newRow("cut prefix") << withCrc(whole.left(6) + whole.right(16)) << -1 << -1 << -1 << -1 << -1
                                << QByteArray() << QStringLiteral("не является файлом DFU");
    // The element's size field (after prefix, target header and address) one byte too large.
    QByteArray past = whole;
    const int sizeAt = int(dfu::DfuFile::prefixSize + dfu::DfuFile::targetPrefixSize + 4);
    // The size is stored low byte first. The element has 6144 bytes, 0x1800, so the low byte goes
    // from 00 to 01 and the element claims 6145, one more than lies before the suffix.
    past[sizeAt] = char(past[sizeAt] + 1);
    QTest::newRow("element past the end")
        << withCrc(past) << -1 << -1 << -1 << -1 << -1 << QByteArray() << QStringLiteral("элемент выходит");
    // The sum is not set anew here, yet the expected reason is the missing suffix: the suffix has
    // to be looked for before the sum is compared.
    QTest::newRow("no suffix") << whole.left(whole.size() - 16) << -1 << -1 << -1 << -1 << -1 << QByteArray()
                               << QStringLiteral("нет суффикса");
}

void TestStdfuService::fileInfo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, vid);
    QFETCH(int, pid);
    QFETCH(int, targets);
    QFETCH(int, bcd);
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    const QByteArray path =
        save(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                  reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size()));
    QVERIFY(!path.isEmpty());

    Buffer message(STDFU_MESSAGE_SIZE);
    QCOMPARE(__GetFileInfo(message.data(), path.constData()), result);
    QVERIFY(message.intact());
    QVERIFY2(fromCp1251(message.data()).contains(reason), qPrintable(fromCp1251(message.data())));
    // The getters speak of the file last given to __GetFileInfo. After a refusal they must give -1
    // and not the numbers of an earlier row.
    QCOMPARE(__GetVid(), vid);
    QCOMPARE(__GetPid(), pid);
    QCOMPARE(__GetTargets(), targets);
    QCOMPARE(__GetBcd(), bcd);
    Buffer target(STDFU_TARGET_NAME_SIZE);
    QCOMPARE(__GetNTarget(target.data(), 1), result);
    // Holds for refused files as well: even when it returns -1, __GetNTarget has to leave a
    // terminated, empty name.
    QVERIFY(target.intact());
    QCOMPARE(QByteArray(target.data()), name);
    // Targets count from 1, so one past the last is refused: 2 for a file with one target. A
    // refused file has -1 targets, which asks for number 0 here.
    QCOMPARE(__GetNTarget(target.data(), targets + 1), -1);
    // A file that reads is taken for flashing too; the same damage refuses it there.
    Buffer again(STDFU_MESSAGE_SIZE);
    QCOMPARE(__SetFile(again.data(), path.constData()), result);
    QCOMPARE(QByteArray(again.data()), QByteArray(message.data()));
}

void TestStdfuService::fileOverBound()
{
    // A valid file a byte over 16 MiB: refused by its size alone.
    DfuFileWriter w;
    // Prefix 11, target header 274, element header 8 and suffix 16 make 309 bytes around the data.
    // The data is therefore maxFileSize + 1 - 309 bytes long, 16776908 for 16 MiB, and the file
    // ends up exactly one byte over. The size check below catches a slip in this sum.
    w.targets.push_back(
        DfuFileWriter::patternTarget(0, "big", kFlash, dfu::DfuFile::maxFileSize + 1 - 11 - 274 - 8 - 16));
    const QByteArray path = save(w);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(QFile::decodeName(path)).size(), qint64(dfu::DfuFile::maxFileSize + 1));
    char message[STDFU_MESSAGE_SIZE];
    QCOMPARE(__GetFileInfo(message, path.constData()), -1);
    QVERIFY(fromCp1251(message).contains(QStringLiteral("16 МБ")));
    QCOMPARE(__GetVid(), -1);
    QCOMPARE(__GetFileInfo(message, QFile::encodeName(folder() + QStringLiteral("missing.dfu")).constData()),
             -1);
    QVERIFY(fromCp1251(message).contains(QStringLiteral("Не удалось открыть")));
}

void TestStdfuService::flashesImage()
{
    // Two elements, the second starting and ending inside pages, and a second target.
    DfuFileWriter w = firmware();
    dfu::Element tail;
    // Starts at offset 100 of page 10 and ends 3100 bytes after that page's start, at offset 1052
    // of page 11. Both pages have to be erased, and both keep bytes the file does not cover.
    tail.address = kFlash + 10 * kPage + 100;
    tail.data.assign(3000, 0);
    // Runs from 255 down to 5 and repeats every 251 bytes. That period does not divide the page
    // size, so data written a page off would not match.
    for (size_t i = 0; i < tail.data.size(); ++i)
        tail.data[i] = uint8_t(255 - i % 251);
    w.targets[0].elements.push_back(tail);
    // The second layout has four erasable sectors of 1 KiB from 0x08100000. The 1500 bytes of its
    // target fill the first and reach 476 bytes into the second.
    const char* layouts[] = {REGSIM_DFU_FLASH_LAYOUT, "@Config /0x08100000/04*001Kg"};
    QCOMPARE(regsim_dfu_set_alternates(2, layouts), 0);
    w.targets.push_back(DfuFileWriter::patternTarget(1, "Config", 0x08100000, 1500, 9));
    const QByteArray path = save(w);
    char message[STDFU_MESSAGE_SIZE];
    QCOMPARE(__SetFile(message, path.constData()), 0);

    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    Buffer slot(STDFU_REFRESH_SIZE);
    QCOMPARE(__Refresh(slot.data()), STDFU_OK);
    int32_t found = 0;
    // The answer begins with a 32-bit count of the boot loaders found. It is copied out because a
    // char buffer promises no alignment for an int32_t.
    std::memcpy(&found, slot.data(), sizeof found);
    QCOMPARE(found, 1);
    // Only the guard bytes are checked, not intact(), since this buffer carries a number and no
    // terminated text.
    QVERIFY(std::all_of(slot.bytes.begin() + STDFU_REFRESH_SIZE, slot.bytes.end(),
                        [](char c) { return c == '\x5A'; }));

    QCOMPARE(__LaunchUpgrade(message), 0);
    QCOMPARE(__GetOperationCode(), STDFU_OPERATION_UPGRADE);
    QString text;
    QList<int> progress;
    QCOMPARE(finish(text, &progress), STDFU_FINISHED);
    QVERIFY2(!text.isEmpty(), regsim_dfu_last_refusal());
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    // The list may be empty: a quick run can end before the first poll.
    QVERIFY(progress.isEmpty() || (progress.first() >= 0 && progress.last() <= 100));
    QCOMPARE(__GetOperationCode(), STDFU_OPERATION_NONE);

    // Every element byte for byte, nothing else written, the rest of touched pages erased,
    // untouched pages as they were.
    size_t total = 0;
    for (size_t t = 0; t < w.targets.size(); ++t)
        for (const dfu::Element& e : w.targets[t].elements)
        {
            std::vector<uint8_t> image(e.data.size());
            QCOMPARE(regsim_dfu_read(int(w.targets[t].alternate), e.address, image.data(), image.size()),
                     long(image.size()));
            QVERIFY(image == e.data);
            total += e.data.size();
        }
    // 6144 + 3000 + 1500 = 10644 bytes. Padding written around an element would raise the count
    // even where the elements read back right.
    QCOMPARE(regsim_dfu_programmed_bytes(), (unsigned long)total);
    unsigned char around[2];
    // The byte before the tail shares page 10 with it: erased, so 0xFF, but not programmed. The
    // byte read next is the first of page 3, just behind the first element, and must keep its old
    // value.
    QCOMPARE(regsim_dfu_read(0, tail.address - 1, around, 1), 1L);
    QCOMPARE(int(around[0]), 0xFF);
    QCOMPARE(regsim_dfu_read(0, kFlash + 3 * kPage, around + 1, 1), 1L);
    QCOMPARE(int(around[1]), REGSIM_DFU_OLD_BYTE);

    QCOMPARE(regsim_dfu_manifestations(), 1);
    QCOMPARE(m_manifested, 1);
    QCOMPARE(regsim_dfu_plugged(), 0);
    // Manifestation took the boot loader off the bus, so the search finds none. A null buffer is
    // accepted for a caller that wants the code alone.
    QCOMPARE(__Refresh(nullptr), STDFU_NOT_FOUND);
}

void TestStdfuService::faults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("status error") << int(REGSIM_DFU_FAULT_STATUS) << QStringLiteral("сообщил об ошибке");
    QTest::newRow("stall") << int(REGSIM_DFU_FAULT_STALL) << QStringLiteral("отверг запрос");
    QTest::newRow("unplug") << int(REGSIM_DFU_FAULT_UNPLUG) << QStringLiteral("отключена");
}

void TestStdfuService::faults()
{
    QFETCH(int, fault);
    QFETCH(QString, reason);
    char message[STDFU_MESSAGE_SIZE];
    QCOMPARE(__SetFile(message, save(firmware()).constData()), 0);
    regsim_dfu_set_fault(fault, 2, 0);
    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    QCOMPARE(__LaunchUpgrade(message), 0);
    QString text;
    QCOMPARE(finish(text), STDFU_FAILED);
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(__GetOperationCode(), STDFU_OPERATION_NONE);
    QCOMPARE(regsim_dfu_manifestations(), 0);
    // The file has 6144 bytes, so a count of at most 2048 shows that the run stopped at the fault
    // and did not go on with the later pages.
    QVERIFY(regsim_dfu_programmed_bytes() <= kPage);
    // The end is told once; a further poll finds nothing running.
    QCOMPARE(__TimerProc(message), STDFU_FAILED);
}

void TestStdfuService::abortMidway()
{
    // Long enough that the cancel lands while blocks are still going out.
    regsim_dfu_set_poll_ms(1, 20);
    DfuFileWriter w;
    w.targets.push_back(DfuFileWriter::patternTarget(0, "ST...", kFlash, 64 * kPage));
    char message[STDFU_MESSAGE_SIZE];
    QCOMPARE(__SetFile(message, save(w).constData()), 0);
    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    QCOMPARE(__LaunchUpgrade(message), 0);
    // Cancelling before any block was sent would test a run that had not begun, so two blocks are
    // awaited first, for at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(regsim_dfu_blocks() >= 2, 20000);
    QCOMPARE(__GetOperationCode(), STDFU_OPERATION_UPGRADE);
    QCOMPARE(__OnCancel(), 0);

    QString text;
    // __OnCancel only asks for the end. The run is over once a poll has returned STDFU_FAILED with
    // the text about the abort, so finish() is needed before the next launch.
    QCOMPARE(finish(text), STDFU_FAILED);
    QVERIFY2(text.contains(QStringLiteral("прервано")), qPrintable(text));
    QCOMPARE(__GetOperationCode(), STDFU_OPERATION_NONE);
    QVERIFY(regsim_dfu_programmed_bytes() < 64 * kPage);
    QCOMPARE(regsim_dfu_manifestations(), 0);
    // The boot loader was left ready: a new run flashes the whole file.
    regsim_dfu_set_poll_ms(1, 0);
    // Launched without another __SetFile or plug: the service keeps the chosen file after an
    // abort, and the device has stayed on the bus.
    QCOMPARE(__LaunchUpgrade(message), 0);
    QCOMPARE(finish(text), STDFU_FINISHED);
}

void TestStdfuService::absentBootLoader()
{
    char message[STDFU_MESSAGE_SIZE];
    QCOMPARE(__SetFile(message, save(firmware()).constData()), 0);
    // Starts at -1, so the 0 expected below must have been written by __Refresh.
    int32_t found = -1;
    QCOMPARE(__Refresh(reinterpret_cast<char*>(&found)), STDFU_NOT_FOUND);
    QCOMPARE(found, 0);
    // The register in its firmware, and a boot loader of another maker, are no boot loader of ours.
    regsim_dfu_plug_other(REGSIM_DFU_VENDOR, 0xFFF0);
    // The device above has the right vendor with another product, this one the right product with
    // another vendor. A search that compared only half of the pair would take one of them.
    regsim_dfu_plug(0x1234, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    QCOMPARE(__Refresh(reinterpret_cast<char*>(&found)), STDFU_NOT_FOUND);
    // Refused by the launch itself, not later through the poll, so no operation is under way and
    // the poll below reports a failure.
    QCOMPARE(__LaunchUpgrade(message), -1);
    QVERIFY(fromCp1251(message).contains(QStringLiteral("не обнаружена")));
    QCOMPARE(__GetOperationCode(), STDFU_OPERATION_NONE);
    QCOMPARE(__TimerProc(message), STDFU_FAILED);
}

void TestStdfuService::refusesOutsideLayout()
{
    // Past the end of flash, and into option bytes that cannot be erased: refused before
    // anything is erased.
    DfuFileWriter past;
    // Starts 100 bytes before the end of the 1 MiB flash and is 200 long: half lies inside, half
    // beyond. Checking the start address alone would let it through.
    past.targets.push_back(DfuFileWriter::patternTarget(0, "ST...", kFlash + 1024 * 1024 - 100, 200));
    DfuFileWriter options;
    options.targets.push_back(DfuFileWriter::patternTarget(1, "Option bytes", 0x1FFFF800, 16));
    DfuFileWriter noAlternate;
    noAlternate.targets.push_back(DfuFileWriter::patternTarget(5, "ST...", kFlash, 16));
    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    for (const DfuFileWriter* w : {&past, &options, &noAlternate})
    {
        char message[STDFU_MESSAGE_SIZE];
        // The file itself is well formed and is accepted. Only the launch can compare it with the
        // memory layout of the plugged device, so the refusal comes there.
        QCOMPARE(__SetFile(message, save(*w).constData()), 0);
        QCOMPARE(__LaunchUpgrade(message), -1);
        QVERIFY(fromCp1251(message).contains(QStringLiteral("памят")));
    }
    QCOMPARE(regsim_dfu_blocks(), 0UL);
    unsigned char first;
    QCOMPARE(regsim_dfu_read(0, kFlash + 1024 * 1024 - 100, &first, 1), 1L);
    // This address lies inside flash and in the first file's range. An erase before the refusal
    // would have left 0xFF here.
    QCOMPARE(int(first), REGSIM_DFU_OLD_BYTE);
}

void TestStdfuService::entersApplication()
{
    // With no boot loader plugged there is nothing to leave. Once one is there, the call makes it
    // manifest and it goes off the bus, with no block of firmware sent.
    QCOMPARE(__OnEnterApp(), -1);
    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    QCOMPARE(__OnEnterApp(), 0);
    QCOMPARE(regsim_dfu_manifestations(), 1);
    QCOMPARE(regsim_dfu_plugged(), 0);
}

QTEST_GUILESS_MAIN(TestStdfuService)
#include "tst_stdfuservice.moc"
