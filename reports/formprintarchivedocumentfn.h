#ifndef FORMPRINTARCHIVEDOCUMENTFN_H
#define FORMPRINTARCHIVEDOCUMENTFN_H

// Prints again a document of the ФН archive, by its fiscal document number.

#include "formprintnumber.h"

class FormPrintArchiveDocumentFN : public FormPrintNumber
{
    Q_OBJECT

public:
    explicit FormPrintArchiveDocumentFN(QWidget* parent = nullptr);

signals:
    void signalPrintArchiveDocumentFN(quint32 quint32Number);

public slots:
    void slotPrintArchiveDocumentFN();
};

#endif // FORMPRINTARCHIVEDOCUMENTFN_H
