/*
 * Declares the document class for the shift report, which takes no parameters from its caller and
 * supplies the base class with its document type and answer slot.
 */
#ifndef TSHIFTREPORTFN_H
#define TSHIFTREPORTFN_H

// Prints the shift report.

#include "tdocumentfn.h"

#include <QString>

class TShiftReportFN : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TShiftReportFN(QObject* parent = nullptr);
    ~TShiftReportFN() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotSiftReport();

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TSHIFTREPORTFN_H
