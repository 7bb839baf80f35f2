/*
 * Gives the shared shift page its title, document kind and session.
 */
#include "formcloseshift.h"

FormCloseShift::FormCloseShift(QWidget* parent)
    : FormShiftPage(QStringLiteral("Отчет о закрытии смены"), TDocumentOutcome::Kind::CloseShift,
                    SessionOutcome, parent)
{
}
