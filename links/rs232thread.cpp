#include "rs232thread.h"

#include "deviceprofile.h"
#include "framecodec.h"
#include "linklog.h"
#include "linkprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSerialPortInfo>

namespace
{
// Longest wait of a pass whose port failed or refused the frame; a new frame and stop() end it.
constexpr int LoopWaitMs = 20;
// Longest single wait for the port to take bytes, so stop() is seen promptly.
constexpr int WriteWaitStepMs = 50;
// A frame the line takes longer than this to send has its start told before the write, so the
// window shows the upload meanwhile; a shorter one has it told with the rest of its report.
constexpr qint64 StartToldBeforeMs = 50;
// Start, eight data bits and stop.
constexpr qint64 BitsPerByte = 10;
// What a line's last bytes take beyond their own time to be readable, in character times and
// microseconds: a 16550 hands over bytes below its receive trigger only after four character
// times of silence (0.35 ms at 115,200 baud), and the interrupt and the push to the terminal take
// some tens of microseconds more; about half a millisecond at 115,200 baud in all.
constexpr qint64 LastBytesCharacters = 4;
constexpr qint64 LastBytesUs = 150;

RS232Thread::PortListProvider& portListProvider()
{
    static RS232Thread::PortListProvider provider = &RS232Thread::systemPortNames;
    return provider;
}
} // namespace

RS232Thread::RS232Thread(QObject* parent) : TInterfaceThread(parent)
{
    qvecBaudRates = {115200, 57600, 19200, 9600};
    serialPort.setSettings(portSettings);
}

RS232Thread::~RS232Thread()
{
    stopAndWait();
}

void RS232Thread::setPortListProvider(PortListProvider provider)
{
    portListProvider() = provider ? std::move(provider) : PortListProvider(&RS232Thread::systemPortNames);
}

QStringList RS232Thread::systemPortNames()
{
    QStringList names;
#ifdef Q_OS_WIN
    for (int i = 1; i <= 255; ++i)
        names.append(QStringLiteral("COM%1").arg(i));
#else
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names.append(info.systemLocation());
#endif
    // Lines the system does not list (a pseudo-terminal, a converter's own node) are named in
    // KD_EXTRA_SERIAL_PORTS, separated as in PATH.
    const QStringList extra =
        qEnvironmentVariable("KD_EXTRA_SERIAL_PORTS").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& name : extra)
        if (!names.contains(name))
            names.append(name);
    return names;
}

void RS232Thread::setProbeWaits(int drainMs, int answerMs)
{
    intDrainMs = qMax(0, drainMs);
    intAnswerMs = qMax(0, answerMs);
}

void RS232Thread::setWriteGiveUp(int milliseconds)
{
    intWriteGiveUpMs = qMax(0, milliseconds);
}

bool RS232Thread::isOpen()
{
    return serialPort.isOpen();
}

QString RS232Thread::portName() const
{
    return serialPort.portName();
}

void RS232Thread::closeLink()
{
    // A rate change waiting for the loop's end has nothing left to change.
    intRatePending.store(0);
    serialPort.close();
    setDeviceID(QString());
}

void RS232Thread::wakeLoop()
{
    serialPort.wake();
}

void RS232Thread::getPortList(QVector<QString>& qvecPorts)
{
    qvecPorts.clear();
    QStringList busy;
    const QStringList names = portListProvider()();
    for (const QString& name : names)
    {
        setPort(name);
        if (serialPort.isOpen())
        {
            qvecPorts.append(name);
            serialPort.close();
        }
        else if (serialPort.isBusy())
        {
            qCWarning(lcRs232) << "port" << name << "is held by another program";
            busy << name;
        }
    }
    QMutexLocker locker(&mutexBusy);
    qslBusy = busy;
}

QStringList RS232Thread::busyPorts() const
{
    QMutexLocker locker(&mutexBusy);
    return qslBusy;
}

void RS232Thread::setPort(QString qstrName)
{
    serialPort.close();
    serialPort.setPortName(qstrName);
    serialPort.setSettings(portSettings);
    serialPort.open();
}

int RS232Thread::getBaudRateIndex()
{
    // A change waiting for the loop's end is the rate in use from the caller's side.
    const int pending = intRatePending.load();
    return qvecBaudRates.indexOf(pending != 0 ? pending : serialPort.settings().baudRate);
}

void RS232Thread::setBaudRateByIndex(int index)
{
    if (index < 0 || index >= qvecBaudRates.size())
        return;
    portSettings.baudRate = qvecBaudRates.at(index);
    if (intRatePending.load() != 0)
    {
        // A change already waits for the loop's end: it takes this rate instead.
        intRatePending.store(portSettings.baudRate);
        return;
    }
    if (!serialPort.isOpen())
    {
        serialPort.setSettings(portSettings);
        return;
    }
    // The loop owns the port while it runs: it is told to end, and once it has, the rate
    // changes and it goes on with whatever frame is still pending. A stop asked meanwhile has
    // closed the port by then, and the loop stays ended.
    const bool running = atomicStop.load() == RunWork && isRunning();
    intRatePending.store(portSettings.baudRate);
    endLoopThen(
        [this, running]()
        {
            const int rate = intRatePending.exchange(0);
            if (rate == 0 || !serialPort.isOpen())
                return;
            if (!serialPort.setBaudRate(rate))
                setPort(serialPort.portName());
            if (running && serialPort.isOpen() && loopGone())
                startRun(RunWork);
        });
}

void RS232Thread::setBaudRate(int baudRate)
{
    setBaudRateByIndex(qvecBaudRates.indexOf(baudRate));
}

bool RS232Thread::writeAll(const QByteArray& bytes, int giveUpMs)
{
    QElapsedTimer clock;
    clock.start();
    int offset = 0;
    while (offset < bytes.size())
    {
        const qint64 n = serialPort.write(bytes.constData() + offset, bytes.size() - offset);
        if (n > 0)
        {
            offset += int(n);
            clock.restart();
            continue;
        }
        if (n < 0 || clock.elapsed() >= giveUpMs || stopAskedHere())
            return false;
        serialPort.waitForWritable(int(qMin<qint64>(WriteWaitStepMs, giveUpMs - clock.elapsed())));
    }
    serialPort.flush();
    return true;
}

bool RS232Thread::ask(FrameParser& parser, const QByteArray& frame)
{
    if (!writeAll(frame, intWriteGiveUpMs))
        return false;
    // A scan given up does not wait the window out.
    if (!pauseHere(intAnswerMs))
        return false;
    // One read of what came within the window; a slower register does not count.
    if (serialPort.bytesAvailable() == 0)
        return false;
    qbaAnswer = serialPort.readAll();
    return LinkProbe::feedAnswer(parser, qbaAnswer) == 1;
}

bool RS232Thread::probe(const QString& qstrPortName, int baudRate, FrameParser& parser,
                        const QByteArray& frame)
{
    portSettings.baudRate = baudRate;
    setPort(qstrPortName);
    if (!serialPort.isOpen())
        return false;
    // A lone 0x05 ends whatever the register was half-way through; drop what it says to it.
    if (!writeAll(QByteArray(1, char(Frame::Paused)), intWriteGiveUpMs))
    {
        serialPort.close();
        return false;
    }
    if (!pauseHere(intDrainMs))
    {
        serialPort.close();
        return false;
    }
    serialPort.readAll();
    if (!ask(parser, frame))
    {
        qCWarning(lcRs232) << "no good answer on" << qstrPortName << "at" << baudRate;
        serialPort.close();
        return false;
    }
    return true;
}

int RS232Thread::searchCore()
{
    const bool wasOpen = serialPort.isOpen();
    const QString qstrOldName = serialPort.portName();
    const TPortSettings oldSettings = serialPort.settings();
    const QString qstrOldID = getDeviceID();
    const bool confirm = DeviceProfile::current().identityByStoredNumber;

    // The search talks on the line itself: what the loop held of a frame is of no use after it.
    heldFrame.reset();
    serialPort.close();
    setDeviceID(QString());
    QVector<QString> ports;
    getPortList(ports);
    QStringList found;
    for (int i = 0; i < ports.size(); ++i)
    {
        const QString& port = ports.at(i);
        emit signalProbing(port, i + 1, ports.size());
        bool listed = false;
        for (int rate : qAsConst(qvecBaudRates))
        {
            // A stop asked for meanwhile ends the search with what it has found.
            if (stopSeen())
                break;
            FrameParser parser;
            QString number;
            QString equipment;
            if (!probe(port, rate, parser, LinkProbe::identificationFrame(parser)) ||
                !LinkProbe::takeIdentification(parser, number, equipment))
            {
                serialPort.close();
                continue;
            }
            // One row per port, however many rates the register answers at.
            if (!listed)
                found << port << equipment << number;
            listed = true;
            // Confirmed by the number it keeps, asked at once on the same line; without it the
            // next rate is tried.
            QString stored;
            const bool confirmed = !confirm || (ask(parser, LinkProbe::storedNumberFrame(parser)) &&
                                                LinkProbe::takeStoredNumber(parser, stored));
            serialPort.close();
            if (confirmed)
                break;
        }
        if (stopSeen())
            break;
    }
    setDeviceList(found);

    if (wasOpen)
    {
        portSettings = oldSettings;
        setPort(qstrOldName);
        // Still the same connection, so it keeps its identifier.
        if (serialPort.isOpen())
            setDeviceID(qstrOldID);
    }
    {
        QMutexLocker locker(&mutexCommand);
        quint8Pending = 0;
    }
    qCInfo(lcRs232) << "scan found" << found.size() / 3 << "register(s)";
    return found.size();
}

int RS232Thread::findDevices()
{
    const bool wasRunning = atomicStop.load() == RunWork && isRunning();
    waitForLoopEnd();
    const int count = searchCore();
    if (wasRunning && serialPort.isOpen())
        startLoop();
    return count;
}

int RS232Thread::connectCore(const QString& qstrID)
{
    // A new connection starts between frames, with nothing of the old one held.
    heldFrame.reset();
    serialPort.close();
    setDeviceID(QString());
    const bool byStoredNumber = DeviceProfile::current().identityByStoredNumber;
    QVector<QString> ports;
    getPortList(ports);
    // A register lost and looked for again is most likely where it was: that port at that rate
    // goes first, so the silent ports and the wrong rates are not waited out before it.
    QVector<int> rates = qvecBaudRates;
    if (ports.contains(qstrJoinedPort))
    {
        ports.removeAll(qstrJoinedPort);
        ports.prepend(qstrJoinedPort);
    }
    if (rates.contains(intJoinedRate))
    {
        rates.removeAll(intJoinedRate);
        rates.prepend(intJoinedRate);
    }
    for (const QString& port : qAsConst(ports))
    {
        for (int rate : qAsConst(rates))
        {
            if (stopSeen())
                return -1;
            FrameParser parser;
            QString number;
            QString equipment;
            const bool answered = byStoredNumber
                                      ? probe(port, rate, parser, LinkProbe::storedNumberFrame(parser)) &&
                                            LinkProbe::takeStoredNumber(parser, number)
                                      : probe(port, rate, parser, LinkProbe::identificationFrame(parser)) &&
                                            LinkProbe::takeIdentification(parser, number, equipment);
            if (!answered)
            {
                serialPort.close();
                continue;
            }
            if (number == qstrID)
            {
                if (!byStoredNumber)
                    setDeviceList(QStringList{port, equipment, number});
                setPort(port);
                if (!serialPort.isOpen())
                    return -1;
                setDeviceID(qstrID);
                qstrJoinedPort = port;
                intJoinedRate = rate;
                qCInfo(lcRs232) << "connected to" << qstrID << "on" << port << "at" << rate;
                return 0;
            }
            // Another register answers here; it will not change its number at another rate.
            serialPort.close();
            break;
        }
    }
    serialPort.close();
    qCInfo(lcRs232) << "no register" << qstrID << "found";
    return -1;
}

int RS232Thread::connectToDevice(QString qstrID)
{
    stopAndWait();
    const int result = connectCore(qstrID);
    if (result == 0)
        startLoop();
    return result;
}

int RS232Thread::writeCommand()
{
    if (!serialPort.isOpen())
        return -1;
    QByteArray frame;
    quint32 generation = 0;
    int offset = 0;
    boolStartTold = false;
    if (!takeCommand(frame, generation, offset))
        return 0;
    const qint64 lineMs =
        qint64(frame.size() - offset) * BitsPerByte * 1000 / qMax(1, serialPort.settings().baudRate);
    if (lineMs > StartToldBeforeMs)
    {
        boolStartTold = true;
        tell(Notice::Start);
        postInbox();
    }

    // The frame is written without the mutex held, so the GUI thread never waits on a port
    // that has stopped taking bytes; a frame handed over meanwhile goes out after this one.
    QElapsedTimer clock;
    clock.start();
    bool failed = false;
    while (offset < frame.size())
    {
        const qint64 n = serialPort.write(frame.constData() + offset, frame.size() - offset);
        if (n > 0)
        {
            offset += int(n);
            clock.restart();
            continue;
        }
        if (n < 0 || atomicStop.load() != RunWork || clock.elapsed() >= intWriteGiveUpMs)
        {
            failed = true;
            break;
        }
        serialPort.waitForWritable(int(qMin<qint64>(WriteWaitStepMs, intWriteGiveUpMs - clock.elapsed())));
    }
    serialPort.flush();

    if (failed)
    {
        commandStalled(generation, offset);
        return -1;
    }
    commandWritten(generation);
    return frame.size();
}

bool RS232Thread::restThroughFrame()
{
    // Only just after a piece came, and for a rest of two pieces or more: a rest of one comes as
    // soon by a wait on the port. The port's settings stay as they are (a UART reprogrammed inside
    // a frame may lose bytes); the loop sleeps through the rest's line time and then reads it in
    // one go, and a stop or a new frame still ends the sleep at once.
    const int piece = qbaAnswer.size();
    const int lacking = qMin(heldFrame.lacking(), readRoom());
    if (piece == 0 || lacking < 2 * piece)
        return false;
    const qint64 rate = qMax(1, serialPort.settings().baudRate);
    const qint64 characterUs = BitsPerByte * 1000000 / rate;
    // A rest longer than the gap is cut to it: a line that stopped is still heard of in time.
    const qint64 restUs = qMin<qint64>(qint64(FrameHold::GapMs) * 1000,
                                       (lacking + LastBytesCharacters) * characterUs + LastBytesUs);
    serialPort.restUnlessWoken(restUs);
    return true;
}

void RS232Thread::run()
{
    bool lossReported = false;
    while (true)
    {
        if (!serveRequests())
        {
            // A loop ended for a new rate goes on with the same stream: what it read is handed up.
            handUp(heldFrame.release());
            return;
        }

        quint32 generation = 0;
        bool writeFailed = false;
        bool holding = false;
        if (commandPending(generation))
        {
            // A long frame has its start told before the write (writeCommand); what follows
            // the write is told in one call, with the answer's first bytes when they come at
            // once.
            const int r = writeCommand();
            writeFailed = r < 0;
            if (r >= 0)
            {
                reportWrite(true, boolStartTold, true);
                holding = true;
            }
            else if (serialPort.isOpen() && !stuckReported(generation))
            {
                // The port refuses the frame. It stays pending, but the protocol layer's
                // answer clock must run so the command ends as unanswered instead of hanging.
                markStuck(generation);
                reportWrite(false, boolStartTold);
            }
        }

        // The GUI thread has not taken what was read: the line keeps the rest meanwhile.
        if (!mayRead())
        {
            postInbox();
            waitForRoom(LoopWaitMs);
            continue;
        }
        // Idle, the loop sleeps until the line has bytes, the port fails, or a frame or stop()
        // wakes it. A failed port refuses at once; a bounded wait keeps its retries from
        // spinning. Just after a write it waits only as long as it holds the write's report.
        // Only a wait that saw the line readable is followed by a read: a wake by a new frame
        // or a hold that ran out has nothing to read, and a terminal's read is dear.
        bool readable = true;
        bool rested = false;
        if (holding && !serialPort.hasHungUp())
        {
            readable = serialPort.waitForReadable(ReportHoldMs);
        }
        else if (writeFailed || serialPort.hasHungUp())
        {
            readable = serialPort.waitForReadable(LoopWaitMs);
        }
        else if (!commandPending())
        {
            // What was posted to the thread is served before it sleeps, not on every pass, so that
            // a frame and its answer cost the loop no more than their reads and writes; nor between
            // the pieces of a frame, which come a millisecond apart. Its event loop does not run:
            // the port holds no notifiers, and a round of it would cost a poll an exchange.
            if (!heldFrame.holding())
                QCoreApplication::sendPostedEvents();
            if (restThroughFrame())
                rested = true;
            else
                readable = serialPort.waitForReadable(heldFrame.holding() ? FrameHold::GapMs : -1);
        }
        if (serialPort.hasHungUp() && !lossReported)
        {
            // The port vanished under the loop: told at once, so the command in flight ends now.
            lossReported = true;
            postInbox();
            emit sendConnectionLost();
            // Where the owner asked for it, the register is looked for again from the next pass.
            rejoinAfterLoss();
        }
        // One read a pass: what it leaves is seen by the next pass's wait at once.
        qbaAnswer = readable ? serialPort.readSome(readRoom()) : QByteArray();
        // Inside a frame that goes on coming nothing goes up, the write's report neither: it goes
        // with the frame, a few milliseconds later, and the window's thread wakes once for both.
        // A read that brought nothing is a wait that ran out (or a wake): what is held goes up. After
        // a rest through the frame's line time it is a late line: the next pass waits the gap.
        if (heldFrame.keep(qbaAnswer) && (!qbaAnswer.isEmpty() || rested))
            continue;
        handUp(heldFrame.release());
    }
}
