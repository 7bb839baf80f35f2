#include "targetcalculationreport.h"

#include "terror.h"

TargetCalculationReport::TargetCalculationReport(QObject* parent)
    : TBaseTarget(parent), objOutcome(TDocumentOutcome::Kind::CalculationReport, SessionStatusFN, this)
{
    connect(&objOutcome, &TDocumentOutcome::signalAccepted, this,
            [this](QString qstrText) { emit signalOSD(qstrText); });
    connect(&objOutcome, &TDocumentOutcome::signalTold, this,
            [this](TDocumentOutcome::Fate, QString qstrText) { emit signalInformation(qstrText); });
    connect(&objOutcome, &TDocumentOutcome::signalDone, this, &TBaseTarget::signalCompleted);
    // Said once more at a click, with the way to a new report should one be wanted.
    connect(&objOutcome, &TDocumentOutcome::signalProvedMade, this,
            [this](const QString& qstrText)
            {
                TError::Box box = TError::informationBox(qstrText);
                box.actionText = QStringLiteral("Отправить новый отчёт");
                box.closeText = QStringLiteral("Не отправлять");
                box.action = [this]()
                {
                    // Nothing went at the click that brought the box: its lock is let go here.
                    objLock.unlock();
                    boolAnother = true;
                    slotPrintCalculationReport();
                    boolAnother = false;
                };
                TError::present(box);
            });
}

void TargetCalculationReport::slotPrintCalculationReport()
{
    if (!objLock.tryLock())
        return;
    const auto report = [this]() { emit signalPrintCalculationReport(); };
    if (boolAnother)
        objOutcome.sendAnother(report);
    else
        objOutcome.send(report);
}
