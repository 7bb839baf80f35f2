#ifndef TDOCUMENT_H
#define TDOCUMENT_H

// Sales receipts, receipts with several agents and the corrections of both, whole or in
// portions, and the cancellation of an open document. Reads the buyer message that the
// register returns with a receipt and passes it on for e-mailing.

#include "lsreceipt.h"
#include "tdocumentfn.h"

#include <QString>

namespace OwnerId
{
constexpr int PageStack = 5;
constexpr int MultiAgentsCorrection = 6;
constexpr int AgentCorrection = 7;
constexpr int AgentReceipt = 8;
constexpr int Receipt = 9;
constexpr int MultiAgentsReceipt = 10;
constexpr int Correction = 11;
} // namespace OwnerId

class TDocument : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TDocument(QObject* parent = nullptr);
    ~TDocument() override;

    QString getEmail() const { return qstrEmail; }
    QString getMessage() const { return qstrMessage; }

    // Takes the buyer message of a receipt answer and tells the page that the receipt is done.
    void processAnswer(quint16 quint16ECRStatus, quint8 quint8PrinterStatus, QByteArray qbaAnswer) override;

signals:
    void signalSendMessage(QString& qstrEmail, QString& qstrMessage);
    void signalCompletedReceipt();
    void signalCancelReceipt();

public slots:
    void slotCommonCancelReceipt();
    void slotReceipt(LS::TCheck& obj);
    void slotPartionReceipt(LS::TCheck& objCheck);
    void slotCancelReceipt();
    void slotMultiAgentsReceipt(LS::TCheck& objCheck);
    void slotPartionMultiAgentsReceipt(LS::TCheck& objCheck);
    void slotCancelMultiAgentsReceipt();
    void slotCorrection(LS::TCheck& objCheck);
    void slotPartionCorrection(LS::TCheck& objCheck);
    void slotCancelCorrection();
    void slotMultiAgentsCorrection(LS::TCheck& objCheck);
    void slotPartionMultiAgentsCorrection(LS::TCheck& objCheck);
    void slotCancelMultiAgentsCorrection();
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;

protected:
    bool acceptsType(quint16 quint16Type) const override;
    // Steps shared with the agent documents.
    bool isOwnReceiptAnswer(quint8 quint8Command) const;
    void cancel(int intOwner);
    // Begins a receipt or correction for the owner (none: -1).
    void beginCheck(int intOwner, quint16 quint16Type);
    // Sends it; a document that could not go out leaves the settlement requisites to the next.
    void sendCheck(LS::TCheck& objCheck);
    void addSettlementRequisites(LS::TCheck& objCheck);
    void addGoodsList(LS::TCheck& objCheck);
    void addAgentGoodsList(LS::TCheck& objCheck);
    void addPhones(QList<QByteArray>& qlist, quint16 quint16Tag, const QString& qstrPhones);
    void addPayments(const LS::TCheck& objCheck);
    // Name, INN and contact, each where given.
    void addBuyer(const LS::TCheck& objCheck);
    void addBuyerContact(const LS::TCheck& objCheck);
    void addCashier(const QString& qstrCashier, const QString& qstrCashierINN);
    void addCorrectionBasis(qint64 qint64Date, const QString& qstrNumber);
    // Whether an answer with result 269 hands its detail lines on with the error.
    virtual bool passesMarkingDetail() const { return true; }

    QString qstrEmail;
    QString qstrMessage;

private:
    bool boolRequisitesMarked = false;

    enum class CheckKind
    {
        Receipt,
        MultiAgentsReceipt,
        Correction,
        MultiAgentsCorrection
    };
    // Whole, or a portion of goods only.
    void sendCheckDocument(CheckKind kind, LS::TCheck& objCheck, bool boolWhole);
    void addReceiptBody(const LS::TCheck& objCheck);
    void addCorrectionBody(const LS::TCheck& objCheck);
};

#endif // TDOCUMENT_H
