#include "targetcalculationreport.h"

TargetCalculationReport::TargetCalculationReport(QObject* parent)
    : TBaseTarget(parent), objOutcome(
                               this, TDocumentOutcome::Kind::CalculationReport, SessionStatusFN,
                               [this](quint16 quint16Session, QQueue<quint16>& qque)
                               { emit signalGetSettings(quint16Session, qque); },
                               [this](QString& qstrText) { emit signalOSD(qstrText); },
                               [this](QString& qstrText) { emit signalInformation(qstrText); },
                               [this]() { emit signalCompleted(); })
{
}

void TargetCalculationReport::slotPrintCalculationReport()
{
    if (!objLock.tryLock())
        return;
    objOutcome.send([this]() { emit signalPrintCalculationReport(); });
}
