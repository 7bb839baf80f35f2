#ifndef TARGETSHIFTREPORT_H
#define TARGETSHIFTREPORT_H

// Task-panel item "Cменный отчёт": asks for the shift report and names its shift in the popup.

#include "sessionnumbers.h"
#include "targetreport.h"

class TargetShiftReport : public TargetReport
{
    Q_OBJECT
public:
    // The session of the shift's read after the report.
    enum Session : quint16
    {
        SessionShift = SessionNumbers::ShiftReportShift
    };

    explicit TargetShiftReport(QObject* parent = nullptr);

signals:
    void signalShiftReport();

public slots:
    void slotShiftReport();

protected:
    QString toldText() const override;
};

#endif // TARGETSHIFTREPORT_H
