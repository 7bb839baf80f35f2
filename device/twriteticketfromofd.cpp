#include "twriteticketfromofd.h"

#include "errorcodes.h"

#include <QList>
#include <QtEndian>

namespace
{
// The object whose 0xA2 is with the register, and those whose 0xA2 waits for it, in order.
TWriteTicketFromOFD* ticketSender = nullptr;
QList<TWriteTicketFromOFD*>& waitingSenders()
{
    static QList<TWriteTicketFromOFD*> waiting;
    return waiting;
}
} // namespace

TWriteTicketFromOFD::TWriteTicketFromOFD(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TWriteTicketFromOFD::~TWriteTicketFromOFD()
{
    waitingSenders().removeAll(this);
    if (ticketSender == this)
    {
        ticketSender = nullptr;
        scheduleNext();
    }
}

QByteArray TWriteTicketFromOFD::buildRequest(quint16 type, const QByteArray& data)
{
    QByteArray request(4, '\0');
    auto* bytes = reinterpret_cast<uchar*>(request.data());
    qToLittleEndian<quint16>(type, bytes);
    qToLittleEndian<quint16>(quint16(data.size()), bytes + 2);
    request.append(data);
    return request;
}

void TWriteTicketFromOFD::slotWriteDate(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaTicket)
{
    write(quint16Session, quint16Type, qbaTicket, 1);
}

void TWriteTicketFromOFD::slotWriteDateOFD(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaTicket)
{
    write(quint16Session, quint16Type, qbaTicket, 0);
}

void TWriteTicketFromOFD::write(quint16 session, quint16 type, const QByteArray& data, quint8 ack)
{
    // A longer block would go out with a wrapped length and the register would take a part
    // of it for the whole.
    if (data.size() > MaxData)
    {
        emit signalError(ErrorCode::CommandTooLong);
        return;
    }
    requestSession(session,
                   [this, type, data, ack]
                   {
                       qbaRequest = buildRequest(type, data);
                       quint8Ack = ack;
                       if (ticketSender == nullptr)
                           sendNow();
                       else
                           waitingSenders().append(this);
                   });
}

void TWriteTicketFromOFD::sendNow()
{
    ticketSender = this;
    if (sendRequest(quint8Ack))
        return;
    // Refused before it reached the layer (and reported): no answer will come.
    ticketSender = nullptr;
    clearSession();
    releaseSession();
    scheduleNext();
}

void TWriteTicketFromOFD::scheduleNext()
{
    const QList<TWriteTicketFromOFD*>& waiting = waitingSenders();
    if (!waiting.isEmpty())
        QMetaObject::invokeMethod(waiting.first(), &TWriteTicketFromOFD::startNext, Qt::QueuedConnection);
}

void TWriteTicketFromOFD::startNext()
{
    QList<TWriteTicketFromOFD*>& waiting = waitingSenders();
    if (ticketSender != nullptr || waiting.isEmpty())
        return;
    waiting.takeFirst()->sendNow();
}

void TWriteTicketFromOFD::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                     quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    Q_UNUSED(quint16ECRStatus)
    Q_UNUSED(quint8PrinterStatus)
    if (quint8Command != Command)
        return;
    if (ticketSender != this)
        return;
    ticketSender = nullptr;
    scheduleNext();
    if (!takeAnswer(quint8Command))
        return;
    if (quint16Result != 0)
    {
        // The data was not taken: the requester must not hear of a completion. The answer
        // data carries the ФН's reason for a refused ticket (result 288).
        clearSession();
        emit signalError(quint16Result);
        emit signalError(quint16Result, qbaAnswer);
    }
    else
    {
        completeSession();
    }
    answerHandled();
}

void TWriteTicketFromOFD::dropChain()
{
    // The command got no answer (time-out, no link): the register is free for the next one.
    waitingSenders().removeAll(this);
    if (ticketSender == this)
    {
        ticketSender = nullptr;
        scheduleNext();
    }
}
