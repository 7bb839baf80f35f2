#ifndef LSRECEIPT_H
#define LSRECEIPT_H

// The receipt records that the receipt and correction pages fill and the document objects
// turn into tag lists. Plain values: copying is member-wise, a new record is all empty and zero.

#include "lsrecords.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// How a receipt is paid and to whom it goes: what the payment dialog returns, and the block of
// the receipt record that it fills, as one piece.
struct TPayment
{
    double dCash = 0.0;
    double dElectronic = 0.0;
    double dPrepayment = 0.0;
    double dCredit = 0.0;
    double dCounterProvision = 0.0;
    // The five above, not sent.
    double dPaymentSum = 0.0;
    QString qstrBuyer;
    QString qstrBuyerINN;
    QString qstrBuyerContact;
    // 0 e-mail, 1 phone: the index of the payment dialog's contact list.
    quint32 quint32ContactKind = 0;
    // For a refund, the fiscal sign of the refunded document.
    QString qstrAdditionalRequisite;
};

namespace LS
{
struct TGoods
{
    quint8 quint8VAT = 0;
    QString qstrVAT;
    QString qstrName;
    double dPrice = 0.0;
    double dQuantity = 0.0;
    double dTotal = 0.0;
    quint8 quint8Excise = 0;
    double dExcise = 0.0;
    quint8 quint8Sent = 0;
    QString qstrCountry;
    QString qstrDeclaration;
    quint8 quint8Subject = 0;
    QByteArray qbaItemCode;
    QString qstrUnit;
    quint8 quint8PaymentMethod = 0;
    quint8 quint8AgentSign = 0;
    QString qstrAgentSign;
    QString qstrAgentPhones;
    QString qstrOperatorPhones;
    QString qstrOperation;
    QString qstrTransferOperatorName;
    QString qstrTransferOperatorAddress;
    QString qstrTransferOperatorINN;
    QString qstrSupplierName;
    QString qstrSupplierPhones;
    QString qstrSupplierINN;
};

// The payment block is the base, so that a page takes the dialog's result in one assignment.
struct TCheck : TPayment
{
    TPayment& payment() { return *this; }
    const TPayment& payment() const { return *this; }

    QString qstrCashier;
    QString qstrCashierINN;
    int iCalculationSign = 0;
    QVector<TGoods> qvecGoods;
    double dTotal = 0.0;
    int iCancelRow = 0;
    int iSendMode = 0;
    quint8 quint8TaxSystem = 0;
    quint8 quint8CorrectionType = 0;
    qint64 qint64CorrectionDate = 0;
    QString qstrCorrectionNumber;
    quint8 quint8AgentSign = 0;
    QString qstrAgentPhones;
    QString qstrOperatorPhones;
    QString qstrOperation;
    QString qstrTransferOperatorName;
    QString qstrTransferOperatorAddress;
    QString qstrTransferOperatorINN;
    QString qstrSupplierPhones;
    TFiscalizationResultFN fiscalizationResult{};
    quint8 quint8RequisitesAdded = 0;
    QString qstrAutomatNumber;
    QString qstrSettlementAddress;
    QString qstrSettlementPlace;
};

struct TCorrectionCheck
{
    int iCalculationSign = 0;
    double dCash = 0.0;
    double dElectronic = 0.0;
    double dPrepayment = 0.0;
    double dCredit = 0.0;
    double dCounterProvision = 0.0;
    quint8 quint8TaxSystem = 0;
    double dVAT20 = 0.0;
    double dVAT10 = 0.0;
    double dVAT0 = 0.0;
    double dVATNone = 0.0;
    double dVAT20_120 = 0.0;
    double dVAT10_110 = 0.0;
    quint8 quint8CorrectionType = 0;
    qint64 qint64CorrectionDate = 0;
    QString qstrCorrectionNumber;
    QString qstrCashier;
    QString qstrCashierINN;
};
} // namespace LS

#endif // LSRECEIPT_H
