#ifndef TARGETCALCULATIONREPORT_H
#define TARGETCALCULATIONREPORT_H

// Task-panel item "Отчёт о текущем состоянии расчетов": asks for the report and names it in the
// popup by the ФН's number of it.

#include "sessionnumbers.h"
#include "targetreport.h"

class TargetCalculationReport : public TargetReport
{
    Q_OBJECT
public:
    // The session of the ФН's status read after the report.
    enum Session : quint16
    {
        SessionStatusFN = SessionNumbers::CalculationReportStatusFN
    };

    explicit TargetCalculationReport(QObject* parent = nullptr);

signals:
    void signalPrintCalculationReport();

public slots:
    void slotPrintCalculationReport();

protected:
    QString toldText() const override;
};

#endif // TARGETCALCULATIONREPORT_H
