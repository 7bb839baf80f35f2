/*
 * Plain value records for one document: document-wide fields and sums in one structure, with its
 * goods lines as a list inside it.
 */
#ifndef LSREADARCHIVEDOCUMENTDATA_H
#define LSREADARCHIVEDOCUMENTDATA_H

// A document read back from the ФН archive, decoded from its tag list.

#include <QByteArray>
#include <QList>
#include <QString>
#include <ctime>

namespace LS
{
// One goods line; the item code stays as bytes while the supplier's INN is text.
struct TArchiveGoods
{
    quint8 quint8Subject = 0;
    quint8 quint8PaymentMethod = 0;
    QByteArray qbaItemCode;
    double dQuantity = 0.0;
    double dSum = 0.0;
    QString qstrSupplierINN;
    quint8 quint8AgentSign = 0;
};

// Every number starts at zero and every text empty, so a field that was not filled looks the same
// as one holding zero. Copies are member-wise, and Qt shares the list's contents until one copy
// changes.
struct TReadArchiveDocumentData
{
    quint8 quint8TaxSystem = 0;
    quint8 quint8WorkModes = 0;
    quint8 quint8ReasonCode = 0;
    quint8 quint8CalculationSign = 0;
    quint8 quint8Excise = 0;
    quint8 quint8Gambling = 0;
    quint8 quint8Lottery = 0;
    quint8 quint8PrinterInAutomat = 0;
    quint8 quint8ExtraFlags = 0;
    time_t ttDocumentDateTime = 0;
    time_t ttDocumentDateTimeOFD = 0;
    time_t ttDateTimeNotTransmitted = 0;
    quint32 quint32NFD = 0;
    quint32 quint32NFDOFD = 0;
    quint32 quint32FP = 0;
    quint32 quint32NumberShift = 0;
    quint32 quint32QuantityNotTransmitted = 0;
    quint32 quint32Reasons = 0;
    double dTotal = 0.0;
    QString qstrINN;
    QString qstrRN;
    QString qstrFPO;
    QString qstrINNOFD;
    QByteArray qbaAdditionalRequisite;
    QByteArray qbaTag300;
    double dCash = 0.0;
    double dElectronic = 0.0;
    double dPrepayment = 0.0;
    double dCredit = 0.0;
    double dCounterProvision = 0.0;
    double dVAT20 = 0.0;
    double dVAT10 = 0.0;
    double dVAT0 = 0.0;
    double dVATNone = 0.0;
    double dVAT20_120 = 0.0;
    double dVAT10_110 = 0.0;
    QList<TArchiveGoods> qlistGoods;
};
} // namespace LS

#endif // LSREADARCHIVEDOCUMENTDATA_H
