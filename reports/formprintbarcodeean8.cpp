/*
 * Describes the EAN-8 page: one digit plus up to 6 more, 7 in all, sent as type 1.
 */
#include "formprintbarcodeean8.h"

FormPrintBarCodeEAN8::FormPrintBarCodeEAN8(QWidget* parent)
    : FormPrintBarCode({"lineEditEAN8", "EAN-8", R"([0-9]\d{0,6})", 7, "", 1, true}, parent)
{
}
