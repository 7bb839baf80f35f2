/*
 * Declares the shift-closing document command, which takes the operator's details and accepts a
 * single document type.
 */
#ifndef TCLOSESHIFT_H
#define TCLOSESHIFT_H

// Closes the shift in the name of the operator.

#include "tdocumentfn.h"

#include <QString>

class TCloseShift : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TCloseShift(QObject* parent = nullptr);
    ~TCloseShift() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    // Non-const references: callers need named QString variables, as literals and temporaries do
    // not bind. The INN may be empty.
    void slotCloseShift(QString& qstrOperatorName, QString& qstrOperatorINN);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TCLOSESHIFT_H
