#ifndef TARGETCALCULATIONREPORT_H
#define TARGETCALCULATIONREPORT_H

// Task-panel item "Отчёт о текущем состоянии расчетов": asks for the report.

#include "tbasetarget.h"
#include "trequestlock.h"

class TargetCalculationReport : public TBaseTarget
{
    Q_OBJECT
public:
    explicit TargetCalculationReport(QObject* parent = nullptr);

    // Held from the request until the work has ended, so a second click sends nothing twice.
    TRequestLock* requestLock() { return &objLock; }

signals:
    void signalPrintCalculationReport();

public slots:
    void slotPrintCalculationReport();

private:
    TRequestLock objLock;
};

#endif // TARGETCALCULATIONREPORT_H
