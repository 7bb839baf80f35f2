/*
 * Declares a document command with no input data, built on the shared document base, which it
 * narrows to one document type through acceptsType.
 */
#ifndef TCALCULATIONREPORT_H
#define TCALCULATIONREPORT_H

// Makes the report on the current state of settlements.

#include "tdocumentfn.h"

#include <QString>

class TCalculationReport : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TCalculationReport(QObject* parent = nullptr);
    ~TCalculationReport() override;

public slots:
    // Virtual, so a connection made to the base class's slot still ends up here.
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotPrintTCalculationReport();

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TCALCULATIONREPORT_H
