/*
 * Describes the EAN-13 page: one digit plus up to 11 more, 12 in all, sent as type 0.
 */
#include "formprintbarcodeean13.h"

FormPrintBarCodeEAN13::FormPrintBarCodeEAN13(QWidget* parent)
    : FormPrintBarCode({"lineEdit", "EAN-13", R"([0-9]\d{0,11})", 12, "", 0, true}, parent)
{
}
