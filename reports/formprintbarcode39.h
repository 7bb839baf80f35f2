#ifndef FORMPRINTBARCODE39_H
#define FORMPRINTBARCODE39_H

// Prints a Code 39 bar code. The validator's "+-." is a range, so a comma passes it too; the printer refuses
// what it cannot draw.

#include "formprintbarcode.h"

class FormPrintBarCode39 : public FormPrintBarCode
{
    Q_OBJECT

public:
    explicit FormPrintBarCode39(QWidget* parent = nullptr);
};

#endif // FORMPRINTBARCODE39_H
