/*
 * Reaches a register behind a serial-to-Ethernet module over TCP: discovery yields addresses, each
 * module is opened and asked who it is, and the first that fits keeps its connection.
 * startConnected() then gives the socket to the loop's thread, where run() writes the frame the
 * slots leave under mutexCommand and emits the bytes that come back. Other threads may use the
 * socket only while the loop is stopped, so both searches stop a running loop first.
 */
#include "ethernetthread.h"

#include "linkprobe.h"
#include "netprobe.h"
#include "netlinkloop.h"

EthernetThread::EthernetThread(QObject* parent)
    : TInterfaceThread(parent), intConnectWait(NetProbe::DefaultConnectWait), intDrainWait(NetProbe::DefaultDrainWait)
{
}

EthernetThread::~EthernetThread()
{
    // Must come before the members are destroyed, as the loop uses the socket and both mutexes.
    // The qualified name makes plain that a destructor reaches no subclass's override.
    EthernetThread::stop();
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

// Leaves at most one register in the list, since the first that answers ends the scan. A running
// loop is stopped for the scan and its register connected again at the end; the identifier is read
// first because stop() clears it.
int EthernetThread::findDevices()
{
    const bool running = isRunning();
    const QString remembered = getDeviceID();
    if (running)
        stop();

    findEthernetDevice.discover();
    clearDeviceList();
    for (int i = 0; i < findEthernetDevice.getCount(); ++i)
    {
        if (!openModule(i))
            continue;
        resetAnswerParser();
        const QByteArray about = LinkProbe::identificationFrame();
        if (!NetProbe::writeFrame(telnetClient, about))
        {
            telnetClient.disconnectFromHost();
            continue;
        }
        telnetClient.readLeadingBytes();
        qbaAnswer = telnetClient.readAnswer();
        const int r = parseAnswerFrame(qbaAnswer);
        // 0 means that no whole frame came, so the module is passed over and the next one is
        // tried.
        if (r == 0)
        {
            telnetClient.disconnectFromHost();
            continue;
        }
        if (r == 2)
        {
            // A register that refuses or garbles the identification ends the scan.
            telnetClient.disconnectFromHost();
            break;
        }
        appendDeviceInfo(TFindEthernetDevice::getInterfaceName(telnetClient.localAddress()));
        appendDeviceInfo(NetProbe::identificationName(getAnswerData()));
        // Both exchanges go through the calling thread's one parser, so the name is taken out
        // before the parser is made ready for the second answer.
        resetAnswerParser();
        const QByteArray request = NetProbe::identifierRequestFrame();
        if (NetProbe::writeFrame(telnetClient, request))
        {
            qbaAnswer = telnetClient.readAnswer();
            // Without a good answer here the register stays in the list with its interface and
            // name alone.
            if (parseAnswerFrame(qbaAnswer) == 1)
                appendDeviceInfo(NetProbe::decodeParameterText(getAnswerData()));
        }
        // The first register found ends the scan; its connection stays open.
        break;
    }

    // connectToDevice() closes the connection the scan left open and runs its own discovery; the
    // count returned below does not depend on whether it succeeds.
    if (running)
        connectToDevice(remembered);
    return getDeviceCount();
}

// Returns 0 with the loop started, or -1 with the socket closed. It skips the identification and
// compares the text of parameter 10 with qstrID: a register with another identifier is left and
// the search goes on, while a refused or damaged answer (2) ends it.
int EthernetThread::connectToDevice(QString qstrID)
{
    stop();
    findEthernetDevice.discover();
    for (int i = 0; i < findEthernetDevice.getCount(); ++i)
    {
        if (!openModule(i))
            continue;
        resetAnswerParser();
        const QByteArray request = NetProbe::identifierRequestFrame();
        if (!NetProbe::writeFrame(telnetClient, request))
        {
            telnetClient.disconnectFromHost();
            continue;
        }
        telnetClient.readLeadingBytes();
        qbaAnswer = telnetClient.readAnswer();
        const int r = parseAnswerFrame(qbaAnswer);
        if (r == 1 && NetProbe::decodeParameterText(getAnswerData()) == qstrID)
        {
            startConnected(qstrID);
            return 0;
        }
        telnetClient.disconnectFromHost();
        if (r == 2)
            break;
    }
    telnetClient.disconnectFromHost();
    return -1;
}

void EthernetThread::startConnected(const QString& qstrID)
{
    setDeviceID(qstrID);
    // Set before the loop starts, because isOpen() goes by this flag alone once the thread runs.
    atomicConnected.store(true);
    // The socket belongs to the loop's thread while the loop runs; run() hands it back.
    telnetClient.moveToThread(this);
    startLoop();
}

// While the loop runs, the answer is what the loop last saw of the socket, so a dropped connection
// shows only after its next pass.
bool EthernetThread::isOpen()
{
    if (isRunning())
        return atomicConnected.load();
    return telnetClient.isConnected();
}

// The order matters: the socket may be closed here only once run() has ended and moved it back to
// this object's thread.
void EthernetThread::stop()
{
    TInterfaceThread::stop();
    telnetClient.disconnectFromHost();
    atomicConnected.store(false);
    setDeviceID(QString());
}

// Returns the bytes written, 0 for an empty command, or a negative number when there is no
// connection or the write fails; in that last case quint8Pending stays set.
int EthernetThread::writeCommand()
{
    if (!telnetClient.isConnected())
        return -1;
    QMutexLocker locker(&mutexCommand);
    const int written = qbaCommand.isEmpty() ? 0 : int(telnetClient.write(qbaCommand));
    if (written >= 0)
        quint8Pending = 0;
    return written;
}

int EthernetThread::slotFullCommand(QByteArray& qba)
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
        // Frame, flag and generation change under one lock, so the loop cannot pair a new frame
        // with an old count. There is a single slot and no queue: a frame not yet written is
        // replaced.
        QMutexLocker locker(&mutexCommand);
        qbaCommand = qba;
        quint8Pending = 1;
        ++quint32Generation;
    }
    wakeLoop();
    return 0;
}

// Uses the same slot as a command frame, with the confirmation as its one byte. Without a
// connection it is dropped silently, with no sendCommandIsSend().
void EthernetThread::slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation)
{
    Q_UNUSED(intSizeConfirmation)
    if (!isOpen())
        return;
    {
        QMutexLocker locker(&mutexCommand);
        qbaCommand = QByteArray(1, char(quint8Confirmation));
        quint8Pending = 1;
        ++quint32Generation;
    }
    wakeLoop();
}

void EthernetThread::wakeLoop()
{
    NetLinkLoop::wake(mutexWake, dispatcherLoop);
}

void EthernetThread::run()
{
    NetLinkLoop loop(mutexWake, dispatcherLoop);
    boolStuck = false;
    for (;;)
    {
        loop.processEvents();
        if (atomicStop.load() != 0)
            break;
        atomicConnected.store(telnetClient.isConnected());
        bool pending;
        quint32 generation;
        {
            QMutexLocker locker(&mutexCommand);
            pending = quint8Pending != 0;
            generation = quint32Generation;
        }
        // If the frame of generation 5 cannot be written, quint32Stuck becomes 5 and later passes
        // skip it; the next frame handed over makes the generation 6 and is tried again.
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
        // Sleeps only when there is nothing to read, then starts again from the top, so that a
        // stop, the connection state and a new frame are looked at before the next read.
        if (telnetClient.bytesAvailable() == 0)
        {
            loop.waitForWork();
            continue;
        }
        loop.gather();
        qbaAnswer = telnetClient.readAvailable();
        if (!qbaAnswer.isEmpty())
            emit sendGetAnswer(qbaAnswer);
    }
    // Qt lets an object be moved only from the thread it lives in, so the loop itself has to give
    // the socket back before it ends.
    telnetClient.moveToThread(thread());
}
