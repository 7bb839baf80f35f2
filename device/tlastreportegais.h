/*
 * Declares a TDocumentFN whose sending slot takes two strings and whose answer slot overrides the
 * base one; acceptsType ties the object to the single document type it sends.
 */
#ifndef TLASTREPORTEGAIS_H
#define TLASTREPORTEGAIS_H

// Prints the last EGAIS report again.

#include "tdocumentfn.h"

#include <QString>

class TLastReportEGAIS : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TLastReportEGAIS(QObject* parent = nullptr);
    ~TLastReportEGAIS() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotLastReportEGAIS(QString& qstrKEP, QString& qstrURL);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TLASTREPORTEGAIS_H
