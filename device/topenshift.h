/*
 * Declares the shift-opening document: the sending slot takes the operator's name and INN, answers
 * come back through slotAnswer, and acceptsType admits just the type this class sends.
 */
#ifndef TOPENSHIFT_H
#define TOPENSHIFT_H

// Opens a shift in the name of the operator.

#include "tdocumentfn.h"

#include <QString>

class TOpenShift : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TOpenShift(QObject* parent = nullptr);
    ~TOpenShift() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotOperatorRegistration(QString& qstrOperatorName, QString& qstrOperatorINN);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TOPENSHIFT_H
