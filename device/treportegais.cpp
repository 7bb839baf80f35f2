#include "treportegais.h"

#include <QDateTime>

TReportEGAIS::TReportEGAIS(QObject* parent) : TDocumentFN(parent) {}

TReportEGAIS::~TReportEGAIS() = default;

bool TReportEGAIS::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::ReportEGAIS;
}

quint32 TReportEGAIS::registerTime(const QDate& objDate, const QTime& objTime)
{
    // The fields themselves, counted as UTC: a local wall-clock reading that does not exist (the
    // hour skipped in spring) or exists twice would otherwise shift by the zone's change.
    return quint32(QDateTime(objDate, objTime, Qt::UTC).toSecsSinceEpoch());
}

void TReportEGAIS::slotReportEGAIS(QString& qstrShift, QString& qstrCheck, QDate& objDate, QTime& objTime,
                                   QString& qstrKEP, QString& qstrURL)
{
    beginDocument(DocumentType::ReportEGAIS);
    // A text that is not a number goes out as 0.
    addUInt32(1038, qstrShift.toUInt());
    addUInt32(1042, qstrCheck.toUInt());
    addUInt32(1012, registerTime(objDate, objTime));
    addText(905, qstrKEP);
    addText(906, qstrURL);
    sendDocument();
}

void TReportEGAIS::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                              quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
