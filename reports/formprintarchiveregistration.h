#ifndef FORMPRINTARCHIVEREGISTRATION_H
#define FORMPRINTARCHIVEREGISTRATION_H

// Prints again a registration report kept in the ФН, by its number (1 to 255).

#include "formprintnumber.h"

class FormPrintArchiveRegistration : public FormPrintNumber
{
    Q_OBJECT

public:
    explicit FormPrintArchiveRegistration(QWidget* parent = nullptr);

signals:
    void signalPrintReport(quint8 quint8Report);

public slots:
    void slotPrintReport();
};

#endif // FORMPRINTARCHIVEREGISTRATION_H
