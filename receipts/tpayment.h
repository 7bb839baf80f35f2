#ifndef TPAYMENT_H
#define TPAYMENT_H

// What the payment dialog hands the page: the five payments and their sum, the buyer, the
// buyer's contact and, for a refund, the fiscal sign of the refunded document.

#include <QString>

struct TPayment
{
    double dCash = 0.0;
    double dElectronic = 0.0;
    double dPrepayment = 0.0;
    double dCredit = 0.0;
    double dCounterProvision = 0.0;
    double dPaymentSum = 0.0;
    QString qstrBuyer;
    QString qstrBuyerINN;
    QString qstrBuyerContact;
    int iContactKind = 0;
    QString qstrAdditionalRequisite;
};

#endif // TPAYMENT_H
