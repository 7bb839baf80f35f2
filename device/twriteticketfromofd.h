#ifndef TWRITETICKETFROMOFD_H
#define TWRITETICKETFROMOFD_H

// Hands data to the register with command 0xA2: an ОФД ticket for the ФН, a text to print or a
// text for the customer display. The page stack keeps one object per use. The answer carries
// nothing that tells whose it is, so only one 0xA2 is with the register at a time, program-wide,
// and only its sender takes the answer: a refused text print is never taken for a written ticket.

#include "framecodec.h"
#include "tprotocol.h"

class TWriteTicketFromOFD : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0xA2;
    // Type and length come before the data, and the whole must fit one frame.
    static constexpr int MaxData = Frame::MaxCommandData - 4;

    enum Type : quint16
    {
        TicketOFD = 0,
        PrintText = 1,
        DisplayText = 2
    };

    explicit TWriteTicketFromOFD(QObject* parent = nullptr);
    ~TWriteTicketFromOFD() override;

    // The command data of 0xA2: type, length, data, little-endian.
    static QByteArray buildRequest(quint16 type, const QByteArray& data);

public slots:
    void slotWriteDate(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaTicket);
    // The same without the command-in-progress dialog, for the background exchange.
    void slotWriteDateOFD(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaTicket);
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;

protected:
    void dropChain() override;

private:
    void write(quint16 session, quint16 type, const QByteArray& data, quint8 ack);
    void sendNow();
    // Another object's 0xA2 may go out once the current answer has been handed to everyone.
    static void scheduleNext();
    static void startNext();

    quint8 quint8Ack = 1;
};

#endif // TWRITETICKETFROMOFD_H
