/*
 * Supplies defaults for pages without pause handling or interest in error codes: pause calls do
 * nothing, and viewFailure() falls back to viewError().
 */
#include "tworkingpage.h"

TWorkingPage::~TWorkingPage() = default;

void TWorkingPage::viewFailure(quint16 code, QString text)
{
    Q_UNUSED(code)
    viewError(text);
}

void TWorkingPage::viewErrorExecuted(quint8 status, QString equipment)
{
    Q_UNUSED(status)
    Q_UNUSED(equipment)
}

bool TWorkingPage::answersPauses() const
{
    return false;
}

void TWorkingPage::pauseAborted(quint8 status, QString equipment)
{
    Q_UNUSED(status)
    Q_UNUSED(equipment)
}
