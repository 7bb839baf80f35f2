/*
 * Walks the modules the locator finds, either to identify a register or to connect to the one with
 * a given identifier, then runs the byte loop inherited from the base over that connection. Both
 * walks go the same way: open a module, write a frame, parse the answer; a result of 0 moves on to
 * the next module, 2 ends the walk. They share one telnetClient, so a module is let go before the
 * next is tried. That client belongs to the loop's thread while the loop runs and is handed back
 * when it ends.
 */
#include "ethernetthread.h"

#include "linklog.h"
#include "linkprobe.h"
#include "netprobe.h"

EthernetThread::EthernetThread(QObject* parent) : TNetLinkThread(parent)
{
    bool ok = false;
    // The conversion fails for an unset variable, for text and for numbers above 65535; then, as
    // for 0, the default port stands.
    const quint16 port = qEnvironmentVariable("KD_ETHERNET_MODULE_PORT").toUShort(&ok);
    if (ok && port != 0)
        quint16ModulePort = port;
}

EthernetThread::~EthernetThread()
{
    // The loop uses telnetClient, a member of this class, so it must have ended before the members
    // are destroyed.
    stopAndWait();
}

void EthernetThread::setProbeWaits(int connectMs, int drainMs, int answerMs)
{
    intConnectWait = connectMs;
    intDrainWait = drainMs;
    telnetClient.setAnswerWait(answerMs);
}

bool EthernetThread::openModule(int i)
{
    telnetClient.connectToHost(findEthernetDevice.getAddress(i), quint16ModulePort);
    if (!telnetClient.waitForConnected(intConnectWait))
    {
        // A socket left connecting would refuse the next module.
        telnetClient.disconnectFromHost();
        return false;
    }
    NetProbe::writePauseAndDrain(telnetClient, intDrainWait);
    return true;
}

int EthernetThread::searchCore()
{
    const QString remembered = letGoForSearch();

    findEthernetDevice.discover();
    clearDeviceList();
    FrameParser parser;
    for (int i = 0; i < findEthernetDevice.getCount() && !stopSeen(); ++i)
    {
        emit signalProbing(findEthernetDevice.getAddress(i), i + 1, findEthernetDevice.getCount());
        if (!openModule(i))
            continue;
        // The parser that builds a frame also reads its answer; the reset keeps the previous
        // module's bytes out of this one's.
        parser.reset();
        const QByteArray about = LinkProbe::identificationFrame(parser);
        if (!NetProbe::writeFrame(telnetClient, about))
        {
            telnetClient.disconnectFromHost();
            continue;
        }
        telnetClient.readLeadingBytes();
        qbaAnswer = telnetClient.readAnswer();
        const int r = parser.parse(qbaAnswer);
        if (r == 0)
        {
            telnetClient.disconnectFromHost();
            continue;
        }
        if (r == 2)
        {
            // A register that refuses or garbles the identification ends the scan.
            qCWarning(lcEthernet) << "damaged or refused identification answer";
            telnetClient.disconnectFromHost();
            break;
        }
        appendDeviceInfo(TFindEthernetDevice::getInterfaceName(telnetClient.localAddress()));
        appendDeviceInfo(NetProbe::identificationName(parser.answerData()));
        parser.reset();
        const QByteArray request = NetProbe::identifierRequestFrame(parser);
        // The identifier is a second exchange on the same connection, and its answer is added only
        // when it parses whole.
        if (NetProbe::writeFrame(telnetClient, request))
        {
            qbaAnswer = telnetClient.readAnswer();
            if (parser.parse(qbaAnswer) == 1)
                appendDeviceInfo(NetProbe::decodeParameterText(parser.answerData()));
        }
        // The first register found ends the scan; its connection stays open.
        break;
    }

    // A fully identified register adds three entries (interface, name, identifier), hence the
    // division; the value returned below counts entries, not registers.
    qCInfo(lcEthernet) << "scan found" << getDeviceCount() / 3 << "register(s)";
    rejoinAfterSearch(remembered);
    return getDeviceCount();
}

int EthernetThread::connectCore(const QString& qstrID)
{
    telnetClient.disconnectFromHost();
    findEthernetDevice.discover();
    FrameParser parser;
    for (int i = 0; i < findEthernetDevice.getCount() && !stopSeen(); ++i)
    {
        if (!openModule(i))
            continue;
        parser.reset();
        const QByteArray request = NetProbe::identifierRequestFrame(parser);
        if (!NetProbe::writeFrame(telnetClient, request))
        {
            telnetClient.disconnectFromHost();
            continue;
        }
        telnetClient.readLeadingBytes();
        qbaAnswer = telnetClient.readAnswer();
        const int r = parser.parse(qbaAnswer);
        // The identifier must match exactly. A register with another one is let go and the walk
        // goes on, as it does after an answer that did not parse whole.
        if (r == 1 && NetProbe::decodeParameterText(parser.answerData()) == qstrID)
        {
            setDeviceID(qstrID);
            atomicConnected.store(true);
            qCInfo(lcEthernet) << "connected to" << qstrID;
            return 0;
        }
        telnetClient.disconnectFromHost();
        if (r == 2)
            break;
    }
    telnetClient.disconnectFromHost();
    return -1;
}

int EthernetThread::connectToDevice(QString qstrID)
{
    // The order matters: the old loop must end before connectCore() uses the sockets from this
    // thread, and they must move before the new loop starts.
    stopAndWait();
    if (connectCore(qstrID) != 0)
        return -1;
    // The sockets belong to the loop's thread while the loop runs; run() hands them back.
    moveClientsToThread(this);
    startLoop();
    return 0;
}

bool EthernetThread::clientConnected() const
{
    return telnetClient.isConnected();
}

void EthernetThread::disconnectClient()
{
    telnetClient.disconnectFromHost();
}

int EthernetThread::writeCommand()
{
    return writeWith(telnetClient);
}

void EthernetThread::run()
{
    runWith(telnetClient);
    // Done here, at the end of the loop's own thread, because Qt lets an object be moved only from
    // the thread it lives in. thread() is the one this object belongs to, not the loop's.
    moveClientsToThread(thread());
}

void EthernetThread::moveClientsToThread(QThread* target)
{
    telnetClient.moveToThread(target);
    findEthernetDevice.moveToThread(target);
}
