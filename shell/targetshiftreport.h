#ifndef TARGETSHIFTREPORT_H
#define TARGETSHIFTREPORT_H

// Task-panel item "Cменный отчёт": asks for the shift report.

#include "tbasetarget.h"
#include "trequestlock.h"

class TargetShiftReport : public TBaseTarget
{
    Q_OBJECT
public:
    explicit TargetShiftReport(QObject* parent = nullptr);

    // Held from the request until the work has ended, so a second click sends nothing twice.
    TRequestLock* requestLock() { return &objLock; }

signals:
    void signalShiftReport();

public slots:
    void slotShiftReport();

private:
    TRequestLock objLock;
};

#endif // TARGETSHIFTREPORT_H
