/*
 * Moves protocol frames between a register and the layer above over one TCP or UDP socket. Probing
 * and connecting run with blocking waits on the caller's thread; once the identifier matches, both
 * sockets move to the loop's thread and startLoop() starts it. From then on the slots only leave a
 * frame in qbaCommand under mutexCommand and wake the loop, which writes it and emits what
 * arrives. run() returns the sockets when it ends, so stop() has to come before any new probe or
 * connection.
 */
#include "wifithread.h"

#include <QHostAddress>
#include <QSettings>

#include "linkprobe.h"
#include "netprobe.h"
#include "netlinkloop.h"
#include "tfindethernetdevice.h"

const char* const WiFiThread::KeyProtocol = "protocol";
const char* const WiFiThread::KeyIP = "ip";
const char* const WiFiThread::KeyPort = "port";
const char* const WiFiThread::DefaultHost = "192.168.1.93";

WiFiThread::WiFiThread(QObject* parent)
    : TInterfaceThread(parent), qstrHostAddress(DefaultHost), intConnectWait(NetProbe::DefaultConnectWait),
      intDrainWait(NetProbe::DefaultDrainWait)
{
}

WiFiThread::~WiFiThread()
{
    // The link is ended here because the sockets are members, destroyed before the base class
    // destructor runs.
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
    QSettings settings;
    // The defaults serve only absent keys: a stored value that is no number turns into 0, which
    // means UDP here and port 0 below.
    const quint8 protocol = quint8(settings.value(KeyProtocol, DefaultProtocol).toUInt());
    const quint32 ip = settings.value(KeyIP, QHostAddress(DefaultHost).toIPv4Address()).toUInt();
    const quint16 port = quint16(settings.value(KeyPort, DefaultPort).toUInt());
    setParameters(protocol, QHostAddress(ip).toString(), port);
}

void WiFiThread::writeSettings(quint8 quint8Protocol, const QString& qstrHost, quint16 quint16Port)
{
    QSettings settings;
    settings.setValue(KeyProtocol, uint(quint8Protocol));
    // Text that is no IPv4 address gives 0, which readSettings() turns into 0.0.0.0.
    settings.setValue(KeyIP, uint(QHostAddress(qstrHost).toIPv4Address()));
    settings.setValue(KeyPort, uint(quint16Port));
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

template <class Client>
void WiFiThread::scanWith(Client& client)
{
    client.connectToHost(qstrHostAddress, quint16HostPort);
    if (!client.waitForConnected(intConnectWait))
    {
        client.disconnectFromHost();
        return;
    }
    NetProbe::writePauseAndDrain(client, intDrainWait);
    // Bytes left in the parser from an earlier exchange would otherwise be joined to this answer;
    // the second request below needs the same reset.
    resetAnswerParser();
    if (NetProbe::writeFrame(client, LinkProbe::identificationFrame()))
    {
        qbaAnswer = client.readAnswer();
        if (parseAnswerFrame(qbaAnswer) == 1)
        {
                // The socket's own address tells through which network interface the register was
                // reached.
                appendDeviceInfo(TFindEthernetDevice::getInterfaceName(client.localAddress()));
            appendDeviceInfo(NetProbe::identificationName(getAnswerData()));
            resetAnswerParser();
            if (NetProbe::writeFrame(client, NetProbe::identifierRequestFrame()))
            {
                qbaAnswer = client.readAnswer();
                if (parseAnswerFrame(qbaAnswer) == 1)
                    appendDeviceInfo(NetProbe::decodeParameterText(getAnswerData()));
            }
        }
    }
    client.disconnectFromHost();
}

int WiFiThread::findDevices()
{
    const bool running = isRunning();
    // Taken before stop(), which clears the identifier.
    const QString remembered = getDeviceID();
    if (running)
        stop();
    clearDeviceList();
    if (quint8ProtocolFlag)
        scanWith(tcpClient);
    else
        scanWith(udpClient);
    // A scan interrupts a running link and then restores it. The result is not reported: if the
    // register no longer gives the remembered identifier, the link stays closed.
    if (running)
        connectToDevice(remembered);
    return getDeviceCount();
}

template <class Client>
int WiFiThread::connectWith(Client& client, const QString& qstrID)
{
    client.connectToHost(qstrHostAddress, quint16HostPort);
    if (!client.waitForConnected(intConnectWait))
    {
        client.disconnectFromHost();
        return -1;
    }
    NetProbe::writePauseAndDrain(client, intDrainWait);
    resetAnswerParser();
    if (NetProbe::writeFrame(client, NetProbe::identifierRequestFrame()))
    {
        qbaAnswer = client.readAnswer();
        // The address alone is not enough: another register may answer there now, so the
        // identifier it reports must equal the requested one.
        if (parseAnswerFrame(qbaAnswer) == 1 && NetProbe::decodeParameterText(getAnswerData()) == qstrID)
        {
            setDeviceID(qstrID);
            // Set before the loop starts, because isOpen() relies on this flag as soon as the
            // thread runs.
            atomicConnected.store(true);
            quint8LoopProtocol = quint8ProtocolFlag;
            // The sockets belong to the loop's thread while the loop runs; run() hands them back.
            udpClient.moveToThread(this);
            tcpClient.moveToThread(this);
            startLoop();
            return 0;
        }
    }
    client.disconnectFromHost();
    return -1;
}

int WiFiThread::connectToDevice(QString qstrID)
{
    // Brings the sockets back to this thread; it also means that a failed attempt leaves no
    // earlier link open.
    stop();
    return quint8ProtocolFlag ? connectWith(tcpClient, qstrID) : connectWith(udpClient, qstrID);
}

bool WiFiThread::isOpen()
{
    // While the loop runs the sockets belong to its thread, so the answer is the copy that the
    // loop refreshes on each pass.
    if (isRunning())
        return atomicConnected.load();
    return clientConnected();
}

void WiFiThread::stop()
{
    // The loop has to end first: until run() has handed the sockets back, disconnectClient() must
    // not touch them from here.
    TInterfaceThread::stop();
    disconnectClient();
    atomicConnected.store(false);
    setDeviceID(QString());
}

int WiFiThread::writeCommand()
{
    const bool tcp = quint8LoopProtocol != 0;
    if (!(tcp ? tcpClient.isConnected() : udpClient.isConnected()))
        return -1;
    QMutexLocker locker(&mutexCommand);
    int written = 0;
    // An empty frame counts as written with 0 bytes and clears the pending flag; a negative result
    // leaves the flag set.
    if (!qbaCommand.isEmpty())
        written = int(tcp ? tcpClient.write(qbaCommand) : udpClient.write(qbaCommand));
    if (written >= 0)
        quint8Pending = 0;
    return written;
}

int WiFiThread::slotFullCommand(QByteArray& qba)
{
    if (!isOpen())
    {
        // The connection dropped under a running loop: the frame is lost, but the layer
        // starts its answer clock and ends the command as unanswered instead of waiting.
        if (isRunning())
            emit sendCommandIsSend();
        return -1;
    }
    {
        QMutexLocker locker(&mutexCommand);
        // There is one place and no queue: a frame handed over before the last one was written
        // replaces it. Returning 0 therefore means accepted, not sent.
        qbaCommand = qba;
        quint8Pending = 1;
        ++quint32Generation;
    }
    wakeLoop();
    return 0;
}

void WiFiThread::slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation)
{
    Q_UNUSED(intSizeConfirmation)
    if (!isOpen())
        return;
    {
        QMutexLocker locker(&mutexCommand);
        // A confirmation is a single byte and shares the place of the full frames. Without a
        // connection it is dropped with no signal, as no command waits on it here.
        qbaCommand = QByteArray(1, char(quint8Confirmation));
        quint8Pending = 1;
        ++quint32Generation;
    }
    wakeLoop();
}

void WiFiThread::wakeLoop()
{
    NetLinkLoop::wake(mutexWake, dispatcherLoop);
}

template <class Client>
void WiFiThread::runWith(Client& client)
{
    NetLinkLoop loop(mutexWake, dispatcherLoop);
    boolStuck = false;
    for (;;)
    {
        loop.processEvents();
        if (atomicStop.load() != 0)
            break;
        atomicConnected.store(client.isConnected());
        bool pending;
        quint32 generation;
        {
            QMutexLocker locker(&mutexCommand);
            pending = quint8Pending != 0;
            generation = quint32Generation;
        }
        // A frame that failed is skipped until another replaces it. If generation 7 can't be
        // written, quint32Stuck becomes 7 and later passes ignore it; the next frame makes the
        // generation 8 and is tried.
        if (pending && !(boolStuck && generation == quint32Stuck))
        {
            emit sendStartCommunication();
            // writeCommand clears the pending flag with the frame it wrote, under one lock: a
            // confirmation handed over right after the write stays pending.
            if (writeCommand() >= 0)
            {
                emit sendWrittenToPort();
                emit sendCommandIsSend();
            }
            else
            {
                // The connection dropped: the frame stays pending until stop, and the layer
                // is told once, so that its time-out ends the command.
                boolStuck = true;
                quint32Stuck = generation;
                emit sendCommandIsSend();
            }
        }
        if (client.bytesAvailable() == 0)
        {
            loop.waitForWork();
            continue;
        }
        loop.gather();
        // Whatever has arrived is passed on unparsed, so one signal may carry only part of an
        // answer.
        qbaAnswer = client.readAvailable();
        if (!qbaAnswer.isEmpty())
            emit sendGetAnswer(qbaAnswer);
    }
}

void WiFiThread::run()
{
    if (quint8LoopProtocol)
        runWith(tcpClient);
    else
        runWith(udpClient);
    // Done here because Qt lets an object be moved only from the thread it lives in. thread() is
    // the thread that this QThread object itself belongs to, not the loop's.
    udpClient.moveToThread(thread());
    tcpClient.moveToThread(thread());
}
