/*
 * Sets up the shared cash page for taking out: its title, document kind and outcome session.
 */
#include "formoutputcash.h"

FormOutputCash::FormOutputCash(QWidget* parent)
    : FormCashPage(QStringLiteral("Изъятие наличных"), TDocumentOutcome::Kind::OutputCash, SessionOutcome,
                   parent)
{
}
