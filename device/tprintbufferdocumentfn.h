#ifndef TPRINTBUFFERDOCUMENTFN_H
#define TPRINTBUFFERDOCUMENTFN_H

// Prints a document of the ФН buffer by its fiscal document number.

#include "tdocumentfn.h"

#include <QString>

class TPrintBufferDocumentFN : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TPrintBufferDocumentFN(QObject* parent = nullptr);
    ~TPrintBufferDocumentFN() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotPrintBufferDocumentFN(quint32 quint32Number);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TPRINTBUFFERDOCUMENTFN_H
