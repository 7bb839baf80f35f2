/*
 * Sends a request with no parameters and unpacks the answer into a little-endian number and date
 * and the message bytes, which leave together in one signal.
 */
#include "treadmessageforofd.h"

#include <QtEndian>

TReadMessageForOFD::TReadMessageForOFD(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TReadMessageForOFD::~TReadMessageForOFD() = default;

void TReadMessageForOFD::slotReadMessageForOFD()
{
    qbaRequest.clear();
    sendRequest(0);
}

void TReadMessageForOFD::processAnswer(quint16 ECRStatus, quint8 printerStatus, QByteArray answer)
{
    Q_UNUSED(ECRStatus)
    Q_UNUSED(printerStatus)
    // A register always sends the whole header; anything shorter carries no message.
    if (answer.size() < HeaderSize)
        return;
    const auto* bytes = reinterpret_cast<const uchar*>(answer.constData());
    // The flag follows two 4-byte fields, so it sits at offset 8; zero means no message, and no
    // signal is sent.
    if (qFromLittleEndian<quint16>(bytes + 8) == 0)
        return;
    const qint32 number = qFromLittleEndian<qint32>(bytes);
    const qint32 date = qFromLittleEndian<qint32>(bytes + 4);
    QByteArray message = answer.mid(HeaderSize);
    emit signalMessageForOFD(number, date, message);
}
