/*
 * Checks how command frames are built and answers parsed, against literal bytes and frames made by
 * FakeLink. Free functions such as buildCommandFrame and parseAnswerFrame work on one program-wide
 * state reached through frameCodecState, while a FrameParser object holds its own. The
 * program-wide state outlives each test, so tests that need a fresh parser call resetAnswerParser
 * first. Parsing is expected to give 0 while a frame is incomplete, 1 for a good answer with
 * result zero, and 2 for a complete frame that is damaged or carries another result.
 */
#include "fakelink.h"
#include "framecodec.h"

#include <QtTest>

namespace
{
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
} // namespace

class TestFrameCodec : public QObject
{
    Q_OBJECT
private slots:
    void crc_data();
    void crc();
    void commandFrames_data();
    void commandFrames();
    void tooLongData();
    void answerOneBytePerCall();
    void twoFramesInOneChunk();
    void singleBytesBeforeFrame();
    void resultCodeNotZero();
    void damagedFrames_data();
    void damagedFrames();
    void pauseStateIgnoresUntilReset();
    void ownParserLeavesProgramWideState();
    void wouldCompleteLeavesParser();
    void followFindsFrameEnds_data();
    void followFindsFrameEnds();
};

void TestFrameCodec::crc_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint16>("expected");
    QTest::newRow("check value") << QByteArray("123456789") << quint16(0x29B1);
    QTest::newRow("no bytes") << QByteArray() << quint16(0xFFFF);
    // The same value ends the identification frame in commandFrames_data as AD 8D, since the low
    // byte goes first.
    QTest::newRow("identification header") << hex("030045") << quint16(0x8DAD);
}

void TestFrameCodec::crc()
{
    QFETCH(QByteArray, input);
    QFETCH(quint16, expected);
    QCOMPARE(crc16Ccitt(reinterpret_cast<const quint8*>(input.constData()), quint16(input.size())), expected);
    QCOMPARE(FakeLink::referenceCrc(input), expected);
}

void TestFrameCodec::commandFrames_data()
{
    QTest::addColumn<quint8>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("identification") << quint8(0x45) << QByteArray() << hex("02030045AD8D");
    // The length 05 00 counts the command byte, two data bytes and two CRC bytes; the start byte
    // and the length itself are left out.
    QTest::newRow("read parameter 10") << quint8(0x5C) << hex("0A00") << hex("0205005C0A003FF6");
}

void TestFrameCodec::commandFrames()
{
    QFETCH(quint8, command);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, frame);
    QCOMPARE(buildCommandFrame(command, data), frame);
    QCOMPARE(frameCodecState().sendBuffer, frame);
    QCOMPARE(frameCodecState().frameHeader.length, quint16(data.size() + 3));
}

// The length field has 16 bits and counts three bytes beside the data, so the largest data is
// 65535 - 3 = 65532 bytes and its frame 65538. A longer request cannot be announced and gives an
// empty array.
void TestFrameCodec::tooLongData()
{
    QByteArray largest(Frame::MaxCommandData, 'x');
    const QByteArray frame = buildCommandFrame(0x53, largest);
    QCOMPARE(frame.size(), Frame::MaxCommandData + 6);
    QCOMPARE(quint8(frame[1]), quint8(0xFF));
    QCOMPARE(quint8(frame[2]), quint8(0xFF));
    QByteArray tooLong(Frame::MaxCommandData + 1, 'x');
    QVERIFY(buildCommandFrame(0x53, tooLong).isEmpty());
}

void TestFrameCodec::answerOneBytePerCall()
{
    const QByteArray data = hex("3132333435");
    const QByteArray frame = FakeLink::answerFrame(0x45, 0x1234, 0, 0x07, data);
    resetAnswerParser();
    for (int i = 0; i < frame.size() - 1; ++i)
    {
        QByteArray one = frame.mid(i, 1);
        QCOMPARE(parseAnswerFrame(one), 0);
    }
    QByteArray last = frame.right(1);
    QCOMPARE(parseAnswerFrame(last), 1);
    // The data handed back still ends with the two CRC bytes; a caller that wants only the payload
    // has to cut them.
    QCOMPARE(getAnswerData(), data + frame.right(2));
    const AnswerHeader& header = frameCodecState().answerHeader;
    QCOMPARE(header.command, quint8(0x45));
    QCOMPARE(header.ecrStatus, quint16(0x1234));
    QCOMPARE(header.printerStatus, quint8(0x07));
}

void TestFrameCodec::twoFramesInOneChunk()
{
    const QByteArray first = FakeLink::answerFrame(0x45, 0, 0, 0, hex("AA"));
    const QByteArray second = FakeLink::answerFrame(0x5C, 0, 0, 0, hex("BBBB"));
    resetAnswerParser();
    QByteArray both = first + second;
    QCOMPARE(parseAnswerFrame(both), 1);
    // Still the first command: parsing stops at the end of the first frame, or the header would
    // already hold 0x5C from the second.
    QCOMPARE(frameCodecState().answerHeader.command, quint8(0x45));
    QCOMPARE(frameCodecState().receiveState, int(ReceiveIdle));
    QByteArray rest = second;
    QCOMPARE(parseAnswerFrame(rest), 1);
    QCOMPARE(frameCodecState().answerHeader.command, quint8(0x5C));
}

void TestFrameCodec::singleBytesBeforeFrame()
{
    const QByteArray frame = FakeLink::answerFrame(0x45, 0, 0, 0, hex("01"));
    resetAnswerParser();
    QByteArray noisy = hex("0605FF") + frame;
    QCOMPARE(parseAnswerFrame(noisy), 1);
}

// A non-zero result gives 2 just as a damaged frame does, but here the header and data are filled
// in, so the code 4 can be read afterwards.
void TestFrameCodec::resultCodeNotZero()
{
    const QByteArray frame = FakeLink::answerFrame(0x53, 0, 4, 0, hex("0102"));
    resetAnswerParser();
    QByteArray bytes = frame;
    QCOMPARE(parseAnswerFrame(bytes), 2);
    QCOMPARE(getAnswerData(), hex("0102") + frame.right(2));
    QCOMPARE(frameCodecState().answerHeader.result, quint16(4));
}

void TestFrameCodec::damagedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray badCrc = FakeLink::answerFrame(0x45, 0, 0, 0, hex("0102"));
    // Flipping the lowest bit of the last byte changes only the high byte of the CRC; the length
    // stays right, so the frame is read to its end before it fails.
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x01);
    QTest::newRow("bad CRC") << badCrc;
    // An echoed command frame passes the CRC but has no answer header.
    QTest::newRow("echoed command") << hex("02030045AD8D");
    // The length 7 covers five bytes and the CRC, while an answer header takes six: command 1, ECR
    // status 2, result 2, printer status 1. The correct CRC added below leaves the short header as
    // the only reason to reject it.
    QByteArray sevenBytes = hex("0207000102030405");
    const quint16 crc = FakeLink::referenceCrc(sevenBytes.mid(1));
    sevenBytes.append(char(crc & 0xFF)).append(char(crc >> 8));
    QTest::newRow("header one byte short") << sevenBytes;
}

void TestFrameCodec::damagedFrames()
{
    QFETCH(QByteArray, bytes);
    resetAnswerParser();
    QCOMPARE(parseAnswerFrame(bytes), 2);
    QCOMPARE(frameCodecState().receiveState, int(ReceiveIdle));
    // The parser is ready for the next frame.
    QByteArray good = FakeLink::answerFrame(0x45, 0, 0, 0);
    QCOMPARE(parseAnswerFrame(good), 1);
}

// The state is set by hand, and the same array is parsed twice, so the test also relies on
// parseAnswerFrame leaving its argument unchanged.
void TestFrameCodec::pauseStateIgnoresUntilReset()
{
    frameCodecState().receiveState = ReceivePauseStatus;
    QByteArray frame = FakeLink::answerFrame(0x45, 0, 0, 0);
    QCOMPARE(parseAnswerFrame(frame), 0);
    resetAnswerParser();
    QCOMPARE(parseAnswerFrame(frame), 1);
}

// A probe builds and parses in its own parser while the layer's answer is half read: the
// layer's frame and answer come through untouched.
void TestFrameCodec::ownParserLeavesProgramWideState()
{
    QByteArray data = hex("0A00");
    const QByteArray layerFrame = buildCommandFrame(0x5C, data);
    const QByteArray layerAnswer = FakeLink::answerFrame(0x5C, 0, 0, 0, hex("0A000800"));
    resetAnswerParser();
    // Five bytes are the start byte, the length, the command and the first ECR status byte, so the
    // cut falls inside the answer header.
    QByteArray firstHalf = layerAnswer.left(5);
    QCOMPARE(parseAnswerFrame(firstHalf), 0);

    FrameParser probe;
    QCOMPARE(probe.buildCommandFrame(0x45, QByteArray()), hex("02030045AD8D"));
    QCOMPARE(probe.parse(FakeLink::answerFrame(0x45, 0, 0, 0, hex("31323334"))), 1);
    QCOMPARE(probe.answerHeader.command, quint8(0x45));

    QCOMPARE(frameCodecState().sendBuffer, layerFrame);
    QCOMPARE(frameCodecState().frameHeader.command, quint8(0x5C));
    QByteArray secondHalf = layerAnswer.mid(5);
    QCOMPARE(parseAnswerFrame(secondHalf), 1);
    QCOMPARE(frameCodecState().answerHeader.command, quint8(0x5C));
    QCOMPARE(getAnswerData(), hex("0A000800") + layerAnswer.right(2));
}

// wouldComplete answers from the current state without moving it: four bytes are not enough for a
// fresh parser, and the rest is enough once those four were really parsed. The last parse gives 1
// only if the trials consumed nothing.
void TestFrameCodec::wouldCompleteLeavesParser()
{
    const QByteArray frame = FakeLink::answerFrame(0x45, 0, 0, 0, hex("01"));
    FrameParser parser;
    QVERIFY(!parser.wouldComplete(frame.left(4)));
    QVERIFY(parser.wouldComplete(frame));
    QCOMPARE(parser.receiveState, int(ReceiveIdle));
    QCOMPARE(parser.parse(frame.left(4)), 0);
    QVERIFY(parser.wouldComplete(frame.mid(4)));
    QCOMPARE(parser.receiveState, int(ReceiveFrame));
    QCOMPARE(parser.parse(frame.mid(4)), 1);
}

// A link follows its bytes with the same machine, without keeping them: whether a read ends
// between frames, whatever the pieces it came in.
void TestFrameCodec::followFindsFrameEnds_data()
{
    const QByteArray frame = FakeLink::answerFrame(0x45, 0, 0, 0, hex("0102"));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("boundary");
    QTest::newRow("whole frame") << frame << true;
    QTest::newRow("frame less its last byte") << frame.left(frame.size() - 1) << false;
    QTest::newRow("start byte only") << frame.left(1) << false;
    QTest::newRow("length only") << frame.left(3) << false;
    QTest::newRow("two frames") << frame + frame << true;
    QTest::newRow("frame and the start of the next") << frame + frame.left(5) << false;
    QTest::newRow("working sign") << hex("06") << true;
    QTest::newRow("pause without its status") << hex("05") << false;
    // The status byte 02 has the value of a start byte; taken as one, it would open a frame and
    // give false.
    QTest::newRow("pause and status") << hex("0502") << true;
    QTest::newRow("pause, status, frame") << hex("0521") + frame << true;
    QTest::newRow("noise") << hex("FF00") << true;
    // A length of zero ends the frame right after the length field, with no command or CRC to wait
    // for.
    QTest::newRow("frame announcing no bytes") << hex("020000") << true;
}

void TestFrameCodec::followFindsFrameEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, boundary);
    FrameParser whole;
    whole.follow(bytes);
    QCOMPARE(whole.atBoundary(), boundary);
    QVERIFY(whole.receiveBuffer.isEmpty());
    FrameParser pieces;
    for (const char byte : bytes)
        pieces.follow(QByteArray(1, byte));
    QCOMPARE(pieces.atBoundary(), boundary);
}

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
