#ifndef TCLOSEFN_H
#define TCLOSEFN_H

// Closes the ФН: the fiscal document that ends its fiscal mode for good, with the authorised
// person (tag 1021) or, in automatic mode, with no item at all.

#include "tdocumentfn.h"

#include <QString>

class TCloseFN : public TDocumentFN
{
    Q_OBJECT
public:
    static constexpr quint16 DocumentType = 16;
    static constexpr quint16 TagOperator = 1021;

    explicit TCloseFN(QObject* parent = nullptr);
    ~TCloseFN() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotCloseFN(QString& qstr);
    void slotCloseFN();

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TCLOSEFN_H
