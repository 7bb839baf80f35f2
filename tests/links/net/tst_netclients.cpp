// The locator client and the three socket clients against loopback peers.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

#include "framecodec.h"
#include "linkprobe.h"
#include "netprobe.h"
#include "netregisterpeer.h"
#include "ofdserver.h"
#include "qtcpclient.h"
#include "qtelnetclient.h"
#include "qudpclient.h"
#include "tfindethernetdevice.h"
#include "wakeablepoll.h"

Q_DECLARE_METATYPE(LocatorPeer::Replies)

namespace
{
const QByteArray kTitle = "TI Stellaris Serial2Ethernet Module";
const QHostAddress kLocal(QHostAddress::LocalHost);
const QHostAddress kSecond(QStringLiteral("127.0.0.2"));

// An answer whose header holds 0x03 (register status) ahead of the rest of the frame.
QByteArray answerWithEtx()
{
    return NetRegisterPeer::answerFrame(0x5C, 0x0003, 0, NetRegisterPeer::parameterData(10, "00000042"));
}
} // namespace

class TestNetClients : public QObject
{
    Q_OBJECT
private slots:
    void locatorRequestSumsToZero();
    void discover_data();
    void discover();
    void discoverFindsNothingWhenBindFails();
    void getAddressOutOfRange();

    void telnetReadAnswerWaitsForWholeFrame();
    void tcpReadAnswerWaitsForWholeFrame();
    void udpReadAnswerWaitsForWholeFrame();
    void readAnswerIsBounded();
    void readLeadingBytesDiscardsGreetingOnce();
    void collectionEndsWithTheAnswer_data();
    void collectionEndsWithTheAnswer();
    void writeRefusesEmptyAndUnconnected();
    void reconnectRightAfterDisconnect();
    void tcpClientToldOfEverySocketError();
    void tcpClientClosesItsSocketWhenGone();
    void expectedBytesEndTheWaitTogether();
};

void TestNetClients::locatorRequestSumsToZero()
{
    const QByteArray request = TFindEthernetDevice::locatorRequest();
    QCOMPARE(request, QByteArray::fromHex("ff0402fb"));
}

void TestNetClients::discover_data()
{
    QTest::addColumn<LocatorPeer::Replies>("replies");
    QTest::addColumn<QStringList>("addresses");

    const QByteArray good = LocatorPeer::reply(kTitle);
    QByteArray truncated = good.left(60); // length byte still says 89
    QByteArray badMarker = good;
    badMarker[0] = char(0xFD);
    badMarker[badMarker.size() - 1] = char(quint8(badMarker.at(badMarker.size() - 1)) + 1);

    QTest::newRow("good") << LocatorPeer::Replies{{kLocal, {good}}} << QStringList{"127.0.0.1"};
    QTest::newRow("bad checksum") << LocatorPeer::Replies{{kLocal, {LocatorPeer::reply(kTitle, 89, false)}}}
                                  << QStringList{};
    QTest::newRow("83 bytes, no title")
        << LocatorPeer::Replies{{kLocal, {LocatorPeer::reply(kTitle, 83)}}} << QStringList{};
    QTest::newRow("other title") << LocatorPeer::Replies{{kLocal, {LocatorPeer::reply("TI Stellaris Other")}}}
                                 << QStringList{};
    QTest::newRow("shorter than its length") << LocatorPeer::Replies{{kLocal, {truncated}}} << QStringList{};
    QTest::newRow("wrong marker") << LocatorPeer::Replies{{kLocal, {badMarker}}} << QStringList{};
    QTest::newRow("same sender twice")
        << LocatorPeer::Replies{{kLocal, {good, good}}} << QStringList{"127.0.0.1"};
    QTest::newRow("other title, then good")
        << LocatorPeer::Replies{{kLocal, {LocatorPeer::reply("Other"), good}}} << QStringList{"127.0.0.1"};
    QTest::newRow("two modules") << LocatorPeer::Replies{{kLocal, {good}}, {kSecond, {good}}}
                                 << QStringList{"127.0.0.1", "127.0.0.2"};
}

void TestNetClients::discover()
{
    QFETCH(LocatorPeer::Replies, replies);
    QFETCH(QStringList, addresses);
    LocatorPeer peer(replies);
    TFindEthernetDevice finder;
    finder.setLocator(kLocal, peer.port(), 0);
    finder.discover();

    QCOMPARE(peer.requests(), QList<QByteArray>{TFindEthernetDevice::locatorRequest()});
    QStringList found;
    for (int i = 0; i < finder.getCount(); ++i)
        found << finder.getAddress(i);
    found.sort();
    QCOMPARE(found, addresses);
}

void TestNetClients::discoverFindsNothingWhenBindFails()
{
    // A port held without address sharing cannot be bound again, as port 23 cannot without root.
    QUdpSocket holder;
    QVERIFY(holder.bind(kLocal, 0, QUdpSocket::DontShareAddress));
    LocatorPeer peer({{kLocal, {LocatorPeer::reply(kTitle)}}});
    TFindEthernetDevice finder;
    finder.setLocator(kLocal, peer.port(), holder.localPort());
    finder.discover();
    QCOMPARE(finder.getCount(), 0);
    QVERIFY(peer.requests().isEmpty());
}

void TestNetClients::getAddressOutOfRange()
{
    TFindEthernetDevice finder;
    QCOMPARE(finder.getAddress(0), QString());
    QCOMPARE(finder.getAddress(-1), QString());
    QVERIFY(!finder.getModule(0));
}

template <class Client> static void checkWholeFrame(Client& client, NetRegisterPeer& peer, quint16 port)
{
    client.setAnswerWait(3000);
    client.connectToHost("127.0.0.1", port);
    QVERIFY(client.waitForConnected(1000));
    FrameParser parser;
    QByteArray frame = NetProbe::identifierRequestFrame(parser);
    QCOMPARE(client.write(frame), qint64(frame.size()));
    QByteArray answer = client.readAnswer();
    QCOMPARE(answer, answerWithEtx());
    QCOMPARE(parser.parse(answer), 1);
    QCOMPARE(NetProbe::decodeParameterText(parser.answerData()), QString("00000042"));
    Q_UNUSED(peer)
}

static NetRegisterConfig etxConfig()
{
    NetRegisterConfig config;
    config.ecrStatus = 0x0003;
    config.splitAt = 5; // the first piece ends with the 0x03
    config.splitPauseMs = 150;
    return config;
}

void TestNetClients::telnetReadAnswerWaitsForWholeFrame()
{
    NetRegisterPeer peer(etxConfig());
    QTelnetClient client;
    checkWholeFrame(client, peer, peer.tcpPort());
}

void TestNetClients::tcpReadAnswerWaitsForWholeFrame()
{
    NetRegisterPeer peer(etxConfig());
    QTCPClient client;
    checkWholeFrame(client, peer, peer.tcpPort());
}

void TestNetClients::udpReadAnswerWaitsForWholeFrame()
{
    NetRegisterPeer peer(etxConfig());
    QUDPClient client;
    checkWholeFrame(client, peer, peer.udpPort());
}

void TestNetClients::readAnswerIsBounded()
{
    // A peer that streams without end: the read stops at its bound instead of growing.
    QTcpServer server;
    QVERIFY(server.listen(kLocal));
    QTelnetClient client;
    client.setAnswerWait(2000);
    client.connectToHost("127.0.0.1", server.serverPort());
    QVERIFY(client.waitForConnected(1000));
    QVERIFY(server.waitForNewConnection(1000));
    QTcpSocket* flood = server.nextPendingConnection();
    const QByteArray noise(64 * 1024, '\x07');
    for (int i = 0; i < 8; ++i)
        flood->write(noise);
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, flood,
                     [flood, &noise]
                     {
                         if (flood->bytesToWrite() < 4 * noise.size())
                             flood->write(noise);
                     });
    pump.start(1);
    const QByteArray answer = client.readAnswer();
    QVERIFY(answer.size() <= NetProbe::MaxReadBytes);
    QVERIFY(answer.size() > 0);
}

void TestNetClients::readLeadingBytesDiscardsGreetingOnce()
{
    NetRegisterConfig config;
    config.greeting = QByteArray::fromHex("fffb02fffb03"); // holds 0x02: left in place it would open a frame
    NetRegisterPeer peer(config);
    QTelnetClient client;
    client.setAnswerWait(1000);
    client.connectToHost("127.0.0.1", peer.tcpPort());
    QVERIFY(client.waitForConnected(1000));
    QCOMPARE(client.readLeadingBytes(), config.greeting);
    FrameParser parser;
    QByteArray frame = NetProbe::identifierRequestFrame(parser);
    client.write(frame);
    // The greeting is gone; the answer's own first bytes are not taken for it.
    QCOMPARE(client.readLeadingBytes(), QByteArray());
    QByteArray answer = client.readAnswer();
    QCOMPARE(parser.parse(answer), 1);
}

void TestNetClients::collectionEndsWithTheAnswer_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("wait");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("early");

    const QByteArray ticket = OfdServer::sessionMessage(QByteArray(300, 'T'));
    // Whole by its header's length: the collection ends with the last piece, not the wait.
    QTest::newRow("session message in pieces")
        << QList<QByteArray>{ticket.left(10), ticket.mid(10, 100), ticket.mid(110)} << false << 5000 << ticket
        << true;
    // A form the client cannot measure: everything within the wait.
    QTest::newRow("unknown form") << QList<QByteArray>{"first ", "second ", "third"} << false << 900
                                  << QByteArray("first second third") << false;
    // The server closes after its answer: nothing more can come.
    QTest::newRow("closed after the answer")
        << QList<QByteArray>{"first ", "second"} << true << 5000 << QByteArray("first second") << true;
    QTest::newRow("silent") << QList<QByteArray>() << false << 600 << QByteArray() << false;
}

void TestNetClients::collectionEndsWithTheAnswer()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, closes);
    QFETCH(int, wait);
    QFETCH(QByteArray, answer);
    QFETCH(bool, early);

    QTcpServer server;
    QVERIFY(server.listen(kLocal));
    QTCPClient client;
    client.setCollectWait(wait);
    QSignalSpy connected(&client, &QTCPClient::signalConnected);
    QSignalSpy answers(&client, &QTCPClient::signalAnswer);
    QSignalSpy readyRead(&client, &QTCPClient::signalReadyRead);
    client.connectToHost("127.0.0.1", server.serverPort());
    QVERIFY(client.waitForConnected(1000));
    QVERIFY(server.waitForNewConnection(1000));
    QTcpSocket* peer = server.nextPendingConnection();
    QCOMPARE(connected.count(), 1);
    QElapsedTimer timer;
    timer.start();
    client.startCollecting();
    for (int i = 0; i < pieces.size(); ++i)
        QTimer::singleShot(100 * i, peer,
                           [peer, piece = pieces.at(i), last = i == pieces.size() - 1, closes]
                           {
                               peer->write(piece);
                               if (last && closes)
                                   peer->disconnectFromHost();
                           });
    QVERIFY(answers.wait(wait + 2000));
    const qint64 took = timer.elapsed();
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.first().first().toByteArray(), answer);
    QVERIFY(!client.isCollecting());
    // What is collected is not told as arriving bytes besides.
    QCOMPARE(readyRead.count(), 0);
    if (early)
        QVERIFY2(took < wait / 2, qPrintable(QString::number(took)));
    else
        QVERIFY2(took >= wait - 50, qPrintable(QString::number(took)));
    // Nothing comes after the end.
    QTest::qWait(200);
    QCOMPARE(answers.count(), 1);
}

void TestNetClients::writeRefusesEmptyAndUnconnected()
{
    QTcpServer server;
    QVERIFY(server.listen(kLocal));
    QTCPClient tcp;
    QTelnetClient telnet;
    QUDPClient udp;
    QCOMPARE(tcp.write("x"), qint64(-1));
    QCOMPARE(telnet.write("x"), qint64(-1));
    QCOMPARE(udp.write("x"), qint64(-1));
    tcp.connectToHost("127.0.0.1", server.serverPort());
    QVERIFY(tcp.waitForConnected(1000));
    QCOMPARE(tcp.write(QByteArray()), qint64(-1));
    QVERIFY(server.waitForNewConnection(1000));
    QTcpSocket* peer = server.nextPendingConnection();
    QTest::qWait(50);
    QCOMPARE(peer->bytesAvailable(), qint64(0));
}

void TestNetClients::tcpClientToldOfEverySocketError()
{
    QTcpServer server;
    QVERIFY(server.listen(kLocal));
    const quint16 port = server.serverPort();
    QTCPClient client;
    QSignalSpy errors(&client, &QTCPClient::signalError);

    // The peer closes: a remote close is an error like any other.
    client.connectToHost("127.0.0.1", port);
    QVERIFY(client.waitForConnected(1000));
    QVERIFY(server.waitForNewConnection(1000));
    server.nextPendingConnection()->disconnectFromHost();
    QTRY_COMPARE(errors.count(), 1);

    // Nothing listens any more: refused.
    server.close();
    client.disconnectFromHost();
    client.connectToHost("127.0.0.1", port);
    QTRY_COMPARE(errors.count(), 2);
}

void TestNetClients::tcpClientClosesItsSocketWhenGone()
{
    QTcpServer server;
    QVERIFY(server.listen(kLocal));
    auto client = std::make_unique<QTCPClient>();
    QSignalSpy errors(client.get(), &QTCPClient::signalError);
    client->connectToHost("127.0.0.1", server.serverPort());
    QVERIFY(client->waitForConnected(1000));
    QVERIFY(server.waitForNewConnection(1000));
    QTcpSocket* peer = server.nextPendingConnection();
    QSignalSpy closed(peer, &QTcpSocket::disconnected);
    client.reset();
    QVERIFY(closed.wait(2000));
    QCOMPARE(errors.count(), 0);
}

// A stream told how many bytes a frame still lacks sleeps until they are all in: the system's poll
// honours the mark. Its peer's close, a wake and a new connection (which waits for a byte again)
// still end the wait at once.
void TestNetClients::expectedBytesEndTheWaitTogether()
{
    QTcpServer server;
    QVERIFY(server.listen(kLocal));
    QTCPClient client;
    WakeablePoll wake;
    const auto connectPeer = [&]() -> QTcpSocket*
    {
        client.connectToHost("127.0.0.1", server.serverPort());
        if (!client.waitForConnected(1000) || !server.waitForNewConnection(1000))
            return nullptr;
        return server.nextPendingConnection();
    };
    const auto send = [](QTcpSocket* peer, const QByteArray& bytes)
    {
        peer->write(bytes);
        while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(1000))
        {
        }
    };
    QTcpSocket* peer = connectPeer();
    QVERIFY(peer);

    client.expectBytes(10);
    send(peer, "0123");
    QCOMPARE(client.waitForIncoming(wake, 100), QNetClient::Waited::TimedOut);
    // The four bytes were there all along: a wait for one byte sees them at once.
    client.expectBytes(1);
    QCOMPARE(client.waitForIncoming(wake, 5000), QNetClient::Waited::Readable);
    client.expectBytes(10);
    send(peer, "456789");
    QCOMPARE(client.waitForIncoming(wake, 5000), QNetClient::Waited::Readable);
    QCOMPARE(client.takeIncoming(), QByteArray("0123456789"));

    client.expectBytes(10);
    wake.wake();
    QCOMPARE(client.waitForIncoming(wake, 5000), QNetClient::Waited::Woken);
    send(peer, "ab");
    peer->disconnectFromHost();
    QCOMPARE(client.waitForIncoming(wake, 5000), QNetClient::Waited::Readable);
    QCOMPARE(client.takeIncoming(), QByteArray("ab"));

    client.disconnectFromHost();
    peer = connectPeer();
    QVERIFY(peer);
    send(peer, "c");
    QCOMPARE(client.waitForIncoming(wake, 5000), QNetClient::Waited::Readable);
    QCOMPARE(client.takeIncoming(), QByteArray("c"));
}

void TestNetClients::reconnectRightAfterDisconnect()
{
    NetRegisterPeer peer(NetRegisterConfig{});
    QTelnetClient client;
    for (int round = 0; round < 2; ++round)
    {
        client.connectToHost("127.0.0.1", peer.tcpPort());
        QVERIFY2(client.waitForConnected(1000), qPrintable(QString("round %1").arg(round)));
        FrameParser parser;
        client.write(LinkProbe::identificationFrame(parser));
        QByteArray answer = client.readAnswer();
        QCOMPARE(parser.parse(answer), 1);
        client.disconnectFromHost();
        QVERIFY(!client.isConnected());
    }
}

QTEST_GUILESS_MAIN(TestNetClients)
#include "tst_netclients.moc"
