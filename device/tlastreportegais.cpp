/*
 * Sends a document of type LastReportEGAIS carrying two strings, qstrKEP in tag 905 and qstrURL in
 * tag 906. Answers go to the shared answerByRule, and acceptsType admits no type but this one.
 */
#include "tlastreportegais.h"

TLastReportEGAIS::TLastReportEGAIS(QObject* parent) : TDocumentFN(parent) {}

TLastReportEGAIS::~TLastReportEGAIS() = default;

bool TLastReportEGAIS::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::LastReportEGAIS;
}

void TLastReportEGAIS::slotLastReportEGAIS(QString& qstrKEP, QString& qstrURL)
{
    beginDocument(DocumentType::LastReportEGAIS);
    addText(905, qstrKEP);
    addText(906, qstrURL);
    sendDocument();
}

void TLastReportEGAIS::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                  quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
