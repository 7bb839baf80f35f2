/*
 * Turns a check into a tagged document for the register and turns the register's answers into
 * signals. The request slots choose a kind and a whole or partial form; sendCheckDocument() then
 * begins the document, adds the goods, closes a whole one with its body and sends it. The check is
 * passed by non-const reference because the mark that its settlement requisites were added is kept
 * in it across portions. slotAnswer() drops answers that belong to other pages, and
 * processAnswer() extracts the buyer message from successful ones.
 */
#include "tdocument.h"

#include "lmathf.h"
#include "tagdecoders.h"
#include "taglist.h"
#include "tdocumentrequisites.h"

namespace
{
// Leaves the active owner id as the caller has set it.
constexpr int NoOwner = -1;
constexpr quint16 ResultUserBreak = 4;
constexpr quint16 ResultUserBreakPrinter = 10;
constexpr quint16 ResultMarkingCheck = 269;
} // namespace

TDocument::TDocument(QObject* parent) : TDocumentFN(parent) {}

TDocument::~TDocument() = default;

bool TDocument::acceptsType(quint16 quint16Type) const
{
    // Narrower than the type list in processAnswer(), which also names the agent types because
    // TDocumentAllAgent inherits that method.
    switch (quint16Type)
    {
    case DocumentType::Cancel:
    case DocumentType::Receipt:
    case DocumentType::MultiAgentsReceipt:
    case DocumentType::Correction:
    case DocumentType::MultiAgentsCorrection:
        return true;
    default:
        return false;
    }
}

bool TDocument::isOwnReceiptAnswer(quint8 quint8Command) const
{
    // The active owner tells the pages apart only where the layer does not name the sender.
    return isOwnAnswer(quint8Command) && (senderKnown() || intOwnerId == activeOwnerId());
}

// ---- building ----

void TDocument::addSettlementRequisites(LS::TCheck& objCheck)
{
    // The mark lives in the check, so when goods go out in portions the first document carries the
    // requisites and the later ones skip them.
    if (objCheck.quint8RequisitesAdded != 0)
        return;
    const TDocumentRequisites& requisites = documentRequisites();
    // The stored requisite is added only where the check has no value of its own.
    if (objCheck.qstrSettlementAddress.isEmpty())
        addText(1009, TDocumentRequisites::read(requisites.getAddressBlock));
    if (objCheck.qstrSettlementPlace.isEmpty())
        addText(1187, TDocumentRequisites::read(requisites.getPlaceText));
    // The automat number applies only when the automatic bit is set in the work modes; other bits
    // do not matter.
    if ((objCheck.fiscalizationResult.quint8WorkModes & LS::WorkMode::Automatic) &&
        objCheck.qstrAutomatNumber.isEmpty())
        addText(1036, TDocumentRequisites::read(requisites.getAutomat));
    objCheck.quint8RequisitesAdded = 1;
    // Records that this very document set the mark, so that sendCheck() may take it back if
    // sending fails.
    boolRequisitesMarked = true;
}

void TDocument::addPhones(QList<QByteArray>& qlist, quint16 quint16Tag, const QString& qstrPhones)
{
    const QStringList phones = TagList::splitPhones(qstrPhones);
    // Each phone becomes an item of its own under the same tag: two numbers give two items, and an
    // empty list adds nothing.
    for (const QString& phone : phones)
        appendItem(qlist, makeTextItem(quint16Tag, phone));
}

void TDocument::addGoodsList(LS::TCheck& objCheck)
{
    addSettlementRequisites(objCheck);
    for (const LS::TGoods& goods : qAsConst(objCheck.qvecGoods))
    {
        // Goods already sent are left out, so a whole document that follows portions lists only
        // the remainder. The flag is only read here.
        if (goods.quint8Sent != 0)
            continue;
        QList<QByteArray> item;
        beginList(item, 1059);
        if (!goods.qstrName.isEmpty())
            appendItem(item, makeTextItem(1030, goods.qstrName));
        // The text must convert to a non-zero number: "643" is written as the text "643", while an
        // empty, "000" or non-numeric code is dropped.
        if (goods.qstrCountry.toUShort() != 0)
            appendItem(item, makeTextItem(1230, goods.qstrCountry));
        if (!goods.qstrDeclaration.isEmpty())
            appendItem(item, makeTextItem(1231, goods.qstrDeclaration));
        appendItem(item, makeMoneyItem(1079, goods.dPrice));
        appendItem(item, makeQuantityItem(1023, goods.dQuantity));
        // The flag decides, not the amount, so a zero excise is still written when the flag is 1.
        if (goods.quint8Excise == 1)
            appendItem(item, makeMoneyItem(1229, goods.dExcise));
        appendItem(item, makeByteItem(901, goods.quint8VAT));
        appendItem(item, makeByteItem(1212, goods.quint8Subject));
        if (!goods.qbaItemCode.isEmpty())
            appendItem(item, makeBytesItem(1162, goods.qbaItemCode));
        if (!goods.qstrUnit.isEmpty())
            appendItem(item, makeTextItem(1197, goods.qstrUnit));
        appendItem(item, makeByteItem(1214, goods.quint8PaymentMethod));
        if (!goods.qstrSupplierINN.isEmpty())
            appendItem(item, makeTextItem(1226, goods.qstrSupplierINN));
        // The item is complete before it joins the document; fields added to it must come before
        // this call.
        appendList(qlistItems, item);
    }
}

// Counterpart of addGoodsList() for goods that each have their own agent. It writes the agent
// sign, agent data and supplier data per item, and leaves out country, declaration, excise and
// unit.
void TDocument::addAgentGoodsList(LS::TCheck& objCheck)
{
    addSettlementRequisites(objCheck);
    for (const LS::TGoods& goods : qAsConst(objCheck.qvecGoods))
    {
        if (goods.quint8Sent != 0)
            continue;
        QList<QByteArray> item;
        beginList(item, 1059);
        if (!goods.qstrName.isEmpty())
            appendItem(item, makeTextItem(1030, goods.qstrName));
        appendItem(item, makeMoneyItem(1079, goods.dPrice));
        appendItem(item, makeQuantityItem(1023, goods.dQuantity));
        appendItem(item, makeByteItem(901, goods.quint8VAT));
        appendItem(item, makeByteItem(1212, goods.quint8Subject));
        if (!goods.qbaItemCode.isEmpty())
            appendItem(item, makeBytesItem(1162, goods.qbaItemCode));
        appendItem(item, makeByteItem(1214, goods.quint8PaymentMethod));
        appendItem(item, makeByteItem(1222, goods.quint8AgentSign));
        // Signs 0 to 2 take the bank form and 4 to 8 the shorter one with phones only. Sign 3 and
        // signs above 8 match neither branch, so such an item goes straight on to its supplier
        // data without a 1223 list.
        if (goods.quint8AgentSign < 3)
        {
            // Bank agents name the operator, the operation and the money-transfer operator.
            QList<QByteArray> agent;
            beginList(agent, 1223);
            addPhones(agent, 1075, goods.qstrOperatorPhones);
            appendItem(agent, makeTextItem(1044, goods.qstrOperation));
            addPhones(agent, 1073, goods.qstrAgentPhones);
            appendItem(agent, makeTextItem(1026, goods.qstrTransferOperatorName));
            appendItem(agent, makeTextItem(1005, goods.qstrTransferOperatorAddress));
            appendItem(agent, makeTextItem(1016, goods.qstrTransferOperatorINN));
            appendList(item, agent);
        }
        else if (goods.quint8AgentSign >= 4 && goods.quint8AgentSign <= 8)
        {
            QList<QByteArray> agent;
            beginList(agent, 1223);
            addPhones(agent, 1073, goods.qstrAgentPhones);
            // The operator's phones go under 1074 here but under 1075 in the bank form; the
            // agent's phones are under 1073 in both.
            addPhones(agent, 1074, goods.qstrOperatorPhones);
            appendList(item, agent);
        }
        // The supplier list and the INN after it are written whatever the agent sign, without a
        // check for empty texts.
        QList<QByteArray> supplier;
        beginList(supplier, 1224);
        addPhones(supplier, 1171, goods.qstrSupplierPhones);
        appendItem(supplier, makeTextItem(1225, goods.qstrSupplierName));
        appendList(item, supplier);
        appendItem(item, makeTextItem(1226, goods.qstrSupplierINN));
        appendList(qlistItems, item);
    }
}

void TDocument::addPayments(const LS::TCheck& objCheck)
{
    // Pairs each payment tag with its amount, so a new kind of payment needs only another row.
    const struct
    {
        quint16 tag;
        double amount;
    } payments[] = {{1031, objCheck.dCash},
                    {1081, objCheck.dElectronic},
                    {1215, objCheck.dPrepayment},
                    {1216, objCheck.dCredit},
                    {1217, objCheck.dCounterProvision}};
    for (const auto& payment : payments)
    {
        // Zero amounts are left out: 100 in cash and 50 electronic give items 1031 and 1081 and
        // nothing else. The money comparison is used because the amounts are doubles.
        if (compareMoneyWithZero(payment.amount) != 0)
            addMoney(payment.tag, payment.amount);
    }
}

void TDocument::addBuyer(const LS::TCheck& objCheck)
{
    if (!objCheck.qstrBuyer.isEmpty())
        addText(1227, objCheck.qstrBuyer);
    if (!objCheck.qstrBuyerINN.isEmpty())
        addText(1228, objCheck.qstrBuyerINN);
    addBuyerContact(objCheck);
}

void TDocument::addBuyerContact(const LS::TCheck& objCheck)
{
    // Kind 0 accepts any non-empty contact. Kind 1 needs at least two characters, so a single
    // character counts as no contact. Other kinds write nothing.
    if (objCheck.quint32ContactKind == 0 && !objCheck.qstrBuyerContact.isEmpty())
        addText(1008, objCheck.qstrBuyerContact);
    else if (objCheck.quint32ContactKind == 1 && objCheck.qstrBuyerContact.size() > 1)
        addText(1008, objCheck.qstrBuyerContact);
}

void TDocument::addCashier(const QString& qstrCashier, const QString& qstrCashierINN)
{
    addText(1021, qstrCashier);
    if (!qstrCashierINN.isEmpty())
        addText(1203, qstrCashierINN);
}

void TDocument::addCorrectionBasis(qint64 qint64Date, const QString& qstrNumber)
{
    QList<QByteArray> basis;
    beginList(basis, 1174);
    // The tag holds 32 bits, so only the low half of the date is kept: 1700000000 passes
    // unchanged, while 4294967297 would become 1.
    appendItem(basis, makeUInt32Item(1178, quint32(quint64(qint64Date) & 0xFFFFFFFFu)));
    appendItem(basis, makeTextItem(1179, qstrNumber));
    appendList(qlistItems, basis);
}

void TDocument::addReceiptBody(const LS::TCheck& objCheck)
{
    addCashier(objCheck.qstrCashier, objCheck.qstrCashierINN);
    addByte(1055, objCheck.quint8TaxSystem);
    // The sign is an int in the check but one byte in the document, so only its low eight bits are
    // sent.
    addByte(1054, quint8(objCheck.iCalculationSign & 0xFF));
    addPayments(objCheck);
    addBuyer(objCheck);
    if (!objCheck.qstrAdditionalRequisite.isEmpty())
        addText(1192, objCheck.qstrAdditionalRequisite);
}

// Differs from the receipt body by the correction type and basis, placed before the payments, and
// by having no additional requisite 1192.
void TDocument::addCorrectionBody(const LS::TCheck& objCheck)
{
    addCashier(objCheck.qstrCashier, objCheck.qstrCashierINN);
    addByte(1055, objCheck.quint8TaxSystem);
    addByte(1054, quint8(objCheck.iCalculationSign & 0xFF));
    addByte(1173, objCheck.quint8CorrectionType);
    addCorrectionBasis(objCheck.qint64CorrectionDate, objCheck.qstrCorrectionNumber);
    addPayments(objCheck);
    addBuyer(objCheck);
}

void TDocument::cancel(int intOwner)
{
    // The owner is set before the document goes out, because isOwnReceiptAnswer() may compare it
    // when the answer arrives.
    if (intOwner != NoOwner)
        setActiveOwnerId(intOwner);
    beginDocument(DocumentType::Cancel);
    sendDocument();
}

void TDocument::beginCheck(int intOwner, quint16 quint16Type)
{
    if (intOwner != NoOwner)
        setActiveOwnerId(intOwner);
    // Cleared before any goods are added, so the flag speaks for the current document only.
    boolRequisitesMarked = false;
    beginDocument(quint16Type);
}

void TDocument::sendCheck(LS::TCheck& objCheck)
{
    // Only a document that itself added the requisites gives them back. If portion 1 went out with
    // them and portion 2 fails, the flag is false for portion 2 and the check stays marked; if
    // portion 1 fails, the mark is cleared and the next attempt adds them again.
    if (!sendDocument() && boolRequisitesMarked)
        objCheck.quint8RequisitesAdded = 0;
    boolRequisitesMarked = false;
}

void TDocument::sendCheckDocument(CheckKind kind, LS::TCheck& objCheck, bool boolWhole)
{
    // Who asks for each kind, its document type, and whether it is a correction or carries
    // the goods list of several agents. The multi-agent correction page sets its owner id
    // itself before it asks.
    static const struct
    {
        int owner;
        quint16 type;
        bool agentGoods;
        bool correction;
    } kinds[] = {{OwnerId::Receipt, DocumentType::Receipt, false, false},
                 {OwnerId::MultiAgentsReceipt, DocumentType::MultiAgentsReceipt, true, false},
                 {OwnerId::Correction, DocumentType::Correction, false, true},
                 {NoOwner, DocumentType::MultiAgentsCorrection, true, true}};
    // The table is indexed by the enum value, so its rows must stay in the order of CheckKind.
    const auto& k = kinds[int(kind)];
    beginCheck(k.owner, k.type);
    if (k.agentGoods)
        addAgentGoodsList(objCheck);
    else
        addGoodsList(objCheck);
    // A portion carries goods only; the whole document closes with its body.
    if (boolWhole && k.correction)
        addCorrectionBody(objCheck);
    else if (boolWhole)
        addReceiptBody(objCheck);
    // Has to be the last step: it sends what was gathered and settles the requisites mark.
    sendCheck(objCheck);
}

// ---- request slots ----

void TDocument::slotCommonCancelReceipt()
{
    // The cancel slots send the same document and differ only in the owner whose page is to
    // receive the answer.
    cancel(OwnerId::PageStack);
}

void TDocument::slotReceipt(LS::TCheck& obj)
{
    sendCheckDocument(CheckKind::Receipt, obj, true);
}

void TDocument::slotPartionReceipt(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::Receipt, objCheck, false);
}

void TDocument::slotCancelReceipt()
{
    cancel(OwnerId::Receipt);
}

void TDocument::slotMultiAgentsReceipt(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::MultiAgentsReceipt, objCheck, true);
}

void TDocument::slotPartionMultiAgentsReceipt(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::MultiAgentsReceipt, objCheck, false);
}

void TDocument::slotCancelMultiAgentsReceipt()
{
    cancel(OwnerId::MultiAgentsReceipt);
}

void TDocument::slotCorrection(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::Correction, objCheck, true);
}

void TDocument::slotPartionCorrection(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::Correction, objCheck, false);
}

void TDocument::slotCancelCorrection()
{
    cancel(OwnerId::Correction);
}

void TDocument::slotMultiAgentsCorrection(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::MultiAgentsCorrection, objCheck, true);
}

void TDocument::slotPartionMultiAgentsCorrection(LS::TCheck& objCheck)
{
    sendCheckDocument(CheckKind::MultiAgentsCorrection, objCheck, false);
}

void TDocument::slotCancelMultiAgentsCorrection()
{
    // Unlike the sending slots of this kind, cancellation sets the owner id itself.
    cancel(OwnerId::MultiAgentsCorrection);
}

// ---- answers ----

void TDocument::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                           quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    // Another page's answer is dropped silently, with no signal at all.
    if (!isOwnReceiptAnswer(quint8Command))
        return;
    switch (quint16Result)
    {
    case 0:
        // The answer is processed first, so getEmail() and getMessage() are already up to date
        // when signalCompleted() is emitted.
        processAnswer(quint16ECRStatus, quint8PrinterStatus, qbaAnswer);
        emit signalCompleted();
        break;
    // Both break results are reported as a cancelled receipt first and then as an error with the
    // original code.
    case ResultUserBreak:
    case ResultUserBreakPrinter:
        emit signalCancelReceipt();
        emit signalError(quint16Result);
        break;
    case ResultMarkingCheck:
        // The virtual hook lets a derived class keep the answer's bytes out of the error signal.
        if (passesMarkingDetail())
            emit signalError(quint16Result, qbaAnswer);
        else
            emit signalError(quint16Result);
        break;
    default:
        emit signalError(quint16Result);
        break;
    }
}

void TDocument::processAnswer(quint16, quint8, QByteArray qbaAnswer)
{
    // Cleared for every processed answer, so the getters do not return the previous receipt's
    // message.
    qstrEmail.clear();
    qstrMessage.clear();
    const quint16 type = answeredType();
    // A cancellation also ends with signalCompletedReceipt(), but its answer is not searched for a
    // buyer message.
    if (type == DocumentType::Cancel)
    {
        emit signalCompletedReceipt();
        return;
    }
    switch (type)
    {
    case DocumentType::Receipt:
    case DocumentType::AgentReceipt:
    case DocumentType::BankAgentReceipt:
    case DocumentType::MultiAgentsReceipt:
    case DocumentType::Correction:
    case DocumentType::MultiAgentsCorrection:
    case DocumentType::AgentCorrection:
    case DocumentType::BankAgentCorrection:
        break;
    default:
        // Other types emit nothing from here, though slotAnswer() still emits signalCompleted()
        // afterwards.
        return;
    }
    if (TagDecoders::readBuyerMessage(qbaAnswer, qstrEmail, qstrMessage))
    {
        // A phone number is left to the register; without an address there is nobody to write to.
        if (!qstrEmail.isEmpty() && qstrEmail.at(0) != QLatin1Char('+'))
            emit signalSendMessage(qstrEmail, qstrMessage);
    }
    // Emitted whether or not a buyer message was found or passed on.
    emit signalCompletedReceipt();
}
