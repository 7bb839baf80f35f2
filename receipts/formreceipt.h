#ifndef FORMRECEIPT_H
#define FORMRECEIPT_H

// The sales receipt page: a sale, a refund of a sale, an expense or its refund, with goods
// lines from the goods dialog and the payment from the payment dialog, sent whole or, in
// portion mode, line by line.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>

#include <memory>

class TReceiptSheet;
class TRequestLock;

namespace Ui
{
class FormReceipt;
}

class FormReceipt : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 20,
        SessionRegistration = 30,
        SessionRequisites = 73,
        SessionAfterDocument = 34,
        SessionAfterPortion = 8
    };

    explicit FormReceipt(QWidget* parent = nullptr);
    ~FormReceipt() override;

    const LS::TCheck& check() const { return objCheck; }
    TRequestLock* requestLock() const;

signals:
    void signalReceipt(LS::TCheck& objCheck);
    void signalPartionReceipt(LS::TCheck& objCheck);
    void signalCancelReceipt();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the ФН accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotReceipt();
    void slotResetPrintSum();
    void slotCompleted();
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotAutomatNumber(quint16 quint16Session, QString& qstr);
    void slotAddressFN(quint16 quint16Session, QString& qstr);
    void slotPlaceFN(quint16 quint16Session, QString& qstr);
    void slotSessionCompleted(quint16 quint16Session);
    void slotProduct();
    void slotCancellationGoods();
    void slotPayment();
    void slotCancellationCheck();
    void slotUserBreakReceipt();
    // The receipt document object refused a document or gave it up.
    void slotDocumentRefused(quint16 quint16Error);

private:
    void askCashier();

    Ui::FormReceipt* ui;
    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;
};

#endif // FORMRECEIPT_H
