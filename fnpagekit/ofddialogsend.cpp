/*
 * Hides column 1, the INN, once the base constructor has filled the table.
 */
#include "ofddialogsend.h"

OFDDialogSend::OFDDialogSend(QWidget* parent) : OFDDialog(parent)
{
    hideColumn(1);
}
