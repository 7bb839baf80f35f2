#ifndef TREADMESSAGEFOROFD_H
#define TREADMESSAGEFOROFD_H

// Asks the register for the next message that its ФН keeps for the ОФД (command 0xA1).
// Sent in the background, so without the command-in-progress dialog.

#include "readonlycommands.h"
#include "tprotocol.h"

class TReadMessageForOFD : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = ReadOnlyCommands::ReadMessageForOFD;
    // Document number, date and the message flag come before the message itself.
    static constexpr int HeaderSize = 10;

    explicit TReadMessageForOFD(QObject* parent = nullptr);
    ~TReadMessageForOFD() override;

    void processAnswer(quint16 ECRStatus, quint8 printerStatus, QByteArray answer) override;

signals:
    void signalMessageForOFD(qint32 uint32Number, qint32 uint32Date, QByteArray& qbaMessage);

public slots:
    void slotReadMessageForOFD();
};

#endif // TREADMESSAGEFOROFD_H
