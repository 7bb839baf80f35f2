#ifndef TREPORTEGAIS_H
#define TREPORTEGAIS_H

// The EGAIS report of a shift and receipt, signed and addressed as the page gives it.

#include "tdocumentfn.h"

#include <QDate>
#include <QString>
#include <QTime>

class TReportEGAIS : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TReportEGAIS(QObject* parent = nullptr);
    ~TReportEGAIS() override;

    // The register counts its wall-clock reading as if it were UTC, with no zone of its own.
    static quint32 registerTime(const QDate& objDate, const QTime& objTime);

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotReportEGAIS(QString& qstrShift, QString& qstrCheck, QDate& objDate, QTime& objTime,
                         QString& qstrKEP, QString& qstrURL);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TREPORTEGAIS_H
