#ifndef TDIALOGPRODUCT_H
#define TDIALOGPRODUCT_H

// One goods line of a sales or correction receipt: VAT rate, subject, marking code, name,
// origin, quantity and unit, price, excise and payment method. On OK it checks the input and
// computes the line total; the page then takes the line with getGoods.

#include "lsreceipt.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

class TAmountSpinBox;

namespace Ui
{
class TDialogProduct;
}

class TDialogProduct : public QDialog
{
    Q_OBJECT
public:
    // Index of "Аванс" among the payment methods: a line paid in advance carries no name.
    static constexpr int AdvanceIndex = 2;

    explicit TDialogProduct(QWidget* parent = nullptr);
    ~TDialogProduct() override;

    // Fills objGoods with the line. True when a check failed: its message has been shown and
    // objGoods is untouched.
    bool getGoods(LS::TGoods& objGoods);

public slots:
    void slotExcise(int intState);
    void slotFlagPaymentChanged(int intIndex);
    void slotMakeItemCode(bool bln);
    void slotAccepted();

private:
    QList<TAmountSpinBox*> amountBoxes() const;

    Ui::TDialogProduct* ui;
    LS::TGoods objWorkGoods;
    QByteArray qbaItemCode;
};

#endif // TDIALOGPRODUCT_H
