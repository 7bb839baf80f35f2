/*
 * Declares the cash-in document on top of TDocumentFN: one slot sends it, another takes the
 * answer, and acceptsType limits the object to the type it sends.
 */
#ifndef TINPUTCASH_H
#define TINPUTCASH_H

// Puts cash into the drawer.

#include "tdocumentfn.h"

#include <QString>

class TInputCash : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TInputCash(QObject* parent = nullptr);
    ~TInputCash() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotInputCash(QString& qstrOperator, double dblSum);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TINPUTCASH_H
