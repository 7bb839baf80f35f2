#include "targetcalculationreport.h"

TargetCalculationReport::TargetCalculationReport(QObject* parent) : TargetReport(SessionStatusFN, 200, parent)
{
}

void TargetCalculationReport::slotPrintCalculationReport()
{
    if (!objLock.tryLock())
        return;
    emit signalPrintCalculationReport();
}

QString TargetCalculationReport::toldText() const
{
    QString text = QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН");
    if (boolStatus && objStatus.quint32LastDocumentNumber != 0)
        text += QStringLiteral(", ФД № %1").arg(objStatus.quint32LastDocumentNumber);
    return text;
}
