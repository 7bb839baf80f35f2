/*
 * Collects a probe's answer from a stream or datagram socket in short waits, so that a stop
 * request or the deadline is noticed between them. collectAnswer and collectLeadingBytes share one
 * loop shape: take what is there, test for an end, then let waitSlice use part of the time left.
 * The remaining functions decode answer data through TAbout and TGetSettings and build the request
 * for parameter 10.
 */
#include "netprobe.h"

#include <QThread>
#include <QUdpSocket>

#include "tabout.h"
#include "tgetsettings.h"
#include "tinterfacethread.h"

namespace NetProbe
{
namespace
{
bool isStream(const QAbstractSocket& socket)
{
    return socket.socketType() == QAbstractSocket::TcpSocket;
}

// Nothing more can come: a stream socket that has closed and holds nothing.
bool finished(const QAbstractSocket& socket)
{
    return isStream(socket) && socket.state() != QAbstractSocket::ConnectedState &&
           socket.bytesAvailable() == 0;
}

void waitSlice(QAbstractSocket& socket, qint64 left)
{
    // With 500 ms left the slice is 10, with 4 ms left it is 4, so the last wait does not ask for
    // more than the caller's time.
    const int slice = int(qMin<qint64>(left, WaitSlice));
    if (socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::BoundState)
        socket.waitForReadyRead(slice);
    else
        QThread::msleep(quint64(slice));
    QCoreApplication::processEvents();
}
} // namespace

bool stopAsked()
{
    return TInterfaceThread::stopAskedHere();
}

bool answerFrameComplete(const QByteArray& bytes)
{
    // A fresh parser judges the bytes from the first one, so callers pass everything collected so
    // far, not just the latest piece.
    return FrameParser().wouldComplete(bytes);
}

qint64 appendAvailable(QAbstractSocket& socket, QByteArray& buffer)
{
    const int before = buffer.size();
    if (isStream(socket))
    {
        const qint64 room = MaxReadBytes - buffer.size();
        if (room > 0 && socket.bytesAvailable() > 0)
            buffer.append(socket.read(qMin(room, socket.bytesAvailable())));
        return buffer.size() - before;
    }
    auto& udp = static_cast<QUdpSocket&>(socket);
    while (udp.hasPendingDatagrams())
    {
        const qint64 size = udp.pendingDatagramSize();
        if (size < 0)
            break;
        QByteArray datagram(int(size), '\0');
        const qint64 got = udp.readDatagram(datagram.data(), datagram.size());
        if (got < 0)
            break;
        // The datagram has already left the socket here. With 131000 bytes held, 72 fit: a
        // datagram of 100 is lost, yet a following one of 50 is still added.
        if (buffer.size() + got <= MaxReadBytes)
            buffer.append(datagram.constData(), int(got));
    }
    return buffer.size() - before;
}

void collectAnswer(QAbstractSocket& socket, QByteArray& buffer, int milliseconds)
{
    buffer.clear();
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        if (appendAvailable(socket, buffer) > 0 && answerFrameComplete(buffer))
            return;
        // Tested after the read, so the last bytes of a stream its peer has closed are still
        // collected.
        if (buffer.size() >= MaxReadBytes || finished(socket) || stopAsked())
            return;
        const qint64 left = milliseconds - timer.elapsed();
        if (left <= 0)
            return;
        waitSlice(socket, left);
    }
}

void collectLeadingBytes(QAbstractSocket& socket, QByteArray& buffer, int count, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (buffer.size() < count)
    {
        // Bytes already in the buffer count towards the total, and reading singly leaves whatever
        // follows in the socket for the next read.
        while (buffer.size() < count && socket.bytesAvailable() > 0)
        {
            char byte = 0;
            if (socket.read(&byte, 1) != 1)
                break;
            buffer.append(byte);
        }
        if (buffer.size() >= count || finished(socket) || stopAsked())
            return;
        const qint64 left = milliseconds - timer.elapsed();
        if (left <= 0)
            return;
        waitSlice(socket, left);
    }
}

QString identificationName(const QByteArray& answerData)
{
    return TAbout::decodeAnswer(answerData).name;
}

QString decodeParameterText(const QByteArray& answerData)
{
    TGetSettings reader;
    reader.parseTextAnswer(answerData);
    return reader.getText();
}

QByteArray identifierRequestFrame(FrameParser& parser)
{
    return parser.buildCommandFrame(GetSettingsCommand, TGetSettings::buildRequest(IdentifierParameter));
}

} // namespace NetProbe
