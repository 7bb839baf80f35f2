#ifndef FORMRECEIPT_H
#define FORMRECEIPT_H

// The sales receipt page: a sale, a refund of a sale, an expense or its refund, with goods
// lines from the goods dialog and the payment from the payment dialog, sent whole or, in
// portion mode, line by line.

#include "sessionnumbers.h"
#include "treceiptpage.h"

namespace Ui
{
class FormReceipt;
}

class FormReceipt : public TReceiptPage
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = SessionNumbers::ReceiptStatus,
        SessionRegistration = SessionNumbers::ReceiptRegistration,
        SessionRequisites = SessionNumbers::ReceiptRequisites,
        SessionAfterDocument = SessionNumbers::ReceiptAfterDocument,
        SessionAfterPortion = SessionNumbers::ReceiptAfterPortion,
        SessionOutcome = SessionNumbers::ReceiptOutcome
    };

    explicit FormReceipt(QWidget* parent = nullptr);
    ~FormReceipt() override;

signals:
    void signalReceipt(LS::TCheck& objCheck);
    void signalPartionReceipt(LS::TCheck& objCheck);

public slots:
    void slotReceipt();

private:
    void askCashier() override;
    bool askGoods(LS::TGoods& goods, QStringList& columns) override;
    void emitDocument(bool boolPortion) override;

    Ui::FormReceipt* ui;
};

#endif // FORMRECEIPT_H
