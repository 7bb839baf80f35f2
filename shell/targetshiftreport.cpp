#include "targetshiftreport.h"

TargetShiftReport::TargetShiftReport(QObject* parent) : TBaseTarget(parent) {}

void TargetShiftReport::slotShiftReport()
{
    if (!objLock.tryLock())
        return;
    emit signalShiftReport();
}
