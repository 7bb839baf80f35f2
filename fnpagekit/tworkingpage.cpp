#include "tworkingpage.h"

TWorkingPage::~TWorkingPage() = default;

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
