#ifndef FORMPRINTBARCODEUPCA_H
#define FORMPRINTBARCODEUPCA_H

// Prints a UPC-A bar code of the digits typed; the register adds the check digit.

#include "formprintbarcode.h"

class FormPrintBarCodeUPCA : public FormPrintBarCode
{
    Q_OBJECT

public:
    explicit FormPrintBarCodeUPCA(QWidget* parent = nullptr);
};

#endif // FORMPRINTBARCODEUPCA_H
