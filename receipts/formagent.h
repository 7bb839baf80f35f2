#ifndef FORMAGENT_H
#define FORMAGENT_H

// The receipt of a register registered as an agent: services sold as an agent of the one kind
// chosen in the cashier dialog, with that kind's requisites from the program settings added at
// payment. Sent whole or, in portion mode, line by line, to the agent document object.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>

#include <memory>

class TReceiptSheet;
class TRequestLock;

namespace Ui
{
class FormAgent;
}

class FormAgent : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 11,
        SessionRegistration = 32,
        SessionRequisites = 74,
        SessionAfterDocument = 36,
        SessionAfterPortion = 12
    };

    explicit FormAgent(QWidget* parent = nullptr);
    ~FormAgent() override;

    const LS::TCheck& check() const { return objCheck; }
    TRequestLock* requestLock() const;

signals:
    void signalAgent(LS::TCheck& obj);
    void signalBankAgent(LS::TCheck& obj);
    void signalOtherAgent(LS::TCheck& obj);
    void signalPartionAgent(LS::TCheck& obj);
    void signalPartionBankAgent(LS::TCheck& obj);
    void signalPartionOtherAgent(LS::TCheck& obj);
    void signalCancelReceipt();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the ФН accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotProduct();
    void slotCancellationGoods();
    void slotPayment();
    void slotCancellationCheck();
    void slotUserBreakReceipt();
    void slotAgent();
    void slotResetPrintSum();
    void slotCompleted();
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotAutomatNumber(quint16 quint16Session, QString& qstr);
    void slotAddressFN(quint16 quint16Session, QString& qstr);
    void slotPlaceFN(quint16 quint16Session, QString& qstr);
    void slotSessionCompleted(quint16 quint16Session);
    // The agent document object refused a document or gave it up.
    void slotDocumentRefused(quint16 quint16Error);

private:
    void askCashier();
    // Emits the whole or the portion signal of the receipt's agent kind.
    void emitByKind(bool boolPortion);

    Ui::FormAgent* ui;
    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;
};

#endif // FORMAGENT_H
