#ifndef TARGETCALCULATIONREPORT_H
#define TARGETCALCULATIONREPORT_H

// Task-panel item "Отчёт о текущем состоянии расчетов": asks for the report and names it in the
// popup by the ФН's number of it. The report is a fiscal document: when its answer is lost
// (no answer, a damaged one, another command's, the link gone) the ФН is asked whether it took
// it before anything goes again, and the person is told, as the shift and cash pages do.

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
    // What tells the person what became of the report; the stack joins its slots.
    TDocumentOutcome* outcome() { return &objOutcome; }

signals:
    void signalPrintCalculationReport();
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the report the register made.
    void signalOSD(QString& qstrText);
    // What the ФН held after a lost answer, for the information box.
    void signalInformation(QString& qstrText);

public slots:
    void slotPrintCalculationReport();

private:
    TRequestLock objLock;
    TDocumentOutcome objOutcome;
};

#endif // TARGETCALCULATIONREPORT_H
