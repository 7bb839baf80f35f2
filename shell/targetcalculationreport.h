#ifndef TARGETCALCULATIONREPORT_H
#define TARGETCALCULATIONREPORT_H

// Task-panel item "Отчёт о текущем состоянии расчетов": asks for the report and names it in the
// popup by the ФН's number of it. The report is a fiscal document and goes by the one rule of
// them all (TDocumentOutcome): while its fate is unknown nothing sends it again, and a report
// the ФН proved made after a lost answer is sent anew only when the person asks for it.

#include "sessionnumbers.h"
#include "tbasetarget.h"
#include "tdocumentoutcome.h"
#include "trequestlock.h"

#include <QQueue>
#include <QString>

class TargetCalculationReport : public TBaseTarget
{
    Q_OBJECT
public:
    // The session of the ФН's status reads before and after the report.
    enum Session : quint16
    {
        SessionStatusFN = SessionNumbers::CalculationReportStatusFN
    };

    explicit TargetCalculationReport(QObject* parent = nullptr);

    // Held from the request until the work has ended, so a second click sends nothing twice.
    TRequestLock* requestLock() { return &objLock; }
    // What tells the person what became of the report; the stack joins it.
    TDocumentOutcome* outcome() { return &objOutcome; }

signals:
    void signalPrintCalculationReport();
    // A line for the program's popup: the report the register made.
    void signalOSD(QString& qstrText);
    // What the ФН held after a lost answer, for the information box.
    void signalInformation(QString& qstrText);

public slots:
    void slotPrintCalculationReport();

private:
    TRequestLock objLock;
    TDocumentOutcome objOutcome;
    // The person asked for a new report although the last one is proved made.
    bool boolAnother = false;
};

#endif // TARGETCALCULATIONREPORT_H
