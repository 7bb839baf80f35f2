#ifndef FORMMULTIAGENTSCORRECTION_H
#define FORMMULTIAGENTSCORRECTION_H

// The correction receipt whose services are sold for different agents: the multi-agent
// receipt's flow with the correction basis (date, number, type) taken at payment and the refund
// signs offered only from ФФД 3 on. Sent whole or, in portion mode, line by line, to the
// multi-agent correction document object.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>

#include <memory>

class TReceiptSheet;
class TRequestLock;

namespace Ui
{
class FormMultiAgentsCorrection;
}

class FormMultiAgentsCorrection : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 70,
        SessionRegistration = 71,
        SessionRequisites = 78,
        SessionAfterDocument = 72,
        SessionAfterPortion = 51
    };

    explicit FormMultiAgentsCorrection(QWidget* parent = nullptr);
    ~FormMultiAgentsCorrection() override;

    const LS::TCheck& check() const { return objCheck; }
    TRequestLock* requestLock() const;

signals:
    void signalCorrection(LS::TCheck& objCheck);
    void signalPartionCorrection(LS::TCheck& objCheck);
    void signalCancelReceipt();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the ФН accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotGoToMultiAgentsCorrectionPage();
    void slotResetPrintSum();
    void slotCompleted();
    void slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetVersionFFDCR(quint16 quint16Session, quint8 quint8Data);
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
    // The multi-agent correction document object refused a document or gave it up.
    void slotDocumentRefused(quint16 quint16Error);

private:
    void askCashier();

    Ui::FormMultiAgentsCorrection* ui;
    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;
};

#endif // FORMMULTIAGENTSCORRECTION_H
