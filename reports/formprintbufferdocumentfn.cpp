/*
 * Asks for a document number and, on OK, emits it as a print request if the request lock is free.
 */
#include "formprintbufferdocumentfn.h"

#include <QDialogButtonBox>

FormPrintBufferDocumentFN::FormPrintBufferDocumentFN(QWidget* parent)
    : FormPrintNumber({"FormPrintBufferDocumentFN", "Копия документа", "Номер документа:", 2147483647},
                      parent)
{
    connect(buttonBox(), &QDialogButtonBox::accepted, this,
            &FormPrintBufferDocumentFN::slotPrintBufferDocumentFN);
}

void FormPrintBufferDocumentFN::slotPrintBufferDocumentFN()
{
    int intNumber = 0;
    // When the lock is refused, nothing is emitted; otherwise the positive int fits quint32
    // unchanged.
    if (takeNumber(intNumber))
        emit signalPrintBufferDocumentFN(quint32(intNumber));
}
