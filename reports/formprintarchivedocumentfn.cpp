/*
 * Asks for a document number and, on OK, emits it as a print request if the request lock is free.
 */
#include "formprintarchivedocumentfn.h"

#include <QDialogButtonBox>

FormPrintArchiveDocumentFN::FormPrintArchiveDocumentFN(QWidget* parent)
    : FormPrintNumber({"Form", "Распечатать документ из архива ФН", "Номер документа:", 2147483647}, parent)
{
    connect(buttonBox(), &QDialogButtonBox::accepted, this,
            &FormPrintArchiveDocumentFN::slotPrintArchiveDocumentFN);
}

void FormPrintArchiveDocumentFN::slotPrintArchiveDocumentFN()
{
    int intNumber = 0;
    // The range 1 to 2147483647 is never negative, so the cast keeps the value.
    if (takeNumber(intNumber))
        emit signalPrintArchiveDocumentFN(quint32(intNumber));
}
