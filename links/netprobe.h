#ifndef NETPROBE_H
#define NETPROBE_H

// Helpers shared by the network links' device probes and their socket clients: bounded reads,
// the test for a complete answer frame, and the requests and answers a network probe adds to
// those of every link (parameter 10, the register's identifier on these links).

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include "frameparser.h"

namespace NetProbe
{
// The largest answer frame is 3 + 65535 bytes; room is left for bytes before it (0x06, a
// module's greeting). A peer that sends more is not read further, so memory stays bounded.
constexpr int MaxReadBytes = 0x20000;

constexpr int DefaultAnswerWait = 3000;
constexpr int DefaultDrainWait = 1000;
constexpr int DefaultConnectWait = 1000;
constexpr int LeadingByteCount = 6;
// Longest time one pass of a wait blocks on the socket before events are processed again.
constexpr int WaitSlice = 10;

constexpr quint8 GetSettingsCommand = 0x5C;
constexpr quint16 IdentifierParameter = 10;

// Whether an idle answer parser fed these bytes would finish a frame (good or bad). Every
// probe resets its own parser before it writes a request, so this is what it will see.
bool answerFrameComplete(const QByteArray& bytes);

// Appends what the socket holds now to the buffer, never past MaxReadBytes; datagrams are
// taken whole (a datagram that does not fit is dropped). Returns the number of bytes added.
qint64 appendAvailable(QAbstractSocket& socket, QByteArray& buffer);

// Empties the buffer and collects what arrives within the time; stops early once the
// parser would see a complete answer frame, once the bound is reached, or once a stream
// socket has closed with nothing left to read.
void collectAnswer(QAbstractSocket& socket, QByteArray& buffer, int milliseconds);

// Reads single bytes until the buffer holds count bytes or the time has passed.
void collectLeadingBytes(QAbstractSocket& socket, QByteArray& buffer, int count, int milliseconds);

// A scan or connect given up on the link's thread: its waits end at once.
bool stopAsked();

// Equipment name of an identification answer (after the parser returned 1).
QString identificationName(const QByteArray& answerData);

// Text value of a parameter read answer (command 0x5C), decoded as the parameter reader
// decodes it; empty for data that is not a whole parameter answer.
QString decodeParameterText(const QByteArray& answerData);

QByteArray identifierRequestFrame(FrameParser& parser);

// The 0x05 opening of every network probe: a paused register gets a chance to settle, and
// whatever it sends back within the time is read and discarded.
template <class Client> void writePauseAndDrain(Client& client, int milliseconds)
{
    if (client.write(QByteArray(1, char(Frame::Paused))) != 1)
        return;
    QElapsedTimer timer;
    timer.start();
    qint64 left = milliseconds;
    while (left > 0 && (client.isConnected() || client.bytesAvailable() > 0) && !stopAsked())
    {
        client.waitForReadyRead(int(qMin<qint64>(left, WaitSlice)));
        QCoreApplication::processEvents();
        client.readAvailable();
        left = milliseconds - timer.elapsed();
    }
}

// Writes a whole frame and reports whether every byte was taken.
template <class Client> bool writeFrame(Client& client, const QByteArray& frame)
{
    return !frame.isEmpty() && client.write(frame) == frame.size();
}

} // namespace NetProbe

#endif // NETPROBE_H
