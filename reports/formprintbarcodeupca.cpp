/*
 * Describes the UPC-A page: one digit plus up to 10 more, 11 in all, sent as type 2.
 */
#include "formprintbarcodeupca.h"

FormPrintBarCodeUPCA::FormPrintBarCodeUPCA(QWidget* parent)
    : FormPrintBarCode({"lineEditUPCA", "UPC-A", R"([0-9]\d{0,10})", 11, "", 2, true}, parent)
{
}
