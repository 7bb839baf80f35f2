/*
 * Builds a correction document item by item from the caller's record and sends it. slotCorrection
 * opens the document, adds the tagged values in a fixed order and sends it last, so an item added
 * after that call would miss the document. Answers go unchanged to the inherited answerByRule.
 */
#include "tshortcorrection.h"

TShortCorrection::TShortCorrection(QObject* parent) : TDocumentFN(parent) {}

TShortCorrection::~TShortCorrection() = default;

bool TShortCorrection::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::ShortCorrection;
}

void TShortCorrection::slotCorrection(LS::TCorrectionCheck& obj)
{
    beginDocument(DocumentType::ShortCorrection);
    addText(1021, obj.qstrCashier);
    // An empty INN leaves tag 1203 out altogether instead of sending it blank.
    if (!obj.qstrCashierINN.isEmpty())
        addText(1203, obj.qstrCashierINN);
    addByte(1055, obj.quint8TaxSystem);
    // Every sum goes out, zero included: the register expects the full set.
    addMoney(1102, obj.dVAT20);
    addMoney(1103, obj.dVAT10);
    addMoney(1104, obj.dVAT0);
    addMoney(1105, obj.dVATNone);
    addMoney(1106, obj.dVAT20_120);
    addMoney(1107, obj.dVAT10_110);
    addByte(1173, obj.quint8CorrectionType);
    // The basis is a nested list: date and number are gathered under 1174 first, then joined to
    // the document's own items.
    QList<QByteArray> basis;
    beginList(basis, 1174);
    appendItem(basis, makeUInt32Item(1178, quint32(quint64(obj.qint64CorrectionDate) & 0xFFFFFFFFu)));
    appendItem(basis, makeTextItem(1179, obj.qstrCorrectionNumber));
    appendList(qlistItems, basis);
    addByte(1054, quint8(obj.iCalculationSign & 0xFF));
    addMoney(1031, obj.dCash);
    addMoney(1081, obj.dElectronic);
    addMoney(1215, obj.dPrepayment);
    addMoney(1216, obj.dCredit);
    addMoney(1217, obj.dCounterProvision);
    sendDocument();
}

void TShortCorrection::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                  quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
