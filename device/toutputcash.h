/*
 * Declares a document command asked through slotOutputCash(), with its answer arriving in
 * slotAnswer().
 */
#ifndef TOUTPUTCASH_H
#define TOUTPUTCASH_H

// Takes cash out of the drawer.

#include "tdocumentfn.h"

#include <QString>

class TOutputCash : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TOutputCash(QObject* parent = nullptr);
    ~TOutputCash() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    // The operator is taken by non-const reference, so a direct caller needs a named QString, not
    // a temporary.
    void slotOutputCash(QString& qstrOperator, double dblSum);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TOUTPUTCASH_H
