#ifndef TSHORTCORRECTION_H
#define TSHORTCORRECTION_H

// The short correction receipt, from its own record; it has no owner id.

#include "lsreceipt.h"
#include "tdocumentfn.h"

class TShortCorrection : public TDocumentFN
{
    Q_OBJECT
public:
    explicit TShortCorrection(QObject* parent = nullptr);
    ~TShortCorrection() override;

public slots:
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotCorrection(LS::TCorrectionCheck& obj);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TSHORTCORRECTION_H
