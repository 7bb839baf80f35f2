#ifndef TARGETREPORT_H
#define TARGETREPORT_H

// A report that a task-panel item asks for without a page and that is no fiscal document (the
// shift report). Once the register has made one, the task reads the number that names it (the
// shift's) and tells it in the popup; the work ends after that read. The report on settlements,
// a fiscal document, is told by its outcome instead (TargetCalculationReport).

#include "lsrecords.h"
#include "tbasetarget.h"
#include "trequestlock.h"

#include <QQueue>
#include <QString>

class TargetReport : public TBaseTarget
{
    Q_OBJECT
public:
    // Held from the request until the work has ended, so a second click sends nothing twice.
    TRequestLock* requestLock() { return &objLock; }

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // A line for the program's popup: the report the register made.
    void signalOSD(QString& qstrText);

public slots:
    // The register made the report.
    void slotCompleted();
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj);
    void slotSessionCompleted(quint16 quint16Session);
    // The reading object lost its request (no answer, the link gone): the report is told
    // without its number.
    void slotReadWrittenOff(quint16 quint16Session);

protected:
    // `quint16Parameter`: 200 for the ФН's number of the last document, 206 for the shift's.
    TargetReport(quint16 quint16Session, quint16 quint16Parameter, QObject* parent);
    // The popup's line, with the number where it was read.
    virtual QString toldText() const = 0;

    LS::TStatusFN objStatus{};
    bool boolStatus = false;
    LS::TCurrentShiftParametersFN objShift{};
    bool boolShift = false;
    TRequestLock objLock;

private:
    void tell();

    quint16 quint16Session;
    quint16 quint16Parameter;
    // GUI thread: the report is made and its number is being read.
    bool boolReading = false;
};

#endif // TARGETREPORT_H
