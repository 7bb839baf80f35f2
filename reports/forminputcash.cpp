/*
 * Sets up the shared cash page for paying in: its title, document kind and outcome session.
 */
#include "forminputcash.h"

FormInputCash::FormInputCash(QWidget* parent)
    : FormCashPage(QStringLiteral("Внесение наличных"), TDocumentOutcome::Kind::InputCash, SessionOutcome,
                   parent)
{
}
