/*
 * Guards the shift report request with the base class's lock and words its popup line, leaving the
 * number out when no shift was read or it is zero.
 */
#include "targetshiftreport.h"

TargetShiftReport::TargetShiftReport(QObject* parent) : TargetReport(SessionShift, 206, parent) {}

void TargetShiftReport::slotShiftReport()
{
    if (!objLock.tryLock())
        return;
    emit signalShiftReport();
}

QString TargetShiftReport::toldText() const
{
    // No fiscal document: the report's own number is its shift's.
    if (boolShift && objShift.quint16ShiftNumber != 0)
        return QStringLiteral("Сменный отчёт (смена № %1) напечатан").arg(objShift.quint16ShiftNumber);
    return QStringLiteral("Сменный отчёт напечатан");
}
