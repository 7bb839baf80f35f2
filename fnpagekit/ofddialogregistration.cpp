/*
 * Hides columns 3 and 2, port and address, once the base constructor has filled the table.
 */
#include "ofddialogregistration.h"

OFDDialogRegistration::OFDDialogRegistration(QWidget* parent) : OFDDialog(parent)
{
    hideColumn(3);
    hideColumn(2);
}
