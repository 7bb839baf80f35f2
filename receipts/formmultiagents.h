#ifndef FORMMULTIAGENTS_H
#define FORMMULTIAGENTS_H

// The receipt whose services are sold for different agents: each line carries its own agent
// kind and requisites from the agent goods dialog. Sent whole or, in portion mode, line by
// line, to the multi-agent document object.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>

#include <memory>

class TReceiptSheet;
class TRequestLock;

namespace Ui
{
class FormMultiAgents;
}

class FormMultiAgents : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 9,
        SessionRegistration = 31,
        SessionRequisites = 75,
        SessionAfterDocument = 35,
        SessionAfterPortion = 10
    };

    explicit FormMultiAgents(QWidget* parent = nullptr);
    ~FormMultiAgents() override;

    const LS::TCheck& check() const { return objCheck; }
    TRequestLock* requestLock() const;

signals:
    void signalMultiAgentsReceipt(LS::TCheck& objCheck);
    void signalPartionMultiAgentsReceipt(LS::TCheck& objCheck);
    void signalCancelReceipt();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the document the ФН accepted.
    void signalOSD(QString& qstrText);

public slots:
    void slotMultiAgents();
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
    // The multi-agent document object refused a document or gave it up.
    void slotDocumentRefused(quint16 quint16Error);

private:
    void askCashier();

    Ui::FormMultiAgents* ui;
    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;
};

#endif // FORMMULTIAGENTS_H
