/*
 * Declares the command object for printing an archived registration report, asked by number
 * through its own slot.
 */
#ifndef TPRINTARCHIVEREGISTRATION_H
#define TPRINTARCHIVEREGISTRATION_H

// Prints a registration report kept in the ФН archive.

#include "tdocumentfn.h"

#include <QString>

class TPrintArchiveRegistration : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TPrintArchiveRegistration(QObject* parent = nullptr);
    ~TPrintArchiveRegistration() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    // The quint8 limits the number to 0 to 255; a wider integer passed in is narrowed, so 256
    // would arrive as 0.
    void slotPrintArchiveRegistration(quint8 quint8Number);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TPRINTARCHIVEREGISTRATION_H
