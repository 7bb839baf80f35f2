#ifndef FORMPRINTBARCODE_H
#define FORMPRINTBARCODE_H

// The four bar-code members of the code printing family.

#include "formprintcode.h"

class FormPrintBarCode : public FormPrintCode
{
    Q_OBJECT

signals:
    void signalPrintBarCode(quint16 quint16Type, QString& qstrNumber);

public slots:
    void slotPrintBarCode();

protected:
    FormPrintBarCode(const Kind& kind, QWidget* parent);
};

#endif // FORMPRINTBARCODE_H
