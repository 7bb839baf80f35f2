#ifndef TPRINTARCHIVEDOCUMENTFN_H
#define TPRINTARCHIVEDOCUMENTFN_H

// Prints a document of the ФН archive by its fiscal document number.

#include "tdocumentfn.h"

#include <QString>

class TPrintArchiveDocumentFN : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TPrintArchiveDocumentFN(QObject* parent = nullptr);
    ~TPrintArchiveDocumentFN() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotPrintArchiveDocumentFN(quint32 quint32Number);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TPRINTARCHIVEDOCUMENTFN_H
