#ifndef TFEEDANDCUTRECEIPT_H
#define TFEEDANDCUTRECEIPT_H

// Feeds the paper and, when asked, cuts it (command 0x52).

#include "tprotocol.h"

class TFeedAndCutReceipt : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0x52;
    explicit TFeedAndCutReceipt(QObject* parent = nullptr);
    ~TFeedAndCutReceipt() override;

public slots:
    void slotFeedAndCutPaper(quint8 quint8Quantity, quint8 quint8Cut);
};

#endif // TFEEDANDCUTRECEIPT_H
