/*
 * Finds and connects to a register at one configured host and port, over TCP when the protocol
 * flag is nonzero and over UDP otherwise. The scan and the connect take the same steps with either
 * client: open, send the pause and drain, then send a request and parse its answer. A successful
 * connect fixes the transport for the loop. connectToDevice() then moves both clients to the
 * loop's thread before starting it, and run() moves them back when it ends.
 */
#include "wifithread.h"

#include "linklog.h"

#include <QHostAddress>

#include "linkprobe.h"
#include "netprobe.h"
#include "tfindethernetdevice.h"

WiFiThread::WiFiThread(QObject* parent) : TNetLinkThread(parent), qstrHostAddress(SettingsKeys::DefaultHost)
{
}

WiFiThread::~WiFiThread()
{
    // The loop uses the client members, so it has to end here, before they are destroyed; a base
    // class destructor would run too late for that.
    stopAndWait();
}

void WiFiThread::setParameters(quint8 quint8Protocol, QString qstrHost, quint16 quint16Port)
{
    QMutexLocker locker(&mutexParameters);
    quint8ProtocolFlag = quint8Protocol;
    qstrHostAddress = qstrHost;
    quint16HostPort = quint16Port;
}

quint8 WiFiThread::getProtocol() const
{
    QMutexLocker locker(&mutexParameters);
    return quint8ProtocolFlag;
}

QString WiFiThread::getHost() const
{
    QMutexLocker locker(&mutexParameters);
    return qstrHostAddress;
}

quint16 WiFiThread::getPort() const
{
    QMutexLocker locker(&mutexParameters);
    return quint16HostPort;
}

void WiFiThread::readSettings()
{
    const SettingsKeys::WiFiParameters stored = SettingsKeys::wifiParameters();
    setParameters(stored.protocol, QHostAddress(stored.ip).toString(), stored.port);
}

bool WiFiThread::writeSettings(quint8 quint8Protocol, const QString& qstrHost, quint16 quint16Port)
{
    SettingsKeys::WiFiParameters parameters;
    parameters.protocol = quint8Protocol;
    // 0 when the text is not an IPv4 address.
    parameters.ip = QHostAddress(qstrHost).toIPv4Address();
    parameters.port = quint16Port;
    return SettingsKeys::setWiFiParameters(parameters);
}

void WiFiThread::setProbeWaits(int connectMs, int drainMs, int answerMs)
{
    // The answer wait goes to both clients, so it holds whichever protocol is chosen later.
    intConnectWait = connectMs;
    intDrainWait = drainMs;
    udpClient.setAnswerWait(answerMs);
    tcpClient.setAnswerWait(answerMs);
}

bool WiFiThread::clientConnected() const
{
    return getProtocol() ? tcpClient.isConnected() : udpClient.isConnected();
}

QObject* WiFiThread::loopClient()
{
    // The two client types differ, so the casts give both branches one type.
    return quint8LoopProtocol ? static_cast<QObject*>(&tcpClient) : static_cast<QObject*>(&udpClient);
}

void WiFiThread::disconnectClient()
{
    // Both: the flag may have been changed since the connection was made.
    tcpClient.disconnectFromHost();
    udpClient.disconnectFromHost();
}

// A register that answers both requests adds three entries in this order: the local interface's
// name, the name from its identification, and its identifier.
template <class Client> void WiFiThread::scanWith(Client& client, const QString& host, quint16 port)
{
    client.connectToHost(host, port);
    if (!client.waitForConnected(intConnectWait))
    {
        client.disconnectFromHost();
        return;
    }
    NetProbe::writePauseAndDrain(client, intDrainWait);
    FrameParser parser;
    if (NetProbe::writeFrame(client, LinkProbe::identificationFrame(parser)))
    {
        qbaAnswer = client.readAnswer();
        if (parser.parse(qbaAnswer) == 1)
        {
            appendDeviceInfo(TFindEthernetDevice::getInterfaceName(client.localAddress()));
            appendDeviceInfo(NetProbe::identificationName(parser.answerData()));
            // The same parser serves the second request, so the name has to be taken from the
            // first answer before this reset.
            parser.reset();
            if (NetProbe::writeFrame(client, NetProbe::identifierRequestFrame(parser)))
            {
                qbaAnswer = client.readAnswer();
                if (parser.parse(qbaAnswer) == 1)
                    appendDeviceInfo(NetProbe::decodeParameterText(parser.answerData()));
            }
        }
    }
    client.disconnectFromHost();
}

int WiFiThread::searchCore()
{
    // The scan uses the same clients as a live connection, so that connection is let go first.
    // What is remembered here goes to rejoinAfterSearch() once the scan has closed its own.
    const QString remembered = letGoForSearch();

    clearDeviceList();
    // Copies taken once, so a setParameters() call during the probe does not affect it.
    const quint8 protocol = getProtocol();
    const QString host = getHost();
    const quint16 port = getPort();
    emit signalProbing(QStringLiteral("%1:%2").arg(host).arg(port), 1, 1);
    if (protocol)
        scanWith(tcpClient, host, port);
    else
        scanWith(udpClient, host, port);
    // With three entries for a register, a count of 3 logs 1, while the function returns the 3.
    qCInfo(lcWifi) << "scan found" << getDeviceCount() / 3 << "register(s)";
    rejoinAfterSearch(remembered);
    return getDeviceCount();
}

template <class Client>
int WiFiThread::connectWith(Client& client, const QString& host, quint16 port, const QString& qstrID)
{
    client.connectToHost(host, port);
    if (!client.waitForConnected(intConnectWait))
    {
        client.disconnectFromHost();
        return -1;
    }
    NetProbe::writePauseAndDrain(client, intDrainWait);
    FrameParser parser;
    if (NetProbe::writeFrame(client, NetProbe::identifierRequestFrame(parser)))
    {
        qbaAnswer = client.readAnswer();
        if (parser.parse(qbaAnswer) == 1 && NetProbe::decodeParameterText(parser.answerData()) == qstrID)
            return 0;
    }
    client.disconnectFromHost();
    return -1;
}

int WiFiThread::connectCore(const QString& qstrID)
{
    disconnectClient();
    const quint8 protocol = getProtocol();
    const QString host = getHost();
    const quint16 port = getPort();
    const int result =
        protocol ? connectWith(tcpClient, host, port, qstrID) : connectWith(udpClient, host, port, qstrID);
    // A failed attempt leaves before the identifier, the connected flag and the loop's transport
    // are set.
    if (result != 0)
        return -1;
    setDeviceID(qstrID);
    atomicConnected.store(true);
    // The loop works with this transport until the next connect.
    quint8LoopProtocol = protocol;
    qCInfo(lcWifi) << "connected to" << qstrID;
    return 0;
}

int WiFiThread::connectToDevice(QString qstrID)
{
    // The loop has to end first: connectCore() uses the clients on the calling thread, and run()
    // gives them back as its last step.
    stopAndWait();
    if (connectCore(qstrID) != 0)
        return -1;
    // The sockets belong to the loop's thread while the loop runs; run() hands them back.
    moveClientsToThread(this);
    startLoop();
    return 0;
}

int WiFiThread::writeCommand()
{
    return quint8LoopProtocol ? writeWith(tcpClient) : writeWith(udpClient);
}

void WiFiThread::run()
{
    // A connect made on this thread may switch the transport: the loop goes on with the other
    // client until it is told to end.
    while (atomicStop.load() != RunStop)
    {
        if (quint8LoopProtocol)
            runWith(tcpClient);
        else
            runWith(udpClient);
    }
    // Qt lets an object be moved away only from the thread it lives in, so this has to happen
    // here, still on the loop's thread.
    moveClientsToThread(thread());
}

void WiFiThread::moveClientsToThread(QThread* target)
{
    // Both move, because a connect made on the loop's thread may switch to the other one.
    udpClient.moveToThread(target);
    tcpClient.moveToThread(target);
}
