/*
 * Emits the print request only if the lock can be taken.
 */
#include "targetprintlogo.h"

TargetPrintLogo::TargetPrintLogo(QObject* parent) : TBaseTarget(parent) {}

void TargetPrintLogo::slotPrintLogo()
{
    if (!objLock.tryLock())
        return;
    emit signalPrintLogo();
}
