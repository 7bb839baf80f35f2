#ifndef TREGISTRATIONFNREPORT_H
#define TREGISTRATIONFNREPORT_H

// Sends the registration (type 1) or re-registration (type 18) report as a tag list and ends
// the requester's session when the register has taken it.

#include "lsregistration.h"
#include "tdocumentfn.h"

namespace DocumentType
{
constexpr quint16 Registration = 1;
constexpr quint16 Reregistration = 18;
} // namespace DocumentType

class TRegistrationFNReport : public TDocumentFN
{
    Q_OBJECT
public:
    // Reasons of a re-registration (1101).
    static constexpr quint16 ReasonReplaceFN = 1;

    explicit TRegistrationFNReport(QObject* parent = nullptr);
    ~TRegistrationFNReport() override;

public slots:
    void slotAnswer(uchar quint8Command, ushort quint16ECRStatus, ushort quint16Result,
                    uchar quint8PrinterStatus, QByteArray& qbaAnswer) override;
    void slotRegistrationFN(ushort quint16Session, LS::TRegistration& obj);

protected:
    bool acceptsType(quint16 quint16Type) const override;
};

#endif // TREGISTRATIONFNREPORT_H
