// The simulator on real transports, talked to by raw clients: a pseudo-terminal, TCP and
// UDP sockets on loopback.

#include "locatorresponder.h"
#include "moduleport.h"
#include "ptytransport.h"
#include "rawclient.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"
#include "tcptransport.h"
#include "udptransport.h"

#include <QSerialPort>
#include <QtTest>

using namespace regsim;
using namespace rawclient;

namespace
{

// Takes byte pairs parted by spaces, as the frames and documents below are written.
QByteArray hex(const char* text)
{
    return fromHex(QString::fromLatin1(text));
}

// Whole documents kept as bytes, so that documentLog() can be compared with exactly what was sent,
// not with something the simulator's own encoder built.
const char* kCashIn100 = "5D 00 10 00 FD 03 06 00 8A A0 E1 E1 A8 E0 93 03 02 00 10 27";
const char* kSaleBread =
    "04 00 42 00 23 04 24 00 06 04 04 00 95 AB A5 A1 37 04 02 00 88 13 FF 03 03 00 03 E8 03 85 03 "
    "01 00 01 BC 04 01 00 01 BE 04 01 00 04 FD 03 06 00 8A A0 E1 E1 A8 E0 1F 04 01 00 01 1E 04 01 "
    "00 01 07 04 02 00 88 13";

} // namespace

// Each test starts its own simulator and transport, then speaks to it through the plain file
// descriptors of rawclient. Frames are sent as raw bytes or built by buildCommandFrame(), and
// answers are read with a time limit, so a silent simulator fails a comparison and does not hang
// the run.
class TestRegsimTransports : public QObject
{
    Q_OBJECT

private slots:
    void ptyAnswersAtItsRate();
    void ptyToleratesProbeByte();
    void ptyWorksWithQSerialPort();
    void ptyFollowsARateWrite_data();
    void ptyFollowsARateWrite();
    void tcpAnswersSpecExamples();
    void tcpServesSeveralConnections();
    void faultsSeenOnTheWire();
    void faultsSeenOnTheWire_data();
    void keepAliveAndPauseOnTheWire();
    void udpAnswersEachPeer();
    void locatorReplies();
    void locatorReplyFaults();
    void locatorReplyFaults_data();
    void modulePortGreetsFirst();
};

void TestRegsimTransports::ptyAnswersAtItsRate()
{
    RegisterSimulator simulator;
    simulator.setFactoryNumber(QStringLiteral("00570057"));
    PtyTransport pty(&simulator);
    QString error;
    // The register's side runs at 57600 while the client first opens at 115200; the same frame is
    // sent at both speeds, so the speed alone decides whether it is answered.
    QVERIFY2(pty.start(57600, &error), qPrintable(error));
    QVERIFY(pty.slavePath().startsWith(QLatin1String("/dev/")));

    const int fd = openSerial(pty.slavePath(), 115200);
    QVERIFY(fd >= 0);
    QVERIFY(writeAll(fd, hex("02 03 00 45 AD 8D")));
    // At the wrong speed the register stays silent.
    QCOMPARE(readFor(fd, 300), QByteArray());

    QVERIFY(setSerialSpeed(fd, 57600));
    QVERIFY(writeAll(fd, hex("02 03 00 45 AD 8D")));
    const AnswerFrame frame = parseAnswerFrame(readAnswer(fd, 3000));
    QVERIFY(frame.complete && frame.crcOk);
    // The identification answer begins with the factory number in a 20-byte field.
    QCOMPARE(fromIbm866(frame.data.left(20)), QStringLiteral("00570057"));

    QVERIFY(writeAll(fd, hex("02 05 00 5C 0A 00 3F F6")));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).data, hex("0A 00 08 00") + QByteArray("00570057"));
    closeFd(fd);
}

void TestRegsimTransports::ptyToleratesProbeByte()
{
    RegisterSimulator simulator;
    PtyTransport pty(&simulator);
    QVERIFY(pty.start(9600));
    const int fd = openSerial(pty.slavePath(), 9600);
    QVERIFY(fd >= 0);
    // A lone 05 must bring no answer, and it must not be taken as the start of the frame that
    // follows.
    QVERIFY(writeAll(fd, hex("05")));
    QCOMPARE(readFor(fd, 200), QByteArray());
    QVERIFY(writeAll(fd, buildCommandFrame(0x53, hex(kCashIn100))));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(31)); // no shift open yet
    // The document is logged although it was refused with 31, so the log shows what arrived, not
    // what was carried out.
    QCOMPARE(simulator.documentLog().last().data, hex(kCashIn100));
    closeFd(fd);
}

void TestRegsimTransports::ptyWorksWithQSerialPort()
{
    RegisterSimulator simulator;
    simulator.setFactoryNumber(QStringLiteral("00019200"));
    PtyTransport pty(&simulator);
    QVERIFY(pty.start(19200));
    QSerialPort port(pty.slavePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QVERIFY(port.setBaudRate(19200));
    // Shows that the rate set through QSerialPort has really reached the terminal, where the
    // simulator reads it to compare with its own.
    QCOMPARE(pty.lineBaudRate(), 19200);
    port.write(hex("02 03 00 45 AD 8D"));
    QByteArray wire;
    QElapsedTimer timer;
    timer.start();
    // The port hands over the answer in pieces, so they are gathered until a whole frame parses.
    // The 5-second limit ends the loop if none comes.
    while (!parseAnswerFrame(wire).complete && timer.elapsed() < 5000)
    {
        port.waitForReadyRead(100);
        wire += port.readAll();
    }
    QCOMPARE(fromIbm866(parseAnswerFrame(wire).data.left(20)), QStringLiteral("00019200"));
    port.close();
}

void TestRegsimTransports::ptyFollowsARateWrite_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("rate");
    QTest::newRow("0 9600") << 0 << 9600;
    QTest::newRow("1 19200") << 1 << 19200;
    QTest::newRow("2 57600") << 2 << 57600;
    // Code 3 names the rate the line already has, and code 7 names none; in both cases the line
    // must go on at 115200.
    QTest::newRow("3 115200 stays") << 3 << 115200;
    QTest::newRow("7 is no rate") << 7 << 115200;
}

void TestRegsimTransports::ptyFollowsARateWrite()
{
    QFETCH(int, code);
    QFETCH(int, rate);
    RegisterSimulator simulator;
    PtyTransport pty(&simulator);
    QVERIFY(pty.start(115200));
    const int fd = openSerial(pty.slavePath(), 115200);
    QVERIFY(fd >= 0);
    // The data of the write is the parameter number 1, the length 2 and the two-byte value itself.
    QByteArray data;
    appendU16(data, 1);
    appendU16(data, 2);
    appendU16(data, quint16(code));
    QVERIFY(writeAll(fd, buildCommandFrame(0x57, data)));
    // The answer still comes at the old rate; the line takes the new one after it.
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(0));
    // The switch comes after the answer has been sent, so the new rate is waited for and not read
    // at once. The client changes its own speed after that, or its next frame would meet silence.
    QTRY_COMPARE(pty.baudRate(), rate);
    QVERIFY(setSerialSpeed(fd, rate));
    QVERIFY(writeAll(fd, hex("02 03 00 45 AD 8D")));
    QVERIFY(parseAnswerFrame(readAnswer(fd, 3000)).complete);
    closeFd(fd);
}

void TestRegsimTransports::tcpAnswersSpecExamples()
{
    RegisterSimulator simulator;
    simulator.setFactoryNumber(QStringLiteral("00000777"));
    TcpTransport tcp(&simulator);
    QString error;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; tcp.port() then
    // tells which one it was.
    QVERIFY2(tcp.start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
    QVERIFY(tcp.port() != 0);
    const int fd = connectTcp(tcp.port());
    QVERIFY(fd >= 0);

    QVERIFY(writeAll(fd, hex("02 03 00 45 AD 8D")));
    AnswerFrame frame = parseAnswerFrame(readAnswer(fd, 3000));
    QVERIFY(frame.crcOk);
    QCOMPARE(frame.data.size(), 84);
    QCOMPARE(fromIbm866(frame.data.left(20)), QStringLiteral("00000777"));

    QVERIFY(writeAll(fd, hex("02 05 00 5C 0A 00 3F F6")));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).data, hex("0A 00 08 00") + QByteArray("00000777"));

    // A frame cut in two still gets one answer.
    const QByteArray open = buildCommandFrame(0x53, makeTagDocument(2, makeTagItem(1021, "A")));
    QVERIFY(writeAll(fd, open.left(5)));
    // The pause makes the two parts arrive apart; sent back to back, TCP could join them and the
    // test would prove nothing.
    QTest::qWait(50);
    QVERIFY(writeAll(fd, open.mid(5)));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(0));
    QVERIFY(writeAll(fd, buildCommandFrame(0x53, hex(kCashIn100))));
    // This cash-in is accepted because the frame before it opened the shift;
    // ptyToleratesProbeByte() sends the same bytes without a shift and gets 31.
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(0));
    QCOMPARE(simulator.documentLog().last().data, hex(kCashIn100));
    QVERIFY(writeAll(fd, buildCommandFrame(0x53, hex(kSaleBread))));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(0));
    QCOMPARE(simulator.documentLog().last().data, hex(kSaleBread));
    closeFd(fd);
}

void TestRegsimTransports::tcpServesSeveralConnections()
{
    RegisterSimulator simulator;
    TcpTransport tcp(&simulator);
    QVERIFY(tcp.start(QStringLiteral("127.0.0.1"), 0));
    const int a = connectTcp(tcp.port());
    const int b = connectTcp(tcp.port());
    QVERIFY(a >= 0 && b >= 0);
    // The two clients send different commands, and the answers are read in the opposite order. An
    // answer sent down the wrong connection would show the wrong command byte.
    QVERIFY(writeAll(a, buildCommandFrame(0x45)));
    QVERIFY(writeAll(b, buildCommandFrame(0x5C, hex("3E 00"))));
    QCOMPARE(parseAnswerFrame(readAnswer(b, 3000)).command, quint8(0x5C));
    QCOMPARE(parseAnswerFrame(readAnswer(a, 3000)).command, quint8(0x45));
    closeFd(a);
    // Still open before the drop, so the check below sees the drop and not a silence.
    QVERIFY(!closedByPeer(b, 100));
    tcp.dropConnections();
    QVERIFY(closedByPeer(b, 3000));
    closeFd(b);
}

void TestRegsimTransports::faultsSeenOnTheWire_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("result 269 with details") << "result";
    QTest::newRow("silence") << "silent";
    QTest::newRow("delay") << "delay";
    QTest::newRow("bad crc") << "badCrc";
    QTest::newRow("chunks of 40") << "chunks";
    QTest::newRow("echo") << "echo";
    QTest::newRow("garbage") << "garbage";
}

void TestRegsimTransports::faultsSeenOnTheWire()
{
    QFETCH(QString, kind);
    RegisterSimulator simulator;
    TcpTransport tcp(&simulator);
    QVERIFY(tcp.start(QStringLiteral("127.0.0.1"), 0));
    const int fd = connectTcp(tcp.port());
    QVERIFY(fd >= 0);
    const QByteArray request = buildCommandFrame(0x45);
    // Taken directly from the simulator before the fault is armed, so that this call cannot use it
    // up. These bytes are the measure for every kind of fault below, and they hold because two
    // identifications in a row answer alike.
    const QByteArray normal = buildAnswerFrame(0x45, 0, 0, 0, simulator.execute(0x45, QByteArray()).data);

    FaultSpec fault;
    fault.command = 0x45;
    if (kind == "result")
    {
        fault.result = 269;
        fault.resultData = hex("01 00 05");
    }
    else if (kind == "silent")
    {
        fault.silent = true;
    }
    else if (kind == "delay")
    {
        fault.delayMs = 400;
    }
    else if (kind == "badCrc")
    {
        fault.badCrc = true;
    }
    else if (kind == "chunks")
    {
        fault.chunkSize = 40;
        // The 150 ms gap gives the reader time to see the pieces apart; without it they could run
        // together.
        fault.chunkGapMs = 150;
    }
    else if (kind == "echo")
    {
        fault.echo = true;
    }
    else if (kind == "garbage")
    {
        fault.garbage = hex("13 37 FF");
    }
    simulator.armFault(fault);
    QVERIFY(writeAll(fd, request));

    if (kind == "result")
    {
        QCOMPARE(readAnswer(fd, 3000), buildAnswerFrame(0x45, 0, 269, 0, hex("01 00 05")));
    }
    else if (kind == "silent")
    {
        // Silence can be shown only for a limited time; here nothing may come within 500 ms.
        QCOMPARE(readFor(fd, 500), QByteArray());
    }
    else if (kind == "delay")
    {
        // 150 ms is well within the 400 ms delay, so any byte read here would be early. The full
        // answer must still follow unchanged.
        QCOMPARE(readFor(fd, 150), QByteArray());
        QCOMPARE(readAnswer(fd, 3000), normal);
    }
    else if (kind == "badCrc")
    {
        // Reads a fixed number of bytes because the frame's check fails. Everything but the last
        // byte matches the good answer, so the damage is confined to the CRC at its end.
        const QByteArray wire = readCount(fd, normal.size(), 3000);
        QCOMPARE(wire.left(wire.size() - 1), normal.left(normal.size() - 1));
        QVERIFY(!parseAnswerFrame(wire).crcOk);
    }
    else if (kind == "chunks")
    {
        // A slow reader may take two pieces at once, but never a piece cut where the
        // register did not cut it.
        const QList<QByteArray> pieces = readPieces(fd, 5000);
        QVERIFY2(pieces.size() >= 2, qPrintable(QString::number(pieces.size())));
        QByteArray all;
        for (const QByteArray& piece : pieces)
        {
            all += piece;
            // The answer is 95 bytes long, so the running total may stand at 40, 80 or 95. Two
            // pieces taken together still land on one of these; a piece cut elsewhere does not.
            QVERIFY(all.size() % 40 == 0 || all.size() == normal.size());
        }
        QCOMPARE(all, normal);
    }
    else if (kind == "echo")
    {
        // The request comes back first, byte for byte, with the answer right behind it, so both
        // are read as one run.
        QCOMPARE(readCount(fd, request.size() + normal.size(), 3000), request + normal);
    }
    else if (kind == "garbage")
    {
        QCOMPARE(readCount(fd, 3 + normal.size(), 3000), hex("13 37 FF") + normal);
    }
    // The fault is spent: the next identification is normal.
    QVERIFY(writeAll(fd, request));
    // Also proves that the connection outlived the fault, since the same socket is used again.
    QCOMPARE(readAnswer(fd, 3000), normal);
    closeFd(fd);
}

void TestRegsimTransports::keepAliveAndPauseOnTheWire()
{
    RegisterSimulator simulator;
    simulator.setKeepAliveIntervalMs(100);
    TcpTransport tcp(&simulator);
    QVERIFY(tcp.start(QStringLiteral("127.0.0.1"), 0));
    const int fd = connectTcp(tcp.port());

    FaultSpec work;
    // 450 ms of work at one keep-alive every 100 ms leaves room for four bytes; the check asks for
    // three, which allows for a late timer.
    work.workMs = 450;
    simulator.armFault(work);
    QVERIFY(writeAll(fd, buildCommandFrame(0x52, hex("03 01"))));
    const QByteArray wire = readAnswer(fd, 3000);
    // The first 02 marks the start of the answer frame. All that stands before it must be 06,
    // which the comparison with a run of the same length checks.
    const int start = wire.indexOf(char(0x02));
    QVERIFY(start >= 3);
    QCOMPARE(wire.left(start), QByteArray(start, char(0x06)));
    QCOMPARE(parseAnswerFrame(wire.mid(start)).command, quint8(0x52));

    FaultSpec pause;
    pause.pause = true;
    pause.pauseStatus = 0x40;
    simulator.armFault(pause);
    QVERIFY(writeAll(fd, buildCommandFrame(0x52, hex("03 01"))));
    // The pause is announced by 05 and the status given in the fault, 0x40.
    QCOMPARE(readCount(fd, 2, 3000), hex("05 40"));
    // The register must now wait for the client: no answer may come until the 01 below is sent,
    // and that one ends the command with result 10.
    QCOMPARE(readFor(fd, 200), QByteArray());
    QVERIFY(writeAll(fd, hex("01")));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(10));
    closeFd(fd);
}

void TestRegsimTransports::udpAnswersEachPeer()
{
    RegisterSimulator simulator;
    simulator.setFactoryNumber(QStringLiteral("00000999"));
    UdpTransport udp(&simulator);
    QString error;
    QVERIFY2(udp.start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
    const int a = openUdp();
    const int b = openUdp();
    // The lone 05 gets no datagram in return, so the first one that reaches this socket answers
    // the parameter request sent next.
    QVERIFY(sendUdp(a, udp.port(), hex("05")));
    QVERIFY(sendUdp(a, udp.port(), hex("02 05 00 5C 0A 00 3F F6")));
    QVERIFY(sendUdp(b, udp.port(), hex("02 03 00 45 AD 8D")));
    quint16 from = 0;
    AnswerFrame frame = parseAnswerFrame(receiveUdp(a, 3000, &from));
    // The answer must come from the port that was asked, as a client may drop datagrams from
    // elsewhere.
    QCOMPARE(from, udp.port());
    QCOMPARE(frame.data, hex("0A 00 08 00") + QByteArray("00000999"));
    frame = parseAnswerFrame(receiveUdp(b, 3000));
    QCOMPARE(frame.command, quint8(0x45));
    // Socket a has sent two datagrams but counts as one peer.
    QTRY_COMPARE(udp.peerCount(), 2);

    // A split answer arrives as several datagrams.
    FaultSpec chunks;
    chunks.chunkSize = 40;
    chunks.chunkGapMs = 5;
    simulator.armFault(chunks);
    QVERIFY(sendUdp(b, udp.port(), hex("02 03 00 45 AD 8D")));
    // One datagram is read at a time: the 95-byte answer cut at 40 gives 40, 40 and 15.
    QCOMPARE(receiveUdp(b, 3000).size(), 40);
    QCOMPARE(receiveUdp(b, 3000).size(), 40);
    QCOMPARE(receiveUdp(b, 3000).size(), 15);
    closeFd(a);
    closeFd(b);
}

void TestRegsimTransports::locatorReplies()
{
    LocatorResponder locator;
    QString error;
    QVERIFY2(locator.start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
    const int fd = openUdp();
    QVERIFY(sendUdp(fd, locator.port(), hex("FF 04 02 FA"))); // bad checksum: no reply
    QCOMPARE(receiveUdp(fd, 200), QByteArray());
    // The bytes of a good packet add up to 0 modulo 256: FF + 04 + 02 + FB = 200 hexadecimal. With
    // FA as the last byte the sum is 1FF, so the request above is ignored.
    QVERIFY(sendUdp(fd, locator.port(), hex("FF 04 02 FB")));
    const QByteArray reply = receiveUdp(fd, 3000);
    // The length of 84 is also the second byte of the reply, 54 hexadecimal.
    QCOMPARE(reply.size(), 84);
    QCOMPARE(reply.left(3), hex("FE 54 02"));
    quint8 sum = 0;
    for (char c : reply)
        sum = quint8(sum + quint8(c));
    QCOMPARE(sum, quint8(0));
    QCOMPARE(reply.mid(5, 4), hex("7F 00 00 01"));
    // Built from a plain pointer, the array ends at the first zero byte, so the title is compared
    // without its padding.
    QCOMPARE(QByteArray(reply.constData() + 19), QByteArray("TI Stellaris Serial2Ethernet Module"));
    QCOMPARE(reply[82], char(0));
    // The request with the bad checksum is not counted.
    QCOMPARE(locator.requestCount(), 1);
    closeFd(fd);
}

void TestRegsimTransports::locatorReplyFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("other title") << "title";
    QTest::newRow("short reply") << "short";
    QTest::newRow("bad checksum") << "checksum";
    QTest::newRow("two copies") << "copies";
}

// Each row spoils one property of the reply and checks, where it matters, that the rest still
// holds, so that a client's refusal can be put down to that one property.
void TestRegsimTransports::locatorReplyFaults()
{
    QFETCH(QString, fault);
    LocatorResponder locator;
    QVERIFY(locator.start(QStringLiteral("127.0.0.1"), 0));
    if (fault == "title")
        locator.setTitle("Some Other Module");
    else if (fault == "short")
        locator.setReplyLength(83);
    else if (fault == "checksum")
        locator.setBadChecksum(true);
    else
        locator.setCopies(2);
    const int fd = openUdp();
    QVERIFY(sendUdp(fd, locator.port(), hex("FF 04 02 FB")));
    const QByteArray reply = receiveUdp(fd, 3000);
    quint8 sum = 0;
    for (char c : reply)
        sum = quint8(sum + quint8(c));
    if (fault == "title")
    {
        QCOMPARE(QByteArray(reply.constData() + 19), QByteArray("Some Other Module"));
        QCOMPARE(sum, quint8(0));
    }
    else if (fault == "short")
    {
        QCOMPARE(reply.size(), 83);
        // The shortened reply is consistent in itself: its length byte says 83 and its sum is
        // still 0. What gives it away is its size.
        QCOMPARE(quint8(reply[1]), quint8(83));
        QCOMPARE(sum, quint8(0));
    }
    else if (fault == "checksum")
    {
        QVERIFY(sum != 0);
    }
    else
    {
        // The second datagram must equal the first, although a single request was sent.
        QCOMPARE(receiveUdp(fd, 3000), reply);
    }
    closeFd(fd);
}

void TestRegsimTransports::modulePortGreetsFirst()
{
    RegisterSimulator simulator;
    ModulePort module(&simulator);
    QString error;
    QVERIFY2(module.start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));
    const int fd = connectTcp(module.port());
    // The client has sent nothing yet; the six greeting bytes come on connecting alone. They must
    // be read off before the first answer is parsed.
    QCOMPARE(readCount(fd, 6, 3000), ModulePort::defaultGreeting());
    QVERIFY(writeAll(fd, hex("02 05 00 5C 0A 00 3F F6")));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).data.left(4), hex("0A 00 08 00"));
    closeFd(fd);
    // Every new connection is greeted again, and a late greeting still comes first.
    module.setGreeting(hex("01 02 03 04 05 06"), 300);
    const int again = connectTcp(module.port());
    // The request goes out while the 300 ms greeting is still pending. Nothing may arrive in the
    // first 100 ms, so the answer is held back and does not overtake the greeting.
    QVERIFY(writeAll(again, hex("02 03 00 45 AD 8D")));
    QCOMPARE(readFor(again, 100), QByteArray());
    // Six bytes of greeting and the 95-byte identification answer, read together so that their
    // order on the wire can be checked.
    const QByteArray wire = readCount(again, 6 + 95, 3000);
    QCOMPARE(wire.left(6), hex("01 02 03 04 05 06"));
    QCOMPARE(parseAnswerFrame(wire.mid(6)).command, quint8(0x45));
    closeFd(again);
    QCOMPARE(module.acceptedCount(), 2);
}

QTEST_GUILESS_MAIN(TestRegsimTransports)
#include "tst_regsimtransports.moc"
