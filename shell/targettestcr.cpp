#include "targettestcr.h"

namespace
{
TargetTestCR::SerialNumberAsker& asker()
{
    static TargetTestCR::SerialNumberAsker current;
    return current;
}
} // namespace

void TargetTestCR::setSerialNumberAsker(SerialNumberAsker newAsker)
{
    asker() = std::move(newAsker);
}

TargetTestCR::TargetTestCR(QObject* parent) : TBaseTarget(parent) {}

void TargetTestCR::slotTest()
{
    if (!objLock.tryLock())
        return;
    QQueue<quint16> tests;
    tests.enqueue(0);
    emit signalTest(SessionTest, tests);
}

void TargetTestCR::slotIdentificator()
{
    if (!objLock.tryLock())
        return;
    QQueue<quint16> parameters;
    parameters.enqueue(200);
    emit signalGetSettings(SessionStatusFN, parameters);
}

void TargetTestCR::slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session == SessionStatusFN)
        quint8PhaseFN = obj.quint8Phase;
}

void TargetTestCR::slotSessionCompleted(quint16 quint16Session)
{
    switch (quint16Session)
    {
    case SessionStatusFN:
        if (quint8PhaseFN >= LS::PhaseFN::Fiscal)
        {
            QQueue<quint16> tests;
            tests.enqueue(1);
            emit signalTest(SessionIdentification, tests);
            return;
        }
        // The progress dialog must be gone before a modal dialog opens.
        emit signalCompleted();
        {
            QString number;
            if (!asker() || !asker()(&number))
            {
                // Nothing more goes to the register. The end of work told above came while the
                // status answer was still being handed round, so it could not free the task.
                objLock.unlock();
                return;
            }
            objLock.lock();
            QQueue<quint16> tests;
            tests.enqueue(2);
            QQueue<QString> texts;
            texts.enqueue(number);
            emit signalExTest(SessionIdentification, tests, texts);
        }
        break;
    case SessionTest:
    case SessionIdentification:
        emit signalCompleted();
        break;
    default:
        break;
    }
}
