/*
 * Requests one parameter under its own session number, keeps the status and shift answers of that
 * session, and tells the result once, whether the session completed or was written off.
 */
#include "targetreport.h"

TargetReport::TargetReport(quint16 quint16Session, quint16 quint16Parameter, QObject* parent)
    : TBaseTarget(parent), quint16Session(quint16Session), quint16Parameter(quint16Parameter)
{
}

void TargetReport::slotCompleted()
{
    // Lowered before the request goes out, so answers kept from an earlier reading do not count
    // for this one.
    boolStatus = false;
    boolShift = false;
    boolReading = true;
    QQueue<quint16> parameters;
    parameters.enqueue(quint16Parameter);
    emit signalGetSettings(quint16Session, parameters);
}

void TargetReport::slotGetStatusFN(quint16 quint16AnswerSession, LS::TStatusFN& obj)
{
    if (quint16AnswerSession != quint16Session)
        return;
    objStatus = obj;
    boolStatus = true;
}

void TargetReport::slotGetCurrentShiftParametersFN(quint16 quint16AnswerSession,
                                                   LS::TCurrentShiftParametersFN& obj)
{
    if (quint16AnswerSession != quint16Session)
        return;
    objShift = obj;
    boolShift = true;
}

void TargetReport::slotSessionCompleted(quint16 quint16AnswerSession)
{
    if (quint16AnswerSession == quint16Session)
        tell();
}

void TargetReport::slotReadWrittenOff(quint16 quint16WrittenOffSession)
{
    if (quint16WrittenOffSession == quint16Session)
        tell();
}

void TargetReport::tell()
{
    if (!boolReading)
        return;
    // Cleared before the signals, so a slot that starts a new reading from them keeps the flag it
    // raised.
    boolReading = false;
    QString qstrText = toldText();
    emit signalOSD(qstrText);
    emit signalCompleted();
}
