/*
 * Describes the Code 39 page: up to 18 characters, initially empty, sent as type 3.
 */
#include "formprintbarcode39.h"

FormPrintBarCode39::FormPrintBarCode39(QWidget* parent)
    : FormPrintBarCode({"lineEditCode39", "Code 39", R"(^[ $%*+-./A-Z0-9]+$)", 18, "", 3, true}, parent)
{
}
