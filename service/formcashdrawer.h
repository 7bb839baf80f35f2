#ifndef FORMCASHDRAWER_H
#define FORMCASHDRAWER_H

#include "tbasewidget.h"

namespace Ui
{
class FormCashDrawer;
}

// Opens the cash drawer on the register: channel, pulse count and the on and off lengths of
// each pulse, sent as command 0x38.
class FormCashDrawer : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormCashDrawer(QWidget* parent = nullptr);
    ~FormCashDrawer() override;

    // A slider's duration in milliseconds as the byte the register takes: tens of
    // milliseconds, 1 to 127, so that every length shown reaches the register as shown.
    static quint8 durationByte(int intMilliseconds);

signals:
    void signalCashDrawer(quint8 quint8Chanal, quint8 quint8Time1, quint8 quint8Time2, quint8 quint8Quantity);

public slots:
    void slotCashDrawer();
    void slotDisplayImpulsQuantity(int intQuantity);
    void slotDisplayImpulsDurationOn(int intQuantity);
    void slotDisplayImpulsDurationOff(int intQuantity);
    void slotChanelChanged(int intChanel);

private:
    Ui::FormCashDrawer* ui;
};

#endif // FORMCASHDRAWER_H
