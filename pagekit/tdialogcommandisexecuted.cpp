/*
 * Shows a modal wait window with a spinner and a silence timeout. Opening arms or clears the
 * timeout; when it fires, the keep-open function decides between another spell and closing. Show
 * and hide events drive the spinner, and hiding also restores the default text, so the next wait
 * does not inherit an old note.
 */
#include "tdialogcommandisexecuted.h"

#include "qprogressindicator.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

TDialogCommandIsExecuted::TDialogCommandIsExecuted(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("TDialogCommandIsExecuted"));
    setModal(true);
    resize(138, 16);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(QStringLiteral("Выполнение"));

    auto* vertical = new QVBoxLayout(this);
    auto* horizontal = new QHBoxLayout;
    pIndicator = new QProgressIndicator(this);
    horizontal->addWidget(pIndicator);
    vertical->addLayout(horizontal);
    pLabel = new QLabel(QStringLiteral("Пожалуйста, подождите..."), this);
    pLabel->setObjectName(QStringLiteral("label"));
    vertical->addWidget(pLabel);
}

void TDialogCommandIsExecuted::setNote(const QString& qstrNote)
{
    pLabel->setText(qstrNote);
    adjustSize();
}

QString TDialogCommandIsExecuted::note() const
{
    return pLabel->text();
}

// The spinner turns only while the dialog is on screen: a hidden dialog lives as long as the
// program and must not wake it 25 times a second.
void TDialogCommandIsExecuted::showEvent(QShowEvent* event)
{
    pIndicator->startAnimation();
    QDialog::showEvent(event);
}

void TDialogCommandIsExecuted::hideEvent(QHideEvent* event)
{
    pIndicator->stopAnimation();
    // The comparison spares a new text and size adjustment when no note was set.
    if (pLabel->text() != QStringLiteral("Пожалуйста, подождите..."))
        setNote(QStringLiteral("Пожалуйста, подождите..."));
    QDialog::hideEvent(event);
}

TDialogCommandIsExecuted::~TDialogCommandIsExecuted()
{
    stopTimeout();
    if (isVisible())
        accept();
}

void TDialogCommandIsExecuted::openWithTimeout()
{
    // Runs even when the dialog is already open, so a repeated call grants a full new spell.
    restartTimeout();
    if (!isVisible())
        open();
}

void TDialogCommandIsExecuted::openWithoutTimeout()
{
    // A dialog opened earlier with a timeout loses it here and no longer closes by itself.
    stopTimeout();
    if (!isVisible())
        open();
}

void TDialogCommandIsExecuted::closeDialog()
{
    stopTimeout();
    if (isVisible())
        accept();
}

void TDialogCommandIsExecuted::restartTimeout()
{
    stopTimeout();
    intTimerId = startTimer(intTimeout, Qt::CoarseTimer);
}

void TDialogCommandIsExecuted::stopTimeout()
{
    if (intTimerId != -1)
    {
        killTimer(intTimerId);
        intTimerId = -1;
    }
}

void TDialogCommandIsExecuted::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != intTimerId)
    {
        QDialog::timerEvent(event);
        return;
    }
    // Timers from startTimer() repeat, so this one is killed before the decision; a further spell
    // needs a fresh start.
    stopTimeout();
    // The function is tested before the call because an empty std::function throws when called;
    // without one the dialog closes.
    if (fnKeepOpen && fnKeepOpen() && isVisible())
    {
        restartTimeout();
        return;
    }
    if (isVisible())
        accept();
}
