/*
 * Joins OK to one print signal for the bar-code pages; the type code from each page's Kind tells
 * them apart.
 */
#include "formprintbarcode.h"

#include <QDialogButtonBox>

FormPrintBarCode::FormPrintBarCode(const Kind& kind, QWidget* parent) : FormPrintCode(kind, parent)
{
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &FormPrintBarCode::slotPrintBarCode);
}

void FormPrintBarCode::slotPrintBarCode()
{
    QString qstrNumber;
    if (takeCode(qstrNumber))
        emit signalPrintBarCode(codeType(), qstrNumber);
}
