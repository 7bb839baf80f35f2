#ifndef FORMAGENTCORRECTION_H
#define FORMAGENTCORRECTION_H

// The correction receipt of a register registered as an agent: the payment-agent receipt's flow
// with the correction basis (date, number, type) taken at payment and the refund signs offered
// only from ФФД 3 on. Sent whole or, in portion mode, line by line, to the agent correction
// document object by the agent kind chosen in the cashier dialog.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>

#include <memory>

class TReceiptSheet;
class TRequestLock;

namespace Ui
{
class FormAgentCorrection;
}

class FormAgentCorrection : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 40,
        SessionRegistration = 42,
        SessionRequisites = 77,
        SessionAfterDocument = 41,
        SessionAfterPortion = 43
    };

    explicit FormAgentCorrection(QWidget* parent = nullptr);
    ~FormAgentCorrection() override;

    const LS::TCheck& check() const { return objCheck; }
    TRequestLock* requestLock() const;

signals:
    void signalAgent(LS::TCheck& objCheck);
    void signalBankAgent(LS::TCheck& objCheck);
    void signalOtherAgent(LS::TCheck& objCheck);
    void signalPartionCorrectionAgent(LS::TCheck& objCheck);
    void signalPartionCorrectionBankAgent(LS::TCheck& objCheck);
    void signalPartionCorrectionOtherAgent(LS::TCheck& objCheck);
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
    void slotGoToAgentCorrectionPage();
    void slotResetPrintSum();
    void slotCompleted();
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotAutomatNumber(quint16 quint16Session, QString& qstr);
    void slotAddressFN(quint16 quint16Session, QString& qstr);
    void slotPlaceFN(quint16 quint16Session, QString& qstr);
    void slotSessionCompleted(quint16 quint16Session);
    // The agent correction document object refused a document or gave it up.
    void slotDocumentRefused(quint16 quint16Error);

private:
    void askCashier();
    // Emits the whole or the portion signal of the receipt's agent kind.
    void emitByKind(bool boolPortion);

    Ui::FormAgentCorrection* ui;
    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;
};

#endif // FORMAGENTCORRECTION_H
