#ifndef FORMPRINTBARCODEEAN8_H
#define FORMPRINTBARCODEEAN8_H

// Prints an EAN-8 bar code of the digits typed; the register adds the check digit.

#include "formprintbarcode.h"

class FormPrintBarCodeEAN8 : public FormPrintBarCode
{
    Q_OBJECT

public:
    explicit FormPrintBarCodeEAN8(QWidget* parent = nullptr);
};

#endif // FORMPRINTBARCODEEAN8_H
