/*
 * Sets up the shared shift page for opening a shift: its title, document kind and outcome session.
 */
#include "formopenshift.h"

FormOpenShift::FormOpenShift(QWidget* parent)
    : FormShiftPage(QStringLiteral("Открытие смены"), TDocumentOutcome::Kind::OpenShift, SessionOutcome,
                    parent)
{
}
