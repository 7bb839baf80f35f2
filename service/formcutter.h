#ifndef FORMCUTTER_H
#define FORMCUTTER_H

#include "tbasewidget.h"

namespace Ui
{
class FormCutter;
}

// Feeds the receipt paper by a number of lines and cuts it if asked (command 0x52).
class FormCutter : public TBaseWidget
{
    Q_OBJECT

public:
    explicit FormCutter(QWidget* parent = nullptr);
    ~FormCutter() override;

signals:
    void signalFeedAndCutPaper(quint8 quint8Quantity, quint8 quint8Cut);

public slots:
    void slotDisplayQuantityString(int intQuantity);
    void slotFeedAndCutPaper();

private:
    Ui::FormCutter* ui;
};

#endif // FORMCUTTER_H
