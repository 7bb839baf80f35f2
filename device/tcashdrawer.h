#ifndef TCASHDRAWER_H
#define TCASHDRAWER_H

// Opens the cash drawer (command 0x38) with the page's channel and pulse values, unchanged.

#include "tprotocol.h"

class TCashDrawer : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0x38;
    explicit TCashDrawer(QObject* parent = nullptr);
    ~TCashDrawer() override;

public slots:
    void slotCashDrawer(quint8 quint8Chanal, quint8 quint8Time1, quint8 quint8Time2, quint8 quint8Quantity);
};

#endif // TCASHDRAWER_H
