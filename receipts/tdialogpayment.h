#ifndef TDIALOGPAYMENT_H
#define TDIALOGPAYMENT_H

// Closes the assembly of a receipt: how its total is paid, who the buyer is, where the
// electronic receipt goes and, for a refund, which document is refunded.

#include "lsreceipt.h"

#include <QDialog>
#include <QList>

class TAmountSpinBox;

namespace Ui
{
class TDialogPayment;
}

class TDialogPayment : public QDialog
{
    Q_OBJECT
public:
    enum ContactKind
    {
        Email = 0,
        Phone = 1
    };

    TDialogPayment(LS::TCheck& objCheck, QWidget* parent = nullptr);
    ~TDialogPayment() override;

    TPayment getPayment();

public slots:
    void slotPaySumTextChanged(double d);
    void slotCurrentIndexChanged(int intIndex);
    void slotAccepted();

private:
    QList<TAmountSpinBox*> amountBoxes() const;
    // In kopecks, each box counted as it shows.
    qint64 sumOfPayments() const;
    void readPayments();
    // The total, or a dash while a field holds no amount; then the rule that holds OK, under
    // the fields and on the button.
    void showAmounts();
    // A non-empty e-mail address that its own field would not accept.
    bool isHalfTypedEmail() const;

    Ui::TDialogPayment* ui;
    TPayment objPayment;
    double dTotal = 0.0;
};

#endif // TDIALOGPAYMENT_H
