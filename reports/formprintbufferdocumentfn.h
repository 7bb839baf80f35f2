#ifndef FORMPRINTBUFFERDOCUMENTFN_H
#define FORMPRINTBUFFERDOCUMENTFN_H

// Prints a copy of a document, by its fiscal document number.

#include "formprintnumber.h"

class FormPrintBufferDocumentFN : public FormPrintNumber
{
    Q_OBJECT

public:
    explicit FormPrintBufferDocumentFN(QWidget* parent = nullptr);

signals:
    void signalPrintBufferDocumentFN(quint32 quint32Number);

public slots:
    void slotPrintBufferDocumentFN();
};

#endif // FORMPRINTBUFFERDOCUMENTFN_H
