/*
 * Links to a register over TCP or UDP, as the protocol flag selects. Scanning and connecting share
 * one opening in the calling thread: connect, pause and drain, send a request, parse the answer.
 * When the identifier matches, both sockets move to the loop's thread, which works on them in
 * run() and hands them back at its end. The loop keeps its own copy of the flag, so changing the
 * parameters cannot switch sockets under it.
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
    // Stopping here, while the sockets still exist, matters: the base destructor runs after they
    // are destroyed and can only call its own stop.
    WiFiThread::stop();
}

void WiFiThread::setParameters(quint8 quint8Protocol, QString qstrHost, quint16 quint16Port)
{
    quint8ProtocolFlag = quint8Protocol;
    qstrHostAddress = qstrHost;
    quint16HostPort = quint16Port;
}

void WiFiThread::readSettings()
{
    const SettingsKeys::WiFiParameters stored = SettingsKeys::wifiParameters();
    // The address is stored as a number: 0xC0A80001 comes back as the text 192.168.0.1.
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
    intConnectWait = connectMs;
    intDrainWait = drainMs;
    udpClient.setAnswerWait(answerMs);
    tcpClient.setAnswerWait(answerMs);
}

bool WiFiThread::clientConnected() const
{
    return quint8ProtocolFlag ? tcpClient.isConnected() : udpClient.isConnected();
}

void WiFiThread::disconnectClient()
{
    // Both: the flag may have been changed since the connection was made.
    tcpClient.disconnectFromHost();
    udpClient.disconnectFromHost();
}

template <class Client> void WiFiThread::scanWith(Client& client)
{
    client.connectToHost(qstrHostAddress, quint16HostPort);
    if (!client.waitForConnected(intConnectWait))
    {
        // An attempt that timed out may still be connecting, and connectToHost ignores any socket
        // that is not unconnected.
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

int WiFiThread::findDevices()
{
    // The ID has to be saved before stop(), which clears it. Stopping also brings the sockets back
    // to this thread, where the scan uses them.
    const bool running = isRunning();
    const QString remembered = getDeviceID();
    if (running)
        stop();
    clearDeviceList();
    if (quint8ProtocolFlag)
        scanWith(tcpClient);
    else
        scanWith(udpClient);
    // A full answer adds three entries: interface, name and identifier. A register that gave no
    // identifier leaves two, and 2 / 3 logs as 0.
    qCInfo(lcWifi) << "scan found" << getDeviceCount() / 3 << "register(s)";
    if (running)
        connectToDevice(remembered);
    // Counts list entries rather than registers, so one full answer gives 3.
    return getDeviceCount();
}

template <class Client> int WiFiThread::connectWith(Client& client, const QString& qstrID)
{
    client.connectToHost(qstrHostAddress, quint16HostPort);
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
        // Whatever register answers at this address, the link is kept only when its identifier
        // equals the requested one.
        if (parser.parse(qbaAnswer) == 1 && NetProbe::decodeParameterText(parser.answerData()) == qstrID)
        {
            // All of this is set before startLoop: run() picks its client by the copied flag, and
            // isOpen() relies on the atomic once the thread runs.
            setDeviceID(qstrID);
            atomicConnected.store(true);
            quint8LoopProtocol = quint8ProtocolFlag;
            // The sockets belong to the loop's thread while the loop runs; run() hands them back.
            udpClient.moveToThread(this);
            tcpClient.moveToThread(this);
            startLoop();
            qCInfo(lcWifi) << "connected to" << qstrID;
            return 0;
        }
    }
    client.disconnectFromHost();
    return -1;
}

int WiFiThread::connectToDevice(QString qstrID)
{
    // Ends a running loop and closes both sockets, so the connection below starts from an
    // unconnected client in this thread.
    stop();
    return quint8ProtocolFlag ? connectWith(tcpClient, qstrID) : connectWith(udpClient, qstrID);
}

int WiFiThread::writeCommand()
{
    return quint8LoopProtocol ? writeWith(tcpClient) : writeWith(udpClient);
}

void WiFiThread::run()
{
    if (quint8LoopProtocol)
        runWith(tcpClient);
    else
        runWith(udpClient);
    // Qt lets an object be moved only from the thread it lives in, so the loop's thread does this
    // as its last act. Once stop() has waited for it, disconnectClient can close the sockets from
    // the owner's thread.
    udpClient.moveToThread(thread());
    tcpClient.moveToThread(thread());
}

void WiFiThread::moveClientsToThread(QThread* target)
{
    // Must run in the thread that currently owns the clients, for the same reason as in run().
    udpClient.moveToThread(target);
    tcpClient.moveToThread(target);
}
