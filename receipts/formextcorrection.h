#ifndef FORMEXTCORRECTION_H
#define FORMEXTCORRECTION_H

// The correction receipt with goods lines: the sales receipt's flow with the correction basis
// (date, number, type) taken at payment, and the refund signs offered only from ФФД 3 on.
// Sent whole or, in portion mode, line by line, to the correction document object.

#include "lsreceipt.h"
#include "tbasewidget.h"

#include <QQueue>

#include <memory>

class TReceiptSheet;
class TRequestLock;

namespace Ui
{
class FormExtCorrection;
}

class FormExtCorrection : public TBaseWidget
{
    Q_OBJECT
public:
    // Session numbers of the page's reads.
    enum Session : quint16
    {
        SessionStatus = 13,
        SessionRegistration = 33,
        SessionRequisites = 76,
        SessionAfterDocument = 37,
        SessionAfterPortion = 14
    };

    explicit FormExtCorrection(QWidget* parent = nullptr);
    ~FormExtCorrection() override;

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
    void slotExtCorrection();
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
    // The correction document object refused a document or gave it up.
    void slotDocumentRefused(quint16 quint16Error);

private:
    void askCashier();

    Ui::FormExtCorrection* ui;
    LS::TCheck objCheck;
    std::unique_ptr<TReceiptSheet> pSheet;
};

#endif // FORMEXTCORRECTION_H
