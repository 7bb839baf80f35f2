#ifndef FORMPRINTBARCODEEAN13_H
#define FORMPRINTBARCODEEAN13_H

// Prints an EAN-13 bar code of the digits typed; the register adds the check digit.

#include "formprintbarcode.h"

class FormPrintBarCodeEAN13 : public FormPrintBarCode
{
    Q_OBJECT

public:
    explicit FormPrintBarCodeEAN13(QWidget* parent = nullptr);
};

#endif // FORMPRINTBARCODEEAN13_H
