/*
 * Declares one slot for each combination of agent form, receipt or correction, and whole or
 * portion, plus one cancel slot for receipts and one for corrections. The slots take the check by
 * reference because sending may change its requisites mark.
 */
#ifndef TDOCUMENTALLAGENT_H
#define TDOCUMENTALLAGENT_H

// Receipts and correction receipts of a payment agent, a bank payment agent or another kind
// of agent, whole or in portions, and their cancellation.

#include "tdocument.h"

class TDocumentAllAgent : public TDocument
{
    Q_OBJECT
public:
    explicit TDocumentAllAgent(QObject* parent = nullptr);
    ~TDocumentAllAgent() override;

public slots:
    void slotAgent(LS::TCheck& objCheck);
    void slotBankAgent(LS::TCheck& objCheck);
    void slotOtherAgent(LS::TCheck& objCheck);
    void slotPartionAgent(LS::TCheck& objCheck);
    void slotPartionBankAgent(LS::TCheck& objCheck);
    void slotPartionOtherAgent(LS::TCheck& objCheck);
    void slotCorrectionAgent(LS::TCheck& objCheck);
    void slotCorrectionBankAgent(LS::TCheck& objCheck);
    void slotCorrectionOtherAgent(LS::TCheck& objCheck);
    void slotPartionCorrectionAgent(LS::TCheck& objCheck);
    void slotPartionCorrectionBankAgent(LS::TCheck& objCheck);
    void slotPartionCorrectionOtherAgent(LS::TCheck& objCheck);
    void slotCancelAgentReceipt();
    void slotCancelCorrectionAgentReceipt();

protected:
    bool acceptsType(quint16 quint16Type) const override;
    bool passesMarkingDetail() const override;

private:
    // Selects which phones and operator fields sendAgentDocument() writes. It is separate from the
    // agent sign, which is sent as the check gives it.
    enum AgentForm
    {
        BankAgent,
        PaymentAgent,
        OtherAgent
    };
    void sendAgentDocument(int intOwner, quint16 quint16Type, LS::TCheck& objCheck, AgentForm form,
                           bool boolCorrection);
    // Needs no agent form, since a portion carries no agent data.
    void sendPortion(int intOwner, quint16 quint16Type, LS::TCheck& objCheck);
};

#endif // TDOCUMENTALLAGENT_H
