#include "targetcalculationreport.h"

TargetCalculationReport::TargetCalculationReport(QObject* parent) : TBaseTarget(parent) {}

void TargetCalculationReport::slotPrintCalculationReport()
{
    if (!objLock.tryLock())
        return;
    emit signalPrintCalculationReport();
}
