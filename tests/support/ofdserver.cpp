/*
 * Accepts loopback connections, collects a message of expectedLength bytes on each and answers it
 * as mode says: at once, in two parts, late, not at all, or by closing the connection. All of it
 * runs from signals and timers on the object's own thread, so that thread's event loop must be
 * running for a client to be served.
 */
#include "ofdserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>

OfdServer::OfdServer(QObject* parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &OfdServer::onNewConnection);
}

bool OfdServer::listen()
{
    return server.listen(QHostAddress::LocalHost, 0);
}

QByteArray OfdServer::ticketFor(const QByteArray& message)
{
    return QByteArray("ticket:") + message.left(16);
}

QByteArray OfdServer::sessionTicketFor(const QByteArray& message)
{
    return sessionMessage(ticketFor(message));
}

QByteArray OfdServer::sessionMessage(const QByteArray& body)
{
    // The header is 30 bytes: 8 and 16 fixed ones, the body length with the low byte first, and 4
    // zeros. A ticket of 23 bytes gives 17 00 and a message of 53 bytes.
    QByteArray header = QByteArray::fromHex("2A08410A81A20100") + QByteArray("9999078900001234");
    header.append(char(body.size() & 0xFF)).append(char(body.size() >> 8));
    header.append(QByteArray(4, '\0'));
    return header + body;
}

QByteArray OfdServer::answerFor(const QByteArray& message) const
{
    return sessionAnswers ? sessionTicketFor(message) : ticketFor(message);
}

void OfdServer::onNewConnection()
{
    while (QTcpSocket* socket = server.nextPendingConnection())
    {
        ++connectionCount;
        // Each socket carries its own buffer, so messages arriving on several connections do not
        // mix.
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void OfdServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // Everything received so far counts as one message once the length is reached, including bytes
    // beyond it. The buffer is emptied first, so the connection can carry another message.
    if (buffer.size() < expectedLength)
    {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    received.append(buffer);
    // Emitted before reply() reads mode, so a directly connected slot can still choose how this
    // message is answered.
    emit messageReceived(buffer);
    reply(socket, buffer);
}

void OfdServer::reply(QTcpSocket* socket, const QByteArray& message)
{
    switch (mode)
    {
    case Answer:
        socket->write(answerFor(message));
        break;
    case Split:
    {
        const QByteArray answer = answerFor(message);
        const int half = answer.size() / 2;
        socket->write(answer.left(half));
        // Flushing pushes the first half out now, so that it is not joined with the second. The
        // guard and the state check skip the second half if the client has gone within the 30 ms.
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(30, this,
                           [guard, answer, half]
                           {
                               if (guard && guard->state() == QAbstractSocket::ConnectedState)
                                   guard->write(answer.mid(half));
                           });
        break;
    }
    case Silent:
        break;
    case Slow:
    {
        QPointer<QTcpSocket> guard(socket);
        const QByteArray answer = answerFor(message);
        QTimer::singleShot(slowDelay, this,
                           [guard, answer]
                           {
                               if (guard && guard->state() == QAbstractSocket::ConnectedState)
                                   guard->write(answer);
                           });
        break;
    }
    case CloseEarly:
        socket->disconnectFromHost();
        break;
    case AnswerAndClose:
        socket->write(answerFor(message));
        // disconnectFromHost() closes only after the pending answer has been written.
        socket->disconnectFromHost();
        break;
    case Oversized:
        // Far more than one 0xA2 frame carries, so that even a part of it is too much.
        socket->write(QByteArray(4 * 65536, 'X'));
        break;
    }
}
