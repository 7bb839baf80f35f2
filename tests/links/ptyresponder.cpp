/*
 * Plays a register at the master end of a pseudo-terminal. A worker thread polls the master and
 * passes each byte to a small parser, which gathers a command frame, checks it and writes the
 * answer back on the same thread. A second thread can stream a byte pattern through the same
 * descriptor. The mutex guards settings and records shared with the calling thread, atomics carry
 * the on/off flags, and the parser's state belongs to the worker alone. Settings take effect from
 * the next frame handled.
 */
#include "ptyresponder.h"

#include "framecodec.h"

#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyResponder::PtyResponder() = default;

PtyResponder::~PtyResponder()
{
    // Set before the joins because both threads, and the retry loop in sendBytes(), end only on
    // this flag or when their work is done. The descriptors are closed after the joins, so neither
    // thread uses a closed one.
    atomicQuit.store(true);
    if (streamer.joinable())
        streamer.join();
    if (worker.joinable())
        worker.join();
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
}

bool PtyResponder::start()
{
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    qstrSlave = QString::fromLocal8Bit(name);
    // The responder keeps the slave open so the line does not hang up between the link's
    // opens, and makes it raw so nothing is echoed back.
    termios tio;
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Started last: the worker uses master at once and relies on it being non-blocking.
    worker = std::thread([this] { loop(); });
    return true;
}

void PtyResponder::setIdentity(const QByteArray& number, const QByteArray& name)
{
    QMutexLocker locker(&mutex);
    qbaNumber = number;
    qbaName = name;
}

void PtyResponder::setAcceptedRates(const QSet<int>& rates)
{
    QMutexLocker locker(&mutex);
    qsetRates = rates;
}

void PtyResponder::setAnswerDelayMs(int ms)
{
    QMutexLocker locker(&mutex);
    intDelayMs = ms;
}

void PtyResponder::setAnswerFault(AnswerFault value)
{
    QMutexLocker locker(&mutex);
    fault = value;
}

void PtyResponder::setParameter(quint16 number, const QByteArray& value)
{
    QMutexLocker locker(&mutex);
    qmapParameters[number] = value;
}

void PtyResponder::setReading(bool reading)
{
    atomicReading.store(reading);
}

QVector<int> PtyResponder::identificationRates() const
{
    QMutexLocker locker(&mutex);
    return qvecIdentRates;
}

int PtyResponder::answeredCommands() const
{
    QMutexLocker locker(&mutex);
    return intAnswered;
}

QByteArray PtyResponder::loneBytes() const
{
    QMutexLocker locker(&mutex);
    return qbaLone;
}

int PtyResponder::lineRate() const
{
    // The master's termios requests act on the slave: this is the rate the link set.
    termios tio;
    // A rate outside the list below also gives 0, which handleFrame() accepts only if the accepted
    // set is empty or contains 0.
    if (::tcgetattr(master, &tio) != 0)
        return 0;
    switch (::cfgetospeed(&tio))
    {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

QByteArray PtyResponder::answerFrame(quint8 command, const QByteArray& data, quint16 result)
{
    QByteArray body;
    // The length counts itself (2), command (1), register status (2), result (2), printer status
    // (1) and the data, but not the leading 0x02 or the CRC. With no data it is 8 and the whole
    // frame is 11 bytes.
    const int length = data.size() + 8;
    body.append(char(length & 0xFF));
    body.append(char(length >> 8));
    body.append(char(command));
    body.append(char(0)).append(char(0)); // register status
    body.append(char(result & 0xFF)).append(char(result >> 8));
    body.append(char(0)); // printer status
    body.append(data);
    const quint16 crc = crc16Ccitt(reinterpret_cast<const quint8*>(body.constData()), quint16(body.size()));
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return QByteArray(1, char(0x02)) + body;
}

void PtyResponder::sendBytes(const QByteArray& bytes)
{
    int offset = 0;
    while (offset < bytes.size() && !atomicQuit.load())
    {
        // The master is non-blocking, so a full line makes this fail instead of wait; the loop
        // then sleeps and retries from the same offset. A partial write moves the offset on.
        const ssize_t n = ::write(master, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (n > 0)
            offset += int(n);
        else
            QThread::usleep(500);
    }
}

// Call once per object: assigning to a std::thread that is still joinable ends the program.
void PtyResponder::startStream(int count)
{
    atomicStreamDone.store(false);
    streamer = std::thread(
        [this, count]
        {
            int i = 0;
            while (i < count && !atomicQuit.load())
            {
                QByteArray chunk;
                // i runs on across chunks, so the pattern does not restart at each 64 bytes: byte
                // 250 is followed by 0.
                for (int k = 0; k < 64 && i < count; ++k, ++i)
                    chunk.append(char(i % 251));
                sendBytes(chunk);
                QThread::usleep(300);
            }
            atomicStreamDone.store(true);
        });
}

void PtyResponder::handleFrame(const QByteArray& body)
{
    // body: length (2), command, data, CRC (2)
    const int dataSize = body.size() - 5;
    const quint16 crc =
        crc16Ccitt(reinterpret_cast<const quint8*>(body.constData()), quint16(body.size() - 2));
    const quint16 got = quint16(quint8(body[body.size() - 2]) | (quint8(body[body.size() - 1]) << 8));
    // A frame with a wrong CRC or too short to hold a command gets no answer and is not counted.
    if (crc != got || dataSize < 0)
        return;
    const quint8 command = quint8(body[2]);
    const QByteArray data = body.mid(3, dataSize);
    const int rate = lineRate();

    QMutexLocker locker(&mutex);
    // Noted before the rate check, so requests at refused rates are recorded too.
    if (command == 0x45)
        qvecIdentRates.append(rate);
    if (!qsetRates.isEmpty() && !qsetRates.contains(rate))
        return;
    QByteArray answer;
    quint16 result = 0;
    if (command == 0x45)
    {
        // Padding and cutting give fixed fields of 20, 30 and 30 bytes; with the four below the
        // data is 84 bytes, so the frame's length field is 92.
        answer = qbaNumber.leftJustified(20, '\0', true) + qbaName.leftJustified(30, '\0', true) +
                 QByteArray("Quorvane").leftJustified(30, '\0', true);
        answer.append(char(19)).append(char(0)).append(char(7)).append(char(0));
    }
    else if (command == 0x5C && data.size() >= 2)
    {
        const quint16 number = quint16(quint8(data[0]) | (quint8(data[1]) << 8));
        if (qmapParameters.contains(number))
        {
            const QByteArray value = qmapParameters.value(number);
            // The answer repeats the parameter number, then gives the value's size, low byte
            // first, and the value: an 8-byte value makes 12 bytes of data.
            answer = data.left(2);
            answer.append(char(value.size() & 0xFF)).append(char(value.size() >> 8));
            answer.append(value);
        }
        else
        {
            result = 2;
        }
    }
    else
    {
        result = 1;
    }
    // Replaces only the code; any data gathered above is still sent.
    if (fault == AnswerResultCode)
        result = 4;
    QByteArray frame = answerFrame(command, answer, result);
    // Changed after the frame is built, so only the CRC's high byte is wrong.
    if (fault == AnswerBadCrc)
        frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
    ++intAnswered;
    const int delay = intDelayMs;
    // Released before the delay and the write, either of which can last, so the calling thread's
    // setters and getters are not held up.
    locker.unlock();
    if (delay > 0)
        QThread::msleep(ulong(delay));
    sendBytes(frame);
}

void PtyResponder::handleByte(quint8 byte)
{
    switch (state)
    {
    case 0:
        if (byte == 0x02)
        {
            qbaFrame.clear();
            state = 1;
        }
        else
        {
            QMutexLocker locker(&mutex);
            qbaLone.append(char(byte));
        }
        break;
    case 1:
        qbaFrame.append(char(byte));
        intLength = byte;
        state = 2;
        break;
    case 2:
        qbaFrame.append(char(byte));
        intLength |= byte << 8;
        state = 3;
        break;
    default:
        qbaFrame.append(char(byte));
        // qbaFrame leaves out the 0x02 and the length leaves out the CRC, hence the 2. A parameter
        // read announces 5 (length, command, number) and is complete at 7 bytes.
        if (qbaFrame.size() >= intLength + 2)
        {
            state = 0;
            handleFrame(qbaFrame);
        }
        break;
    }
}

void PtyResponder::loop()
{
    while (!atomicQuit.load())
    {
        if (!atomicReading.load())
        {
            QThread::msleep(5);
            continue;
        }
        pollfd pfd{master, POLLIN, 0};
        // The short timeout lets the loop notice a quit or a reading change on an idle line.
        if (::poll(&pfd, 1, 10) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            handleByte(quint8(buffer[i]));
    }
}
