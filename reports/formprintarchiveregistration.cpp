/*
 * Asks for a report number and, on OK, emits it as a print request if the request lock is free.
 */
#include "formprintarchiveregistration.h"

#include <QDialogButtonBox>

FormPrintArchiveRegistration::FormPrintArchiveRegistration(QWidget* parent)
    : FormPrintNumber({"Form", "Распечатать отчёт регистрации из буфера ФН", "Номер отчёта", 255}, parent)
{
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &FormPrintArchiveRegistration::slotPrintReport);
}

void FormPrintArchiveRegistration::slotPrintReport()
{
    int intNumber = 0;
    // The maximum of 255 is also quint8's: 256 would wrap to 0 here.
    if (takeNumber(intNumber))
        emit signalPrintReport(quint8(intNumber));
}
