/*
 * Clears the request buffer, then sends two data bytes with the command, the quantity first and
 * the cut value second.
 */
#include "tfeedandcutreceipt.h"

TFeedAndCutReceipt::TFeedAndCutReceipt(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TFeedAndCutReceipt::~TFeedAndCutReceipt() = default;

void TFeedAndCutReceipt::slotFeedAndCutPaper(quint8 quint8Quantity, quint8 quint8Cut)
{
    qbaRequest.clear();
    qbaRequest.append(char(quint8Quantity));
    qbaRequest.append(char(quint8Cut));
    sendRequest();
}
