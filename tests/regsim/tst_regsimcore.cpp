// The simulated register, conversation by conversation, on a clock of its own: bytes go
// into a session and the answer bytes come out as they fall due.

#include "registersession.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimparams.h"
#include "regsimtags.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace regsim;

namespace
{

// Lets the tests write frames and tag lists as spaced hex text.
QByteArray hex(const char* text)
{
    return fromHex(QString::fromLatin1(text));
}

// The cash-in and sale tag lists as the program sends them.
const char* kCashIn100 = "5D 00 10 00 FD 03 06 00 8A A0 E1 E1 A8 E0 93 03 02 00 10 27";
// Type 4 with 66 bytes of items: tag 1059 takes 4 + 36, 1021 takes 4 + 6, 1055 and 1054 take 5
// each and 1031 takes 4 + 2. Inside 1059 the price is 88 13 = 5000 and the quantity 03 E8 03 =
// 1000 with three decimals, so one piece at 50.00. Several tests cut this list at fixed offsets
// and depend on these sizes.
const char* kSaleBread =
    "04 00 42 00 23 04 24 00 06 04 04 00 95 AB A5 A1 37 04 02 00 88 13 FF 03 03 00 03 E8 03 85 03 "
    "01 00 01 BC 04 01 00 01 BE 04 01 00 04 FD 03 06 00 8A A0 E1 E1 A8 E0 1F 04 01 00 01 1E 04 01 "
    "00 01 07 04 02 00 88 13";

// A register with one stream session and a clock that moves only when a test moves it. Delays,
// pauses and work times of many seconds therefore pass at once and at exact milliseconds.
struct Conversation
{
    // Must stay above the session, whose initialiser takes its address: members are built in the
    // order they are declared.
    RegisterSimulator simulator;
    RegisterSession session{&simulator, RegisterSession::Mode::Stream};
    qint64 now = 100000;
    // The pieces as the session handed them over, for tests that care about boundaries. talk()
    // empties the list, while a bare run() adds to it.
    QList<QByteArray> chunks;

    // Feeds the bytes and lets the clock run for up to ms, following the session's deadlines.
    QByteArray talk(const QByteArray& bytes, int ms = 10000)
    {
        chunks.clear();
        // Nothing is fed for an empty array, which then only lets the time pass.
        if (!bytes.isEmpty())
            session.feed(bytes, now);
        return run(ms);
    }
    // Takes what is due, jumps to the session's next deadline and repeats, until no deadline is
    // left or the next one lies past the end. With a deadline every 300 ms, run(1000) stops at 0,
    // 300, 600 and 900 and nowhere between.
    QByteArray run(int ms)
    {
        const qint64 end = now + ms;
        QByteArray out;
        for (;;)
        {
            for (const QByteArray& c : session.takeDueChunks(now))
            {
                chunks.append(c);
                out += c;
            }
            const qint64 next = session.nextDeadlineMs();
            // A negative deadline means that the session is waiting for nothing.
            if (next < 0 || next > end)
                break;
            // A deadline that has already passed must not turn the clock back.
            now = qMax(now, next);
        }
        // The whole span passes even if the answer came early, so the next command starts after a
        // quiet line.
        now = end;
        return out;
    }
    // Sends one framed command, lets the default ten seconds pass and parses all that came back.
    AnswerFrame command(quint8 code, const QByteArray& data = QByteArray())
    {
        return parseAnswerFrame(talk(buildCommandFrame(code, data)));
    }
    AnswerFrame document(const QByteArray& tagList) { return command(0x53, tagList); }
    // Sends a real opening document, so it also adds an archive entry, a waiting message and a log
    // entry. A failed QCOMPARE returns from this helper only; the calling test is marked as failed
    // but runs on.
    void openShift()
    {
        QCOMPARE(document(makeTagDocument(2, makeTagItem(1021, toIbm866(QStringLiteral("Кассир"))))).result,
                 quint16(0));
    }
};

// The data of a parameter read: the number alone, low byte first, so 62 is 3E 00.
QByteArray readRequest(quint16 number)
{
    QByteArray data;
    appendU16(data, number);
    return data;
}

// Number, length, value. A read answers in the same layout and a settings block is a row of such
// entries, so this also builds expected answers and blocks.
QByteArray writeRequest(quint16 number, const QByteArray& value)
{
    QByteArray data;
    appendU16(data, number);
    // The length field has 16 bits, so a value may have at most 65535 bytes.
    appendU16(data, quint16(value.size()));
    return data + value;
}

QByteArray u16(quint16 v)
{
    QByteArray b;
    appendU16(b, v);
    return b;
}

} // namespace

// Each test that needs a register builds a fresh one, so the tests can run alone or in any order.
// A slot ending in _data supplies the rows for the slot of the same name without it.
class TestRegsimCore : public QObject
{
    Q_OBJECT

private slots:
    void crcAndFrames();
    void textLengths_data();
    void textLengths();
    void textAndNumbers();
    void tagListExamples();
    void identification();
    void parameterTen();
    void writesReachIdentificationAndClock();
    void parameterWritesReadBack();
    void parameterWritesReadBack_data();
    void refusesDamagedInput();
    void refusesDamagedInput_data();
    void settingsBlockWrittenWholeOrRefused();
    void settingsBlockWrittenWholeOrRefused_data();
    void technicalResetKeepsIdentityAndFn();
    void printsStoredLogo();
    void barCodesAsThePrinterDrawsThem_data();
    void barCodesAsThePrinterDrawsThem();
    void cutFrameIsDroppedAfterTheGap();
    void randomInputNeverBreaksTheRegister();
    void cashInAndSaleAreLoggedByteForByte();
    void receiptWithEmailGetsBuyerMessage();
    void receiptInPortions();
    void documentRules();
    void documentRules_data();
    void closingTheFn();
    void archiveReadBack();
    void ofdMessagesAndTickets();
    void fnCountersFollowTheArchive();
    void keepAliveWhileWorking();
    void pauseThenContinueOrAbort();
    void pauseThenContinueOrAbort_data();
    void faultsOnTheStream();
    void faultsOnTheStream_data();
    void faultPerParameter();
    void pacedLineHandsOverPiecesAtLinePace();
    void usbModeReportsStatus();
    void stateSurvivesJsonFile();
};

void TestRegsimCore::crcAndFrames()
{
    // 0x29B1 is the published check value of CRC-16 with polynomial 0x1021 and start value 0xFFFF;
    // an empty input gives back the start value.
    QCOMPARE(crc16(QByteArray("123456789")), quint16(0x29B1));
    QCOMPARE(crc16(QByteArray()), quint16(0xFFFF));
    // The length field counts the command, the data and the two CRC bytes but not itself or the
    // leading 02: 1 + 0 + 2 = 3 here and 1 + 2 + 2 = 5 in the next line.
    QCOMPARE(buildCommandFrame(0x45), hex("02 03 00 45 AD 8D"));
    QCOMPARE(buildCommandFrame(0x5C, hex("0A 00")), hex("02 05 00 5C 0A 00 3F F6"));

    const QByteArray answer = buildAnswerFrame(0x5C, 0x1234, 4, 0x80, hex("AA BB"));
    // The length is 10: command 1, status 2, result 2, printer status 1, data 2, CRC 2. The fields
    // follow in that order, low byte first.
    QCOMPARE(answer.left(9), hex("02 0A 00 5C 34 12 04 00 80"));
    const AnswerFrame frame = parseAnswerFrame(answer);
    QVERIFY(frame.complete && frame.crcOk);
    QCOMPARE(frame.result, quint16(4));
    QCOMPARE(frame.data, hex("AA BB"));
    // One missing byte is enough for a frame to count as incomplete, which is how a reader knows
    // to wait for more.
    QVERIFY(!parseAnswerFrame(answer.left(answer.size() - 1)).complete);
}

void TestRegsimCore::textAndNumbers()
{
    QCOMPARE(toIbm866(QStringLiteral("АБВ")), hex("80 81 82"));
    QCOMPARE(toIbm866(QStringLiteral("Кассир")), hex("8A A0 E1 E1 A8 E0"));
    // Trailing zeros are padding of fixed-size fields and do not become part of the text.
    QCOMPARE(fromIbm866(hex("31 32 33 00 00")), QStringLiteral("123"));
    // Zero still takes one byte; an empty value would not be a number.
    QCOMPARE(encodeVln(0), hex("00"));
    QCOMPARE(encodeVln(256), hex("00 01"));
    QCOMPARE(decodeVln(hex("39 30")), quint64(12345));
    // The first byte is the count of decimals and the number follows it low byte first: 1000 with
    // three decimals is 1.000.
    QCOMPARE(encodeFvln(1000, 3), hex("03 E8 03"));
    quint64 scaled = 0;
    // The value has two decimals and two are asked for, so 0x3039 comes out unchanged as 12345.
    QVERIFY(decodeFvln(hex("02 39 30"), 2, &scaled));
    QCOMPARE(scaled, quint64(12345));
    QVERIFY(decodeFvln(hex("05 7B"), 5, &scaled));
    QCOMPARE(scaled, quint64(123));
}

void TestRegsimCore::tagListExamples()
{
    TagDocument doc;
    QVERIFY(parseTagDocument(hex(kCashIn100), &doc));
    QCOMPARE(doc.type, quint16(93));
    // The items are counted at the top level.
    QCOMPARE(doc.items.size(), 2);
    QCOMPARE(fromIbm866(doc.items[0].value), QStringLiteral("Кассир"));
    QCOMPARE(decodeVln(findTag(doc.items, 915)->value), quint64(10000));

    // A nested correction basis adds 17 to the total length.
    const QByteArray basis = hex("96 04 0D 00 9A 04 04 00 01 02 03 04 9B 04 01 00 31");
    // The nested list takes 4 + 4 and 4 + 1 bytes, which is the 0D = 13 in the outer header.
    QCOMPARE(makeTagItem(1174, makeTagItemU32(1178, 0x04030201) + makeTagItem(1179, "1")), basis);
    QVERIFY(parseTagDocument(makeTagDocument(95, basis), &doc));

    QVERIFY(parseTagDocument(hex(kSaleBread), &doc));
    // The goods line stays one item here; its own six tags are inside its value.
    QCOMPARE(doc.items.size(), 5);
    QCOMPARE(doc.items[0].tag, quint16(1059));

    QVERIFY(!parseTagDocument(hex("5D 00"), &doc));                               // no header
    QVERIFY(!parseTagDocument(hex("5D 00 10 00 FD 03 06 00"), &doc));             // declared past the data
    QVERIFY(!parseTagDocument(hex("5D 00 05 00 FD 03 09 00 41"), &doc));          // item past the list
    // The outer lengths agree: 8 bytes hold item 1059 with its 4. Only the header inside it claims
    // 9 bytes that are not there, so the parser has to look into nested lists as well.
    QVERIFY(!parseTagDocument(hex("04 00 08 00 23 04 04 00 06 04 09 00"), &doc)); // inside 1059
}

void TestRegsimCore::identification()
{
    Conversation c;
    c.simulator.setFactoryNumber(QStringLiteral("00123456"));
    const QByteArray wire = c.talk(hex("02 03 00 45 AD 8D"));
    const AnswerFrame frame = parseAnswerFrame(wire);
    QVERIFY(frame.complete && frame.crcOk);
    // 95 is 1 + 2 for the start byte and length, 1 + 2 + 2 + 1 for command, status, result and
    // printer status, 84 for the data and 2 for the CRC.
    QCOMPARE(frame.frameSize, 95);
    QCOMPARE(frame.command, quint8(0x45));
    QCOMPARE(frame.result, quint16(0));
    QCOMPARE(frame.data.size(), 84);
    // The data has fixed places: 20 bytes for the factory number, two texts of 30 bytes each, then
    // a number at offset 80.
    QCOMPARE(fromIbm866(frame.data.mid(0, 20)), QStringLiteral("00123456"));
    // Checked on the raw bytes because fromIbm866() drops trailing zeros: eight digits are
    // followed by twelve zero bytes.
    QCOMPARE(frame.data.mid(8, 12), QByteArray(12, '\0'));
    QCOMPARE(fromIbm866(frame.data.mid(20, 30)), QStringLiteral("Тальвир-77Ф"));
    QVERIFY(!fromIbm866(frame.data.mid(50, 30)).isEmpty());
    QCOMPARE(readU16(frame.data, 80), quint16(19));
}

void TestRegsimCore::parameterTen()
{
    Conversation c;
    c.simulator.setFactoryNumber(QStringLiteral("00777001"));
    const AnswerFrame frame = parseAnswerFrame(c.talk(hex("02 05 00 5C 0A 00 3F F6")));
    QVERIFY(frame.crcOk);
    QCOMPARE(frame.result, quint16(0));
    // The answer repeats the number (0A 00) and gives the length (08 00) before the text.
    QCOMPARE(frame.data, hex("0A 00 08 00") + QByteArray("00777001"));
}

void TestRegsimCore::writesReachIdentificationAndClock()
{
    Conversation c;
    // Parameter 10 can be written on its own and must then show in the identification too, so both
    // read from one value. Inside a settings block the same write is refused.
    QCOMPARE(c.command(0x57, writeRequest(10, "00246810")).result, quint16(0));
    QCOMPARE(fromIbm866(c.command(0x45).data.left(20)), QStringLiteral("00246810"));
    QCOMPARE(c.command(0x5C, readRequest(10)).data.mid(4), QByteArray("00246810"));

    QByteArray time;
    appendU32(time, 1580551200);
    QCOMPARE(c.command(0x57, writeRequest(11, time)).result, quint16(0));
    const AnswerFrame clock = c.command(0x5C, readRequest(11));
    // Four bytes were written but eight come back, the time and a second number that is zero. The
    // clock therefore cannot be a row of the read-back test.
    QCOMPARE(readU16(clock.data, 2), quint16(8));
    const quint32 now = readU32(clock.data, 4);
    // The register's clock goes on between the write and the read, hence a window of a minute and
    // not an exact value.
    QVERIFY(now >= 1580551200u && now < 1580551200u + 60);
    QCOMPARE(readU32(clock.data, 8), quint32(0));
    // A clock value of the wrong size is refused and changes nothing.
    QCOMPARE(c.command(0x57, writeRequest(11, hex("01 02"))).result, quint16(17));
    QVERIFY(c.simulator.registerTime() >= 1580551200);
}

// One row for each kind of value: a number of two bytes, texts, a single byte and raw data.
void TestRegsimCore::parameterWritesReadBack_data()
{
    QTest::addColumn<quint16>("number");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("u16 port") << quint16(62) << u16(9000);
    QTest::newRow("text server") << quint16(61) << toIbm866(QStringLiteral("10.0.0.7"));
    QTest::newRow("text subject") << quint16(76) << toIbm866(QStringLiteral("Чек"));
    QTest::newRow("ffd version u8") << quint16(214) << hex("03");
    QTest::newRow("logo") << quint16(17) << hex("01 01 00 FF");
}

void TestRegsimCore::parameterWritesReadBack()
{
    QFETCH(quint16, number);
    QFETCH(QByteArray, value);
    Conversation c;
    QCOMPARE(c.command(0x57, writeRequest(number, value)).result, quint16(0));
    const AnswerFrame read = c.command(0x5C, readRequest(number));
    QCOMPARE(read.result, quint16(0));
    // A read returns exactly the entry that was written, so the write request serves as the
    // expected answer.
    QCOMPARE(read.data, writeRequest(number, value));
}

// Every refused row starts with a valid port entry. A register that applied entries one by one
// would leave 9100 behind and be caught. Result 20 stands for an entry that may not be in a block,
// 17 for a value or layout that is wrong.
void TestRegsimCore::settingsBlockWrittenWholeOrRefused_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<quint16>("result");
    const QByteArray port = writeRequest(62, u16(9100));
    const QByteArray subject = writeRequest(76, toIbm866(QStringLiteral("Чек")));
    QTest::newRow("two writable") << port + subject << quint16(0);
    QTest::newRow("empty block") << QByteArray() << quint16(0);
    QTest::newRow("read-only inside") << port + writeRequest(84, u16(9)) + subject << quint16(20);
    QTest::newRow("factory number inside") << port + writeRequest(10, toIbm866("00000001")) << quint16(20);
    QTest::newRow("block inside") << port + writeRequest(85, QByteArray()) << quint16(20);
    QTest::newRow("unknown inside") << port + writeRequest(999, u16(1)) << quint16(20);
    QTest::newRow("bad value inside") << port + writeRequest(63, hex("01 02 03")) << quint16(17);
    // Three bytes remain where an entry's header needs four; in the next row the header claims
    // five bytes and two follow.
    QTest::newRow("cut header") << port + hex("4C 00 03") << quint16(17);
    QTest::newRow("cut value") << port + hex("4C 00 05 00 41 42") << quint16(17);
}

void TestRegsimCore::settingsBlockWrittenWholeOrRefused()
{
    QFETCH(QByteArray, block);
    QFETCH(quint16, result);
    Conversation c;
    // The whole block is kept as it was, to compare after a refusal.
    const QByteArray before = c.simulator.parameter(85);
    QCOMPARE(c.command(0x57, writeRequest(85, block)).result, result);
    if (result != 0)
    {
        // Nothing of a refused block is applied, not even the entries before the bad one.
        QCOMPARE(c.simulator.parameter(85), before);
        // Checked against the default as well as through the block, so the test does not rest on
        // parameter 85 alone.
        QCOMPARE(c.simulator.parameter(62), defaultParameterValue(62));
        return;
    }
    if (!block.isEmpty())
    {
        QCOMPARE(c.simulator.parameter(62), u16(9100));
        QCOMPARE(c.simulator.parameter(76), toIbm866(QStringLiteral("Чек")));
    }
    // The block read back holds every writable stored parameter and nothing else.
    const QByteArray read = c.command(0x5C, readRequest(85)).data.mid(4);
    QList<quint16> numbers;
    // Each step passes a four-byte header and the value: a port entry moves the offset by 4 + 2 =
    // 6. The condition keeps the loop from reading a header past the end.
    for (int offset = 0; offset + 4 <= read.size(); offset += 4 + readU16(read, offset + 2))
    {
        const quint16 number = readU16(read, offset);
        numbers << number;
        QCOMPARE(read.mid(offset + 4, readU16(read, offset + 2)), c.simulator.parameter(number));
    }
    // Without these the checks on each entry would also pass for an empty block.
    QVERIFY(numbers.contains(62) && numbers.contains(17) && numbers.contains(217));
    for (quint16 number : numbers)
        QVERIFY2(isSettingsParameter(number), qPrintable(QString::number(number)));
    // The factory number and the register's own records are left out, so a block read from one
    // register can be written to another without being refused for them.
    QVERIFY(!numbers.contains(10) && !numbers.contains(84) && !numbers.contains(200) &&
            !numbers.contains(1157));
}

void TestRegsimCore::technicalResetKeepsIdentityAndFn()
{
    Conversation c;
    c.simulator.setFactoryNumber(QStringLiteral("00271828"));
    // Two settings are moved off their defaults first; otherwise the reset would have nothing
    // visible to undo.
    QCOMPARE(c.command(0x57, writeRequest(62, u16(9100))).result, quint16(0));
    QCOMPARE(c.command(0x57, writeRequest(208, toIbm866(QStringLiteral("г. Тверь")))).result, quint16(0));
    c.openShift();
    // Taken after the shift is open, so the records hold more than a fresh register's values and a
    // full wipe would show.
    const QByteArray status = c.simulator.parameter(200);
    const QByteArray fiscalization = c.simulator.parameter(201);
    const QByteArray shift = c.simulator.parameter(206);

    // Command 0x65 with 4 is the reset; the last line of the test shows that 5 is refused with 20.
    QCOMPARE(c.command(0x65, u16(4)).result, quint16(0));
    QCOMPARE(c.simulator.parameter(62), defaultParameterValue(62));
    QCOMPARE(c.simulator.parameter(208), defaultParameterValue(208));
    QCOMPARE(c.simulator.parameter(10), toIbm866(QStringLiteral("00271828")));
    QCOMPARE(c.simulator.parameter(200), status);
    QCOMPARE(c.simulator.parameter(201), fiscalization);
    QCOMPARE(c.simulator.parameter(206), shift);
    // Number 2 is the shift opening, as a fresh register already holds its registration as number
    // 1.
    QVERIFY(!c.simulator.archiveDocumentBytes(2).isEmpty());
    QCOMPARE(c.command(0x65, u16(5)).result, quint16(20));
}

// The results sort the damage: 14 for a broken frame, 15 for an unknown command, 16 for data that
// is cut or missing, 17 for a value of the wrong size and 20 for something well formed that the
// register does not have or allow.
void TestRegsimCore::refusesDamagedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint8>("command");
    QTest::addColumn<quint16>("result");
    // The command can still be read when the CRC is wrong, so the answer names 0x45.
    QTest::newRow("bad crc") << hex("02 03 00 45 AD 8E") << quint8(0x45) << quint16(14);
    // A length of 1 has no room for a command and a CRC, so the answer names command 0 even though
    // a 45 follows.
    QTest::newRow("length too small for a command") << hex("02 01 00 45") << quint8(0) << quint16(14);
    QTest::newRow("zero length") << hex("02 00 00") << quint8(0) << quint16(14);
    QTest::newRow("unknown command") << buildCommandFrame(0x99) << quint8(0x99) << quint16(15);
    QTest::newRow("parameter read without number")
        << buildCommandFrame(0x5C, hex("0A")) << quint8(0x5C) << quint16(16);
    QTest::newRow("unknown parameter")
        << buildCommandFrame(0x5C, hex("E7 03")) << quint8(0x5C) << quint16(20);
    // The header claims five bytes and one follows, so the request itself is cut (16). In the next
    // row all three bytes are there but do not fit a two-byte parameter (17).
    QTest::newRow("write value past data")
        << buildCommandFrame(0x57, hex("3E 00 05 00 01")) << quint8(0x57) << quint16(16);
    QTest::newRow("write u16 with 3 bytes")
        << buildCommandFrame(0x57, hex("3E 00 03 00 01 02 03")) << quint8(0x57) << quint16(17);
    QTest::newRow("write read-only record")
        << buildCommandFrame(0x57, writeRequest(200, QByteArray(29, 0))) << quint8(0x57) << quint16(20);
    QTest::newRow("short tag list") << buildCommandFrame(0x53, hex("5D 00")) << quint8(0x53) << quint16(16);
    QTest::newRow("tag list past data")
        << buildCommandFrame(0x53, hex("5D 00 10 00 FD 03 06 00")) << quint8(0x53) << quint16(16);
    // 63 00 is type 99 with an empty item list, so nothing but the type can be the reason for the
    // refusal.
    QTest::newRow("unknown document type")
        << buildCommandFrame(0x53, hex("63 00 00 00")) << quint8(0x53) << quint16(20);
    QTest::newRow("bar code past data")
        << buildCommandFrame(0xA0, hex("00 00 0D 00 31 32")) << quint8(0xA0) << quint16(16);
    QTest::newRow("ticket type 7") << buildCommandFrame(0xA2, hex("07 00 00 00")) << quint8(0xA2)
                                   << quint16(20);
    QTest::newRow("bar code type alone")
        << buildCommandFrame(0xA0, hex("00 00")) << quint8(0xA0) << quint16(16);
}

void TestRegsimCore::refusesDamagedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint8, command);
    QFETCH(quint16, result);
    Conversation c;
    const AnswerFrame frame = parseAnswerFrame(c.talk(bytes));
    // A refusal is a complete, correct frame too.
    QVERIFY(frame.complete && frame.crcOk);
    QCOMPARE(frame.command, command);
    QCOMPARE(frame.result, result);
    // The register still answers the next good command.
    QCOMPARE(c.command(0x45).result, quint16(0));
}

// The stored logo is printed on its type alone, without a length.
void TestRegsimCore::printsStoredLogo()
{
    Conversation c;
    // 05 00 is the type and nothing follows it. Type 0 sent alone in the same way is refused with
    // 16, as a bar code needs its length and text.
    const AnswerFrame frame = parseAnswerFrame(c.talk(buildCommandFrame(0xA0, hex("05 00"))));
    QVERIFY(frame.complete && frame.crcOk);
    QCOMPARE(frame.command, quint8(0xA0));
    QCOMPARE(frame.result, quint16(0));
}

void TestRegsimCore::barCodesAsThePrinterDrawsThem_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint16>("result");
    QTest::newRow("EAN-13, 12 digits") << quint16(0) << QByteArray("460123456789") << quint16(0);
    // The thirteenth digit is the right check digit for the twelve before it: 24 + 3 * 31 = 117,
    // and 3 more make 120.
    QTest::newRow("EAN-13, 13 digits") << quint16(0) << QByteArray("4601234567893") << quint16(0);
    QTest::newRow("EAN-13, 11 digits") << quint16(0) << QByteArray("46012345678") << quint16(17);
    QTest::newRow("EAN-13, a letter") << quint16(0) << QByteArray("46012345678A") << quint16(17);
    QTest::newRow("EAN-8, 7 digits") << quint16(1) << QByteArray("4601234") << quint16(0);
    QTest::newRow("EAN-8, 9 digits") << quint16(1) << QByteArray("460123456") << quint16(17);
    QTest::newRow("UPC-A, 12 digits") << quint16(2) << QByteArray("036000291452") << quint16(0);
    QTest::newRow("UPC-A, 10 digits") << quint16(2) << QByteArray("0360002914") << quint16(17);
    // Covers both ends of the letters and digits and every special sign of the basic Code 39 set.
    QTest::newRow("Code 39, its set") << quint16(3) << QByteArray("AZ09 -.$/+%") << quint16(0);
    QTest::newRow("Code 39, a comma") << quint16(3) << QByteArray("A,B") << quint16(17);
    // The asterisk marks the start and end of a Code 39 symbol, so it cannot be part of the text.
    QTest::newRow("Code 39, its start sign") << quint16(3) << QByteArray("*A*") << quint16(17);
    QTest::newRow("Code 39, empty") << quint16(3) << QByteArray() << quint16(17);
    // The comma and asterisk refused for Code 39 are accepted here, so the check depends on the
    // type.
    QTest::newRow("QR, anything") << quint16(4) << QByteArray("a,b*") << quint16(0);
}

void TestRegsimCore::barCodesAsThePrinterDrawsThem()
{
    QFETCH(quint16, type);
    QFETCH(QByteArray, text);
    QFETCH(quint16, result);
    Conversation c;
    QCOMPARE(c.command(0xA0, u16(type) + u16(quint16(text.size())) + text).result, result);
}

void TestRegsimCore::cutFrameIsDroppedAfterTheGap()
{
    Conversation c;
    // The gap is the longest silence allowed inside a frame before its beginning is thrown away.
    c.simulator.setFrameGapMs(500);
    // The frame promises five bytes after its length field and only one has come. At 400 ms the
    // register still waits for the rest.
    QCOMPARE(c.talk(hex("02 05 00 5C"), 400), QByteArray());
    QCOMPARE(c.run(200), QByteArray()); // dropped, nothing answered
    // The 600 ms that have passed exceed the gap. Had the cut frame been kept, the first bytes of
    // this command would have been taken for its missing end.
    QCOMPARE(c.command(0x45).result, quint16(0));
    // The log holds the identification alone: a cut frame does not count as a command.
    QCOMPARE(c.simulator.commandLog().size(), 1);
}

// Feeds 3000 rounds of mostly meaningless input and asks only that the register survives and
// answers properly afterwards; the single answers are not checked.
void TestRegsimCore::randomInputNeverBreaksTheRegister()
{
    Conversation c;
    c.openShift();
    // A fixed seed gives the same input on every run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    const quint8 commands[] = {0x45, 0x5C, 0x57, 0x53, 0xA0, 0xA1, 0xA2, 0x65, 0x38, 0x52, 0x60, 0x30};
    for (int round = 0; round < 3000; ++round)
    {
        QByteArray data(int(random.bounded(40)), '\0');
        for (char& b : data)
            b = char(random.bounded(256));
        // Every third round with at least four bytes gets a valid list header. Purely random bytes
        // would rarely pass the length check and the document code behind it would hardly be
        // reached.
        if (round % 3 == 0 && data.size() >= 4)
        {
            // A plausible document type and length, the items left to chance.
            const quint16 types[] = {0, 2, 4, 8, 20, 23, 82, 87, 89, 93, 94, 95};
            // One byte is enough because every type in the table is below 256, and the sizes stay
            // below 40.
            data[0] = char(types[random.bounded(12)]);
            data[1] = 0;
            data[2] = char(data.size() - 4);
            data[3] = 0;
        }
        const quint8 command = commands[random.bounded(12)];
        // Every fifth round sends its bytes without a frame, so the search for a frame start meets
        // noise and cut frames as well.
        QByteArray bytes = round % 5 == 0 ? data : buildCommandFrame(command, data);
        // Only one millisecond passes for each round, so unfinished input and work run on into the
        // next rounds.
        c.talk(bytes, 1);
    }
    // Whatever came before, after a quiet moment the register answers as it should.
    c.run(2000);
    c.simulator.clearFaults();
    const AnswerFrame frame = c.command(0x45);
    QVERIFY(frame.crcOk);
    QCOMPARE(frame.command, quint8(0x45));
}

void TestRegsimCore::cashInAndSaleAreLoggedByteForByte()
{
    Conversation c;
    c.openShift();
    // The shift opening is logged as well and would otherwise be the first entry.
    c.simulator.clearDocumentLog();
    QCOMPARE(c.document(hex(kCashIn100)).result, quint16(0));
    QCOMPARE(c.document(hex(kSaleBread)).result, quint16(0));
    const auto log = c.simulator.documentLog();
    QCOMPARE(log.size(), 2);
    // The log keeps the bytes as they arrived, not a list built again from the parsed items.
    QCOMPARE(log[0].data, hex(kCashIn100));
    QCOMPARE(log[0].documentType, quint16(93));
    QCOMPARE(log[1].data, hex(kSaleBread));
    const RegisterState s = c.simulator.state();
    QCOMPARE(s.depositSum, qint64(10000));
    QCOMPARE(s.depositCount, quint32(1));
    // 10000 put in and 5000 taken for the bread; the sale adds to the drawer but not to the
    // deposit sum or count.
    QCOMPARE(s.drawerCash, qint64(15000));
    QCOMPARE(s.receiptNumber, quint16(1));
    // Parameter 305 gives the same drawer sum to a program that asks over the line.
    QCOMPARE(decodeVln(c.simulator.parameter(305)), quint64(15000));
}

void TestRegsimCore::receiptWithEmailGetsBuyerMessage()
{
    Conversation c;
    c.openShift();
    // mid(4) removes the type and length; makeTagDocument() then writes a new length that includes
    // the address.
    const QByteArray sale = hex(kSaleBread).mid(4) + makeTagItem(1008, "buyer@example.ru");
    const AnswerFrame frame = c.document(makeTagDocument(4, sale));
    QCOMPARE(frame.result, quint16(0));
    QList<TagItem> items;
    // The answer's data is a bare list of items without a document header, hence parseTagItems().
    QVERIFY(parseTagItems(frame.data, &items));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].tag, quint16(903));
    QList<TagItem> inner;
    QVERIFY(parseTagItems(items[0].value, &inner));
    QCOMPARE(findTag(inner, 1008)->value, QByteArray("buyer@example.ru"));
    // The message text shows the 5000 kopecks of the sale as 50.00.
    QVERIFY(fromIbm866(findTag(inner, 904)->value).contains(QStringLiteral("50.00")));

    // A phone number is the register's business: no message.
    const QByteArray phoneSale = hex(kSaleBread).mid(4) + makeTagItem(1008, "+79990001122");
    QVERIFY(c.document(makeTagDocument(4, phoneSale)).data.isEmpty());
}

void TestRegsimCore::receiptInPortions()
{
    Conversation c;
    c.openShift();
    const QByteArray sale = hex(kSaleBread).mid(4);
    // 40 is the four-byte header of 1059 and its 36 bytes. The cut has to fall between two items
    // or neither portion would parse.
    const QByteArray goods = sale.left(40); // the 1059 item only
    QCOMPARE(c.document(makeTagDocument(4, goods)).result, quint16(0));
    // The second byte of parameter 200 names the kind of document that is open.
    QCOMPARE(quint8(c.simulator.parameter(200)[1]), quint8(4)); // a receipt is open
    // A correction cannot start while the receipt is open.
    QCOMPARE(c.document(makeTagDocument(95, goods)).result, quint16(6));
    // The rest of the list brings the payment, and with it the receipt closes; a portion with
    // goods alone had left it open.
    QCOMPARE(c.document(makeTagDocument(4, sale.mid(40))).result, quint16(0));
    const RegisterState s = c.simulator.state();
    // Closing clears both the open kind and the collected items, or the next receipt would start
    // with this one's goods.
    QCOMPARE(s.openDocument, quint8(0));
    QVERIFY(s.pendingItems.isEmpty());
    const QByteArray stored = c.simulator.archiveDocumentBytes(s.documentCounter);
    TagDocument doc;
    QVERIFY(parseTagDocument(stored, &doc));
    // A receipt is sent as type 4 but archived as kind 3.
    QCOMPARE(doc.type, quint16(3));
    // Tag 1020 was not sent: the register worked out the total from the collected goods. The same
    // holds for the line sum in 1043, one piece at 5000.
    QCOMPARE(decodeVln(findTag(doc.items, 1020)->value), quint64(5000));
    QList<TagItem> line;
    QVERIFY(parseTagItems(findTag(doc.items, 1059)->value, &line));
    QCOMPARE(decodeVln(findTag(line, 1043)->value), quint64(5000));

    // Cancelling drops an open portion.
    QCOMPARE(c.document(makeTagDocument(4, goods)).result, quint16(0));
    // Type 0 with an empty list cancels the open receipt.
    QCOMPARE(c.document(hex("00 00 00 00")).result, quint16(0));
    QCOMPARE(c.simulator.state().openDocument, quint8(0));
}

// Each row sets the phase and the shift directly and sends one document to a fresh register. Phase
// 3 is the one in which documents are normally taken; the rows with 1, 7 and 15 show what the
// others refuse.
void TestRegsimCore::documentRules_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<QByteArray>("tagList");
    QTest::addColumn<quint16>("result");
    const QByteArray open = makeTagDocument(2, makeTagItem(1021, "A"));
    const QByteArray close = makeTagDocument(8, makeTagItem(1021, "A"));
    QTest::newRow("open shift") << 3 << false << open << quint16(0);
    QTest::newRow("open shift twice") << 3 << true << open << quint16(30);
    QTest::newRow("close closed shift") << 3 << false << close << quint16(31);
    QTest::newRow("close shift") << 3 << true << close << quint16(0);
    QTest::newRow("sale in closed shift") << 3 << false << hex(kSaleBread) << quint16(31);
    QTest::newRow("open shift before registration") << 1 << false << open << quint16(11);
    QTest::newRow("sale after fiscal mode closed") << 7 << true << hex(kSaleBread) << quint16(29);
    QTest::newRow("open shift while reading archive") << 15 << false << open << quint16(258);
    // 10 27 asks for 10000 while the drawer of a fresh register is empty.
    QTest::newRow("cash out more than held")
        << 3 << true << makeTagDocument(94, makeTagItem(1021, "A") + makeTagItem(915, hex("10 27")))
        << quint16(85);
    QTest::newRow("cash in without sum")
        << 3 << true << makeTagDocument(93, makeTagItem(1021, "A")) << quint16(16);
    // The sale's items take 66 bytes; the first 60 leave out the six of the payment, tag 1031. A
    // payment of 10 in its place is too little for goods of 5000.
    QTest::newRow("underpaid sale") << 3 << true
                                    << makeTagDocument(4, hex(kSaleBread).mid(4, 60) +
                                                              makeTagItem(1031, hex("0A")))
                                    << quint16(113);
    // The request is valid as a frame: 60000 + 3 * 4 = 60012 bytes of data, with 3 more still
    // below the 65535 of the length field. So the refusal comes from the receipt rules and not
    // from the frame reader.
    QTest::newRow("receipt too large for a frame")
        << 3 << true << makeTagDocument(4, makeTagItem(1059, makeTagItem(1030, QByteArray(60000, 'A'))))
        << quint16(272);
    // A paying or bank agent's closing part names the agent's phones; its portions need not.
    const QByteArray sale = hex(kSaleBread).mid(4);
    const QByteArray phone = makeTagItem(1073, "+79161112233");
    QTest::newRow("paying agent without phones") << 3 << true << makeTagDocument(84, sale) << quint16(269);
    QTest::newRow("bank agent without phones") << 3 << true << makeTagDocument(85, sale) << quint16(269);
    QTest::newRow("paying agent") << 3 << true << makeTagDocument(84, phone + sale) << quint16(0);
    // Goods without a payment leave the receipt open, so the phones are not yet asked for.
    QTest::newRow("paying agent's portion")
        << 3 << true << makeTagDocument(84, makeTagItem(1059, makeTagItem(1030, "A"))) << quint16(0);
    QTest::newRow("other agent without phones") << 3 << true << makeTagDocument(4, sale) << quint16(0);
    QTest::newRow("shift report") << 3 << false << hex("5C 00 00 00") << quint16(0);
    // A fresh archive holds only number 1, the registration, which the next row prints.
    QTest::newRow("read archive number 99")
        << 3 << false << makeTagDocument(87, makeTagItemU32(1040, 99)) << quint16(264);
    QTest::newRow("print archive number 1")
        << 3 << false << makeTagDocument(82, makeTagItemU32(1040, 1)) << quint16(0);
    QTest::newRow("registration report 255")
        << 3 << false << makeTagDocument(83, makeTagItemU8(907, 255)) << quint16(264);
    // An open shift has its own result, 30; a phase in which closing is not possible gives 258.
    const QByteArray closeFn = makeTagDocument(16, QByteArray());
    QTest::newRow("close ФН with a shift open") << 3 << true << closeFn << quint16(30);
    QTest::newRow("close ФН before registration") << 1 << false << closeFn << quint16(258);
    QTest::newRow("close ФН closed before") << 7 << false << closeFn << quint16(258);
    QTest::newRow("close ФН while reading archive") << 15 << false << closeFn << quint16(258);
}

// The register works on the closing (0x06), then archives its report and leaves fiscal mode.
void TestRegsimCore::closingTheFn()
{
    Conversation c;
    // Sets the spacing of the 0x06 bytes sent while the register works, so that they can be
    // counted.
    c.simulator.setKeepAliveIntervalMs(500);
    const QByteArray person = makeTagItem(1021, toIbm866(QStringLiteral("Иванов")));
    const QByteArray out = c.talk(buildCommandFrame(0x53, makeTagDocument(16, person)));
    QCOMPARE(c.chunks.first(), QByteArray(1, char(0x06)));
    // The first byte comes at once and none at the end of the work, so the count is the plain
    // quotient: 2000 ms of work would give 4, at 0, 500, 1000 and 1500.
    QCOMPARE(out.count(char(0x06)), RegisterSimulator::ClosingWorkMs / 500);
    QCOMPARE(parseAnswerFrame(out).result, quint16(0));

    const RegisterState state = c.simulator.state();
    // Phase 7 is what makes the two requests at the end fail.
    QCOMPARE(state.phase, quint8(7));
    const ArchiveDocument report = state.archive.last();
    QCOMPARE(report.ffdType, quint16(6));
    QList<TagItem> items;
    QVERIFY(parseTagItems(report.tags, &items));
    // The request carried only the person; the two numbers in the report come from the register's
    // own state.
    QCOMPARE(findTag(items, 1018)->value, toIbm866(state.inn));
    QCOMPARE(findTag(items, 1037)->value, toIbm866(state.rn));
    QCOMPARE(findTag(items, 1021)->value, toIbm866(QStringLiteral("Иванов")));
    // The closing report also has to reach the operator, so it waits at the end of the queue.
    QCOMPARE(state.ofdQueue.last().number, report.number);

    // Closed once: the next closing is refused, and fiscal documents too.
    QCOMPARE(c.document(makeTagDocument(16, QByteArray())).result, quint16(258));
    QCOMPARE(c.document(makeTagDocument(2, person)).result, quint16(29));
}

void TestRegsimCore::documentRules()
{
    QFETCH(int, phase);
    QFETCH(bool, shiftOpen);
    QFETCH(QByteArray, tagList);
    QFETCH(quint16, result);
    Conversation c;
    // Sets the state without sending documents, so neither the archive nor the log gains anything
    // before the request under test.
    c.simulator.modifyState(
        [&](RegisterState& s)
        {
            s.phase = quint8(phase);
            s.shiftOpen = shiftOpen;
        });
    QCOMPARE(c.document(tagList).result, result);
    // The log keeps refused documents too, which lets a test see what a program tried to send.
    QCOMPARE(c.simulator.documentLog().last().data, tagList);
}

void TestRegsimCore::archiveReadBack()
{
    Conversation c;
    c.openShift();
    // The counter is the number of the newest document, here the shift opening.
    const quint32 number = c.simulator.state().documentCounter;
    const AnswerFrame frame = c.document(makeTagDocument(87, makeTagItemU32(1040, number)));
    QCOMPARE(frame.result, quint16(0));
    TagDocument doc;
    QVERIFY(parseTagDocument(frame.data, &doc));
    QCOMPARE(doc.type, quint16(2));
    QCOMPARE(readU32(findTag(doc.items, 1040)->value, 0), number);
    QCOMPARE(readU32(findTag(doc.items, 1038)->value, 0), quint32(1));
    QVERIFY(findTag(doc.items, 1077));
    QVERIFY(findTag(doc.items, 1012));
    // No ticket has come for this document, so it has no confirmation yet.
    QVERIFY(!findTag(doc.items, 7));

    // The registration report that a fresh register holds.
    QVERIFY(parseTagDocument(c.simulator.archiveDocumentBytes(1), &doc));
    // This entry exists before any command, which is why the first document a test makes has
    // number 2.
    QCOMPARE(doc.type, quint16(1));
    QVERIFY(findTag(doc.items, 1018));
}

void TestRegsimCore::ofdMessagesAndTickets()
{
    Conversation c;
    AnswerFrame frame = c.command(0xA1);
    // With nothing waiting the answer is still a success, with the ten-byte message header filled
    // with zeros.
    QCOMPARE(frame.data, QByteArray(10, '\0'));
    c.openShift();
    const quint32 number = c.simulator.state().documentCounter;
    // The first two bytes of parameter 205 count the waiting messages. It is 1 and not 2, as the
    // registration of a fresh register is not queued.
    QCOMPARE(readU16(c.simulator.parameter(205), 0), quint16(1));
    frame = c.command(0xA1);
    QCOMPARE(frame.result, quint16(0));
    QCOMPARE(readU32(frame.data, 0), number);
    QCOMPARE(readU16(frame.data, 8), quint16(1));
    // More than the ten header bytes means that the message itself follows.
    QVERIFY(frame.data.size() > 10);

    // A ФН that takes nothing from the ticket: answered as written, the message stays first.
    c.simulator.setTicketsKeepMessages(1);
    QCOMPARE(c.command(0xA2, hex("00 00 03 00 AA BB CC")).result, quint16(0));
    QCOMPARE(readU16(c.simulator.parameter(205), 0), quint16(1));
    QCOMPARE(readU32(c.command(0xA1).data, 0), number);
    TagDocument doc;
    QVERIFY(parseTagDocument(c.simulator.archiveDocumentBytes(number), &doc));
    QVERIFY(!findTag(doc.items, 7));
    QCOMPARE(c.simulator.ticketsKeepMessages(), 0);

    // The same ticket bytes now take the message off the queue and add the confirmation to the
    // archived document.
    QCOMPARE(c.command(0xA2, hex("00 00 03 00 AA BB CC")).result, quint16(0));
    QCOMPARE(readU16(c.simulator.parameter(205), 0), quint16(0));
    // A ticket with no message waiting is refused with 264.
    QCOMPARE(c.command(0xA2, hex("00 00 03 00 AA BB CC")).result, quint16(264));
    QVERIFY(parseTagDocument(c.simulator.archiveDocumentBytes(number), &doc));
    QList<TagItem> confirmation;
    QVERIFY(parseTagItems(findTag(doc.items, 7)->value, &confirmation));
    QCOMPARE(findTag(confirmation, 1078)->value.size(), 16);

    // Autonomous mode: nothing waits for the operator.
    c.simulator.modifyState([](RegisterState& s) { s.workModes |= 0x02; });
    QCOMPARE(c.document(makeTagDocument(8, makeTagItem(1021, "A"))).result, quint16(0));
    QCOMPARE(c.command(0xA1).data, QByteArray(10, '\0'));
    // Texts for the printer and the display need no message.
    QCOMPARE(c.command(0xA2, hex("01 00 02 00 41 42")).result, quint16(0));
}

namespace
{
// The value of a tag inside a nested list, or an empty array.
QByteArray nested(const QByteArray& list, std::initializer_list<quint16> path)
{
    // Goes down one level for each tag: {1129, 1135} finds 1129 in the list, opens its value as a
    // list and finds 1135 there.
    QByteArray value = list;
    for (quint16 tag : path)
    {
        QList<TagItem> items;
        // A list that does not parse and a tag that is missing end the same way, with an empty
        // array.
        if (!parseTagItems(value, &items) || !findTag(items, tag))
            return QByteArray();
        value = findTag(items, tag)->value;
    }
    return value;
}
} // namespace

void TestRegsimCore::fnCountersFollowTheArchive()
{
    Conversation c;
    c.openShift();
    QCOMPARE(c.document(hex(kSaleBread)).result, quint16(0));
    // A short correction of 10.00 in cash.
    const QByteArray correction = makeTagItem(1021, "A") + makeTagItemU8(1173, 0) + makeTagItemU8(1054, 1) +
                                  makeTagItem(1031, encodeVln(1000));
    QCOMPARE(c.document(makeTagDocument(20, correction)).result, quint16(0));

    // In the first shift the counters of the shift and those of the whole ФН must agree, so one
    // loop checks both.
    for (quint16 number : {1157, 1194})
    {
        const QByteArray set = c.simulator.parameter(number);
        QCOMPARE(readU16(nested(set, {1038}), 0), quint16(1));
        // The sale and the correction are counted; the shift opening is not.
        QCOMPARE(readU32(nested(set, {1134}), 0), quint32(2));
        QCOMPARE(readU32(nested(set, {1129, 1135}), 0), quint32(1));
        QCOMPARE(decodeVln(nested(set, {1129, 1201})), quint64(5000));
        QCOMPARE(decodeVln(nested(set, {1129, 1136})), quint64(5000));
        // 10 % inside 50.00 is 4.545..., half up to the kopeck.
        QCOMPARE(decodeVln(nested(set, {1129, 1140})), quint64(455));
        QCOMPARE(decodeVln(nested(set, {1129, 1139})), quint64(0));
        // The sale had sign 1 and went into 1129, so the group beside it stays at zero.
        QCOMPARE(readU32(nested(set, {1130, 1135}), 0), quint32(0));
        // Corrections have a group of their own, 1133. The 1000 of the correction is therefore
        // missing from the 5000 checked above under 1129.
        QCOMPARE(readU32(nested(set, {1133, 1144}), 0), quint32(1));
        QCOMPARE(readU32(nested(set, {1133, 1145, 1135}), 0), quint32(1));
        QCOMPARE(decodeVln(nested(set, {1133, 1145, 1201})), quint64(1000));
    }
    // Parameter 1158 covers only what is still waiting in the queue, unlike the other two sets.
    QCOMPARE(readU32(nested(c.simulator.parameter(1158), {1144}), 0), quint32(1));
    QCOMPARE(decodeVln(nested(c.simulator.parameter(1158), {1145, 1201})), quint64(1000));

    // Once the ОФД has every document, nothing is unsent.
    while (readU16(c.simulator.parameter(205), 0) != 0)
        QCOMPARE(c.command(0xA2, hex("00 00 03 00 AA BB CC")).result, quint16(0));
    // Each ticket above took one message, so these counters fall back to zero although the archive
    // keeps its documents.
    QCOMPARE(readU32(nested(c.simulator.parameter(1158), {1144}), 0), quint32(0));
    QCOMPARE(readU32(nested(c.simulator.parameter(1158), {1145, 1135}), 0), quint32(0));

    // A new shift starts its own counters; the ФН's go on.
    QCOMPARE(c.document(makeTagDocument(8, makeTagItem(1021, "A"))).result, quint16(0));
    c.openShift();
    const QByteArray shift = c.simulator.parameter(1194);
    QCOMPARE(readU16(nested(shift, {1038}), 0), quint16(2));
    // Neither the closing of the old shift nor the opening of the new one counts here, so the new
    // set starts at zero.
    QCOMPARE(readU32(nested(shift, {1134}), 0), quint32(0));
    QCOMPARE(readU32(nested(shift, {1129, 1135}), 0), quint32(0));
    const QByteArray total = c.simulator.parameter(1157);
    QCOMPARE(readU16(nested(total, {1038}), 0), quint16(2));
    // Still the sale and the correction: the total passes to shift 2 without being reset.
    QCOMPARE(readU32(nested(total, {1134}), 0), quint32(2));
}

void TestRegsimCore::keepAliveWhileWorking()
{
    Conversation c;
    c.simulator.setKeepAliveIntervalMs(300);
    // The work time is set for this one command code; one second at an interval of 300 ms leaves
    // room for four signs of life.
    c.simulator.setWorkTimeMs(0x53, 1000);
    c.talk(buildCommandFrame(0x53, hex("5C 00 00 00")));
    // Guards the indexed checks below, which need four single bytes and a last chunk with the
    // answer.
    QVERIFY(c.chunks.size() >= 5);
    // 0x06 at 0, 300, 600 and 900 ms, then the answer.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(c.chunks[i], QByteArray(1, char(0x06)));
    QCOMPARE(parseAnswerFrame(c.chunks.last()).result, quint16(0));
}

// Continue (0x04) carries the command out, so the shift number goes from 0 to 1. Abort (0x01)
// gives result 10 and leaves it at 0.
void TestRegsimCore::pauseThenContinueOrAbort_data()
{
    QTest::addColumn<quint8>("confirmation");
    QTest::addColumn<quint16>("result");
    QTest::addColumn<int>("shifts");
    QTest::newRow("continue") << quint8(0x04) << quint16(0) << 1;
    QTest::newRow("abort") << quint8(0x01) << quint16(10) << 0;
}

void TestRegsimCore::pauseThenContinueOrAbort()
{
    QFETCH(quint8, confirmation);
    QFETCH(quint16, result);
    QFETCH(int, shifts);
    Conversation c;
    FaultSpec pause;
    pause.command = 0x53;
    pause.pause = true;
    pause.pauseStatus = 0x21;
    c.simulator.armFault(pause);
    // The pause sends 05 and the status byte in place of an answer; the command itself has not
    // been carried out yet.
    QCOMPARE(c.talk(buildCommandFrame(0x53, makeTagDocument(2, makeTagItem(1021, "A")))), hex("05 21"));
    // Nothing more while the register waits, however long.
    QCOMPARE(c.run(60000), QByteArray());
    // Other bytes do not end the pause.
    QCOMPARE(c.talk(hex("05 06")), QByteArray());
    const AnswerFrame frame = parseAnswerFrame(c.talk(QByteArray(1, char(confirmation))));
    QVERIFY(frame.complete);
    QCOMPARE(frame.result, result);
    // The shift number shows whether the held command took effect, which the result alone would
    // not prove.
    QCOMPARE(int(c.simulator.state().shiftNumber), shifts);
}

// Each row compares the entire output with expected bytes, so extra or missing bytes fail too. The
// request is a document whose normal answer has no data.
void TestRegsimCore::faultsOnTheStream_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QByteArray>("expected"); // empty: checked below by name
    const QByteArray identity = buildCommandFrame(0x45);
    // The details become the data of the answer, after the forced result.
    QTest::newRow("result with details")
        << QJsonObject{{"command", 0x53}, {"result", 269}, {"resultData", "01 00 05"}}
        << buildAnswerFrame(0x53, 0, 269, 0, hex("01 00 05"));
    QTest::newRow("ticket refused") << QJsonObject{{"command", 0x53},
                                                   {"result", 288},
                                                   {"resultData", "01 00 05"}}
                                    << buildAnswerFrame(0x53, 0, 288, 0, hex("01 00 05"));
    QTest::newRow("silence") << QJsonObject{{"command", 0x53}, {"silent", true}} << QByteArray();
    QTest::newRow("garbage first") << QJsonObject{{"command", 0x53}, {"garbage", "FF 00 13"}}
                                   << hex("FF 00 13") + buildAnswerFrame(0x53, 0, 0, 0);
    QTest::newRow("echo first") << QJsonObject{{"command", 0x53}, {"echo", true}}
                                << buildCommandFrame(0x53, hex("5C 00 00 00")) +
                                       buildAnswerFrame(0x53, 0, 0, 0);
    QByteArray damaged = buildAnswerFrame(0x53, 0, 0, 0);
    // XOR with a value other than zero always changes the byte. Only the CRC is hit, so the frame
    // keeps its length and fails on the checksum alone.
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x5A);
    QTest::newRow("bad crc") << QJsonObject{{"command", 0x53}, {"badCrc", true}} << damaged;
    Q_UNUSED(identity);
}

void TestRegsimCore::faultsOnTheStream()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QByteArray, expected);
    Conversation c;
    FaultSpec spec;
    QString error;
    // The fault is read from JSON, in the form the control channel accepts, so the parsing is
    // tested along with the effect.
    QVERIFY2(FaultSpec::fromJson(fault, &spec, &error), qPrintable(error));
    c.simulator.armFault(spec);
    QCOMPARE(c.talk(buildCommandFrame(0x53, hex("5C 00 00 00"))), expected);
    // One command only: the next is answered normally.
    QCOMPARE(c.talk(buildCommandFrame(0x53, hex("5C 00 00 00"))), buildAnswerFrame(0x53, 0, 0, 0));
}

void TestRegsimCore::faultPerParameter()
{
    Conversation c;
    FaultSpec fault;
    fault.parameter = 62;
    fault.result = 20;
    // Zero sets no limit: the fault strikes both reads below and ends with clearFaults().
    fault.times = 0;
    c.simulator.armFault(fault);
    // No command is set, only the parameter, and a read of 61 passes untouched.
    QCOMPARE(c.command(0x5C, readRequest(61)).result, quint16(0));
    QCOMPARE(c.command(0x5C, readRequest(62)).result, quint16(20));
    QCOMPARE(c.command(0x5C, readRequest(62)).result, quint16(20));
    c.simulator.clearFaults();
    QCOMPARE(c.command(0x5C, readRequest(62)).result, quint16(0));

    // A fault that waits for a command: the reads before it and the command itself pass.
    FaultSpec after;
    after.command = 0x5C;
    after.result = 20;
    // Holds the fault back until command 0x45 has been seen. The read before it and 0x45 itself
    // succeed, the next read fails, and the fault is then used up.
    after.afterCommand = 0x45;
    c.simulator.armFault(after);
    QCOMPARE(c.command(0x5C, readRequest(62)).result, quint16(0));
    QCOMPARE(c.command(0x45).result, quint16(0));
    QCOMPARE(c.command(0x5C, readRequest(62)).result, quint16(20));
    QCOMPARE(c.command(0x5C, readRequest(62)).result, quint16(0));
    FaultSpec fromJson;
    QString error;
    // Going to JSON and back must keep the waiting condition, or a fault armed over the control
    // channel would strike too early.
    QVERIFY(FaultSpec::fromJson(after.toJson(), &fromJson, &error));
    QCOMPARE(fromJson.afterCommand, 0x45);

    // Delay and chunks keep their timing.
    FaultSpec slow;
    // The session is driven by hand here because run() would jump over the moments to be checked.
    slow.delayMs = 400;
    slow.chunkSize = 4;
    slow.chunkGapMs = 50;
    c.simulator.armFault(slow);
    const qint64 sent = c.now;
    c.session.feed(buildCommandFrame(0x45), c.now);
    // One millisecond before the delay ends nothing may be handed over.
    QVERIFY(c.session.takeDueChunks(c.now + 399).isEmpty());
    const QList<QByteArray> first = c.session.takeDueChunks(c.now + 400);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].size(), 4);
    QByteArray rest = first[0];
    // The 95 bytes make 24 pieces of up to four, the last one due at 400 + 23 * 50 = 1550 ms;
    // asking at 1900 ms collects them all.
    for (const QByteArray& piece : c.session.takeDueChunks(sent + 400 + 50 * 30))
    {
        QVERIFY(piece.size() <= 4);
        rest += piece;
    }
    QCOMPARE(parseAnswerFrame(rest).data.size(), 84);
}

// A paced line: the answer comes after the request's line time, in pieces of the set size, each
// once a 115,200-baud line has carried it (10 bits a byte), as a serial driver hands them over.
void TestRegsimCore::pacedLineHandsOverPiecesAtLinePace()
{
    Conversation c;
    // A size above zero turns the pacing on and limits each piece to that many bytes.
    c.simulator.setLinePieceBytes(11);
    const QByteArray request = buildCommandFrame(0x45);
    const qint64 sent = c.now;
    c.session.feed(request, sent);
    // Ten bits a byte at this speed take about 0.087 ms, so the 6 bytes of the request and the 95
    // of the answer need about 8.8 ms together.
    const double byteMs = 10 * 1000.0 / 115200;
    QByteArray answer;
    qint64 last = sent;
    // Asks once for every millisecond, since the time at which each piece appears is what is
    // tested.
    for (qint64 at = sent; at <= sent + 1000; ++at)
        for (const QByteArray& piece : c.session.takeDueChunks(at))
        {
            QVERIFY(piece.size() <= 11);
            answer += piece;
            // Never before the line has carried the request and the answer's bytes so far.
            QVERIFY2(at >= sent + (request.size() + answer.size()) * byteMs,
                     qPrintable(QStringLiteral("%1 bytes at %2 ms").arg(answer.size()).arg(at - sent)));
            last = at;
        }
    QCOMPARE(parseAnswerFrame(answer).result, quint16(0));
    // More than two full pieces, so the answer was really divided; 95 bytes at 11 a piece make
    // nine.
    QVERIFY(answer.size() > 22);
    // And not much later: the last piece within a millisecond of the line's own time.
    QVERIFY2(last - sent <= std::ceil((request.size() + answer.size()) * byteMs) + 1,
             qPrintable(QString::number(last - sent)));
    // Off again: the next answer comes whole at once.
    c.simulator.setLinePieceBytes(0);
    // The loop ended at 1000 ms, so this moment is later than any the session has seen.
    c.session.feed(request, c.now + 2000);
    const QList<QByteArray> whole = c.session.takeDueChunks(c.now + 2000);
    QCOMPARE(whole.size(), 1);
    QCOMPARE(parseAnswerFrame(whole.first()).result, quint16(0));
}

// In this mode the host asks for the state instead of reading 0x06 and 0x05 from the stream.
// usbStatus() takes the confirmation byte, 0 for none, and the time.
void TestRegsimCore::usbModeReportsStatus()
{
    RegisterSimulator simulator;
    RegisterSession usb(&simulator, RegisterSession::Mode::Usb);
    simulator.setWorkTimeMs(0x45, 500);
    usb.feed(buildCommandFrame(0x45), 0);
    // Busy is reported as 06 and no bytes are due; once the 500 ms are over the status is 00 and
    // the whole answer of 95 bytes waits.
    QCOMPARE(usb.usbStatus(0, 10), hex("06 00"));
    QCOMPARE(usb.dueByteCount(10), 0);
    QCOMPARE(usb.usbStatus(0, 600), hex("00 00"));
    QCOMPARE(usb.dueByteCount(600), 95);
    // The host may fetch the answer in parts: 50 bytes first, then the 45 that remain although 500
    // were asked for.
    QCOMPARE(usb.takeDueBytes(600, 50).size(), 50);
    QCOMPARE(usb.takeDueBytes(600, 500).size(), 45);

    FaultSpec pause;
    pause.pause = true;
    pause.pauseStatus = 0x08;
    simulator.armFault(pause);
    // With no work time left the status below can only come from the pause.
    simulator.setWorkTimeMs(0x45, 0);
    usb.feed(buildCommandFrame(0x45), 1000);
    QCOMPARE(usb.usbStatus(0, 1000), hex("05 08"));
    // The pause is reported each time it is asked for, while the stream sends it once.
    QCOMPARE(usb.usbStatus(0, 1100), hex("05 08"));
    // The confirmation travels with the question: 0x01 aborts, the status returns to 00 and the
    // answer with result 10 is due at once.
    QCOMPARE(usb.usbStatus(0x01, 1200), hex("00 00"));
    QCOMPARE(parseAnswerFrame(usb.takeDueBytes(1200, 1000)).result, quint16(10));
}

void TestRegsimCore::stateSurvivesJsonFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    {
        RegisterSimulator simulator;
        // From here on changes are written to the file without a save request.
        simulator.setAutoSaveFile(path);
        RegisterSession session(&simulator, RegisterSession::Mode::Stream);
        session.feed(buildCommandFrame(0x57, writeRequest(62, u16(4321))), 0);
        session.feed(buildCommandFrame(0x57, writeRequest(10, "00999111")), 0);
        session.feed(buildCommandFrame(0x53, makeTagDocument(2, makeTagItem(1021, "A"))), 0);
        session.takeDueChunks(0);
        // Set directly and not by a command, and it must reach the file as well.
        simulator.setEcrStatus(0x0102);
    }
    // Starts from a blank state, so the values found later can only come from the file. The braces
    // also keep this a variable; with empty parentheses the line would declare a function.
    RegisterSimulator loaded(RegisterState{});
    QString error;
    QVERIFY2(loaded.loadStateFile(path, &error), qPrintable(error));
    QCOMPARE(loaded.parameter(62), u16(4321));
    QCOMPARE(loaded.factoryNumber(), QStringLiteral("00999111"));
    QCOMPARE(loaded.ecrStatus(), quint16(0x0102));
    const RegisterState s = loaded.state();
    QVERIFY(s.shiftOpen);
    // The registration and the shift opening are stored, while only the opening waits for the
    // operator, hence the single entry in the queue.
    QCOMPARE(s.archive.size(), 2);
    QCOMPARE(s.ofdQueue.size(), 1);
    QVERIFY(!loaded.archiveDocumentBytes(2).isEmpty());
    // A value of the wrong type makes the merge fail, not fall back to zero.
    QVERIFY(!loaded.mergeStateJson(QJsonObject{{"phase", "three"}}, &error));

    // The clock ran on while the file was put away.
    const double tenMinutesAgo = double(QDateTime::currentSecsSinceEpoch() - 600);
    // Saved at 1000000 ten minutes ago, the clock must now show 1000600 or slightly more; the
    // minute of room covers a slow run.
    QVERIFY(loaded.mergeStateJson(QJsonObject{{"clock", 1000000}, {"clockSavedAt", tenMinutesAgo}}, &error));
    QVERIFY(loaded.registerTime() >= 1000600 && loaded.registerTime() < 1000660);
    // A stopped clock is taken as saved, to the second, with no time added.
    QVERIFY(loaded.mergeStateJson(QJsonObject{{"clock", 1000000}, {"clockRunning", false}}, &error));
    QCOMPARE(loaded.registerTime(), qint64(1000000));
}

// Parameter 80 takes up to 264 bytes and parameter 83 up to 256; each limit is tested at its last
// good length and one above it.
void TestRegsimCore::textLengths_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    QTest::newRow("update address 264") << 80 << 264 << true;
    QTest::newRow("update address 265") << 80 << 265 << false;
    QTest::newRow("other text 256") << 83 << 256 << true;
    QTest::newRow("other text 257") << 83 << 257 << false;
}

void TestRegsimCore::textLengths()
{
    QFETCH(int, number);
    QFETCH(int, length);
    QFETCH(bool, taken);
    RegisterSimulator simulator;
    const QByteArray before = simulator.parameter(quint16(number));
    const QByteArray text(length, 'a');
    QByteArray data;
    appendU16(data, quint16(number));
    appendU16(data, quint16(length));
    data += text;
    // Calls execute() without a session, so no frame takes part and only the length rule decides.
    QCOMPARE(simulator.execute(0x57, data).result == 0, taken);
    // A text that is too long leaves the old value in place; it is not cut to fit.
    QCOMPARE(simulator.parameter(quint16(number)), taken ? text : before);
}

// The tests need only a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TestRegsimCore)
#include "tst_regsimcore.moc"
