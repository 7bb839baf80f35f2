/*
 * Supplies the page stack's default behaviour, hooks and slots that do nothing until a subclass
 * overrides them, and keeps the document outcomes joined to it. joinOutcome ties an outcome to its
 * document and the settings command, then records it for outcomeTellsReadFailure to ask later.
 */
#include "tpagestack.h"

#include "tdocumentoutcome.h"

#include "tbasewidget.h"

TPageStack::TPageStack(QWidget* parent) : QStackedWidget(parent) {}

TPageStack::~TPageStack() = default;

void TPageStack::joinCommand(TProtocol*) {}

void TPageStack::joinCompletedTwice(QWidget* page)
{
    if (auto* base = qobject_cast<TBaseWidget*>(page))
        connect(base, &TBaseWidget::signalCompleted, this, &TPageStack::slotNoEvents);
}

void TPageStack::joinOutcome(TDocumentOutcome* outcome, TProtocol* document)
{
    joinCommand(document);
    // Dereferences getSettings, so that command must be set before the first outcome is joined.
    outcome->attach(*document, *objCommands.getSettings);
    routeErrors(outcome, document);
    qlistOutcomes.append(outcome);
}

bool TPageStack::outcomeTellsReadFailure(quint16 quint16Session) const
{
    // An outcome destroyed elsewhere leaves a null QPointer in the list, which is skipped.
    for (const QPointer<TDocumentOutcome>& outcome : qlistOutcomes)
        if (outcome && outcome->tellsReadFailure(quint16Session))
            return true;
    return false;
}

void TPageStack::routeErrors(TDocumentOutcome*, TProtocol*) {}

void TPageStack::slotNoEvents() {}
void TPageStack::slotOSD(QString&) {}
void TPageStack::slotInspectorMode(int) {}
void TPageStack::slotSetNewBaudRate(int) {}
void TPageStack::slotGetTypeInterface(quint16) {}
void TPageStack::slotUpdateSettingsEmail() {}
void TPageStack::slotNotificationUpdate() {}
void TPageStack::slotNotificationNotUpdate() {}
void TPageStack::slotNotificationUpdateApp() {}
void TPageStack::slotNotificationNotUpdateApp() {}
void TPageStack::slotHoldUSBReconnection(bool) {}
