/*
 * Hidden explicitly, the button does not appear together with its parent; it needs its own show().
 */
#include "stopbutton.h"

StopButton::StopButton(QWidget* parent) : QPushButton(QStringLiteral("Остановить"), parent)
{
    hide();
}
