/*
 * Packs the channel and pulse values into a four-byte request and sends it under the command code
 * set once at construction.
 */
#include "tcashdrawer.h"

TCashDrawer::TCashDrawer(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TCashDrawer::~TCashDrawer() = default;

void TCashDrawer::slotCashDrawer(quint8 quint8Chanal, quint8 quint8Time1, quint8 quint8Time2,
                                 quint8 quint8Quantity)
{
    // Bytes left from an earlier request would otherwise go out ahead of these four.
    qbaRequest.clear();
    qbaRequest.append(char(quint8Chanal));
    qbaRequest.append(char(quint8Time1));
    qbaRequest.append(char(quint8Time2));
    qbaRequest.append(char(quint8Quantity));
    sendRequest();
}
