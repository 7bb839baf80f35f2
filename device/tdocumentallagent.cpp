/*
 * Sends documents in which one agent applies to the whole check, using the building steps
 * inherited from TDocument. The slots only pick the owner id, document type and agent form;
 * sendAgentDocument() builds a whole document and sendPortion() one with goods alone. Answers take
 * the inherited slotAnswer() path, adjusted by the two overrides here.
 */
#include "tdocumentallagent.h"

TDocumentAllAgent::TDocumentAllAgent(QObject* parent) : TDocument(parent) {}

TDocumentAllAgent::~TDocumentAllAgent() = default;

bool TDocumentAllAgent::acceptsType(quint16 quint16Type) const
{
    // Plain Receipt and Correction are accepted too, because the other-agent slots send those
    // types.
    switch (quint16Type)
    {
    case DocumentType::Cancel:
    case DocumentType::Receipt:
    case DocumentType::AgentReceipt:
    case DocumentType::BankAgentReceipt:
    case DocumentType::Correction:
    case DocumentType::AgentCorrection:
    case DocumentType::BankAgentCorrection:
        return true;
    default:
        return false;
    }
}

void TDocumentAllAgent::sendAgentDocument(int intOwner, quint16 quint16Type, LS::TCheck& objCheck,
                                          AgentForm form, bool boolCorrection)
{
    beginCheck(intOwner, quint16Type);
    addGoodsList(objCheck);
    addCashier(objCheck.qstrCashier, objCheck.qstrCashierINN);
    addByte(1054, quint8(objCheck.iCalculationSign & 0xFF));
    addByte(1055, objCheck.quint8TaxSystem);
    // The agent sign and the phones below belong to the document as a whole, unlike
    // addAgentGoodsList(), which writes them for each item.
    addByte(1057, objCheck.quint8AgentSign);
    // Other agents give only the supplier's phones. The remaining forms add the agent's phones
    // under 1073 and the operator's under 1075 for a bank agent or 1074 for a payment agent.
    if (form != OtherAgent)
    {
        addPhones(qlistItems, 1073, objCheck.qstrAgentPhones);
        addPhones(qlistItems, form == BankAgent ? 1075 : 1074, objCheck.qstrOperatorPhones);
    }
    addPhones(qlistItems, 1171, objCheck.qstrSupplierPhones);
    if (form == BankAgent)
    {
        addText(1026, objCheck.qstrTransferOperatorName);
        addText(1005, objCheck.qstrTransferOperatorAddress);
        addText(1016, objCheck.qstrTransferOperatorINN);
        addText(1044, objCheck.qstrOperation);
    }
    // The correction type and basis go in after the agent data and before the payments.
    if (boolCorrection)
    {
        addByte(1173, objCheck.quint8CorrectionType);
        addCorrectionBasis(objCheck.qint64CorrectionDate, objCheck.qstrCorrectionNumber);
    }
    addPayments(objCheck);
    addBuyer(objCheck);
    if (!objCheck.qstrAdditionalRequisite.isEmpty())
        addText(1192, objCheck.qstrAdditionalRequisite);
    // Clears the requisites mark again if this document set it and could not be sent.
    sendCheck(objCheck);
}

void TDocumentAllAgent::sendPortion(int intOwner, quint16 quint16Type, LS::TCheck& objCheck)
{
    beginCheck(intOwner, quint16Type);
    // Also adds the settlement requisites if the check is not marked yet, so the first portion may
    // hold more than goods.
    addGoodsList(objCheck);
    sendCheck(objCheck);
}

void TDocumentAllAgent::slotAgent(LS::TCheck& objCheck)
{
    sendAgentDocument(OwnerId::AgentReceipt, DocumentType::AgentReceipt, objCheck, PaymentAgent, false);
}

void TDocumentAllAgent::slotBankAgent(LS::TCheck& objCheck)
{
    sendAgentDocument(OwnerId::AgentReceipt, DocumentType::BankAgentReceipt, objCheck, BankAgent, false);
}

void TDocumentAllAgent::slotOtherAgent(LS::TCheck& objCheck)
{
    // There is no separate type for other agents; the owner id is what differs from an ordinary
    // receipt of the same type.
    sendAgentDocument(OwnerId::AgentReceipt, DocumentType::Receipt, objCheck, OtherAgent, false);
}

void TDocumentAllAgent::slotPartionAgent(LS::TCheck& objCheck)
{
    sendPortion(OwnerId::AgentReceipt, DocumentType::AgentReceipt, objCheck);
}

void TDocumentAllAgent::slotPartionBankAgent(LS::TCheck& objCheck)
{
    sendPortion(OwnerId::AgentReceipt, DocumentType::BankAgentReceipt, objCheck);
}

void TDocumentAllAgent::slotPartionOtherAgent(LS::TCheck& objCheck)
{
    sendPortion(OwnerId::AgentReceipt, DocumentType::Receipt, objCheck);
}

void TDocumentAllAgent::slotCorrectionAgent(LS::TCheck& objCheck)
{
    sendAgentDocument(OwnerId::AgentCorrection, DocumentType::AgentCorrection, objCheck, PaymentAgent, true);
}

void TDocumentAllAgent::slotCorrectionBankAgent(LS::TCheck& objCheck)
{
    sendAgentDocument(OwnerId::AgentCorrection, DocumentType::BankAgentCorrection, objCheck, BankAgent, true);
}

void TDocumentAllAgent::slotCorrectionOtherAgent(LS::TCheck& objCheck)
{
    sendAgentDocument(OwnerId::AgentCorrection, DocumentType::Correction, objCheck, OtherAgent, true);
}

void TDocumentAllAgent::slotPartionCorrectionAgent(LS::TCheck& objCheck)
{
    sendPortion(OwnerId::AgentCorrection, DocumentType::AgentCorrection, objCheck);
}

void TDocumentAllAgent::slotPartionCorrectionBankAgent(LS::TCheck& objCheck)
{
    sendPortion(OwnerId::AgentCorrection, DocumentType::BankAgentCorrection, objCheck);
}

void TDocumentAllAgent::slotPartionCorrectionOtherAgent(LS::TCheck& objCheck)
{
    sendPortion(OwnerId::AgentCorrection, DocumentType::Correction, objCheck);
}

void TDocumentAllAgent::slotCancelAgentReceipt()
{
    // The three receipt forms share one owner id, so one cancel slot serves them all; the
    // corrections are arranged the same way.
    cancel(OwnerId::AgentReceipt);
}

void TDocumentAllAgent::slotCancelCorrectionAgentReceipt()
{
    cancel(OwnerId::AgentCorrection);
}

// Unlike the receipts', a 269 answer here carries no detail lines.
bool TDocumentAllAgent::passesMarkingDetail() const
{
    return false;
}
