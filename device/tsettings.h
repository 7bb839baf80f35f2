#ifndef TSETTINGS_H
#define TSETTINGS_H

// Writes device parameters (command 0x57), one per command, from a requester's queues of
// numbers and values. Each refused write is reported and the session goes on with the next.

#include "tprotocol.h"

#include <QQueue>

class TSettings : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0x57;

    explicit TSettings(QObject* parent = nullptr);
    ~TSettings() override;

    // [u16 number][u16 value length][value]
    static QByteArray buildRequest(quint16 number, const QByteArray& value);

public slots:
    void slotSettings(quint16 quint16Session, QQueue<quint16>& qqueNumber, QQueue<QByteArray>& qqueValue);
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;

protected:
    void dropChain() override;

private:
    void sendNext();

    QQueue<quint16> qqueNumbers;
    QQueue<QByteArray> qqueValues;
};

#endif // TSETTINGS_H
