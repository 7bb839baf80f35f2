/*
 * Writes a batch of parameters one at a time inside a session. The callback that slotSettings
 * gives to requestSession stores the queues, sendNext sends one pair, and slotAnswer reports the
 * result and calls sendNext again until the numbers run out and the session is finished.
 */
#include "tsettings.h"

TSettings::TSettings(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TSettings::~TSettings() = default;

QByteArray TSettings::buildRequest(quint16 number, const QByteArray& value)
{
    QByteArray request;
    // Low byte first: number 0x0102 with a 3-byte value gives 02 01 03 00, then the value.
    request.append(char(number & 0xFF));
    request.append(char(number >> 8));
    request.append(char(value.size() & 0xFF));
    request.append(char((value.size() >> 8) & 0xFF));
    request.append(value);
    return request;
}

void TSettings::slotSettings(quint16 quint16Session, QQueue<quint16>& qqueNumber,
                             QQueue<QByteArray>& qqueValue)
{
    QQueue<quint16> numbers = qqueNumber;
    const QQueue<QByteArray> values = qqueValue;
    // A number without a value has nothing to write.
    while (numbers.size() > values.size())
        numbers.removeLast();
    requestSession(quint16Session,
                   [this, numbers, values]
                   {
                       qqueNumbers = numbers;
                       qqueValues = values;
                       sendNext();
                   });
}

void TSettings::sendNext()
{
    // Returns once a request has gone out, since slotAnswer continues the chain; a send that fails
    // moves straight on to the next pair.
    while (!qqueNumbers.isEmpty())
    {
        const quint16 number = qqueNumbers.dequeue();
        const QByteArray value = qqueValues.dequeue();
        // A value too long for one frame is reported (CommandTooLong) like a refused write.
        qbaRequest = buildRequest(number, value);
        if (sendRequest())
            return;
    }
    finishSession();
}

void TSettings::dropChain()
{
    qqueNumbers.clear();
    qqueValues.clear();
}

void TSettings::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                           quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    Q_UNUSED(quint16ECRStatus)
    Q_UNUSED(quint8PrinterStatus)
    Q_UNUSED(qbaAnswer)
    if (!takeAnswer(quint8Command))
        return;
    // Reported for each write, so a batch of three answered writes gives three signals, not one.
    if (quint16Result != 0)
        emit signalError(quint16Result);
    else
        emit signalCompleted();
    sendNext();
}
