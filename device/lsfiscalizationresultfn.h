#ifndef LSFISCALIZATIONRESULTFN_H
#define LSFISCALIZATIONRESULTFN_H

// The value bytes of device parameter 201 (result of the registration), kept unconverted.

#include <QtGlobal>

namespace LS
{
#pragma pack(push, 1)
struct TFiscalizationResultFN
{
    quint32 quint32Time;
    char charINN[12];
    char charRegistrationNumber[20];
    quint8 quint8TaxSystems;
    quint8 quint8WorkModes;
    quint8 quint8AgentKinds;
    quint8 quint8ExtendedModes;
    quint32 quint32DocumentNumber;
};
#pragma pack(pop)
static_assert(sizeof(TFiscalizationResultFN) == 44, "parameter 201 is 44 bytes");
} // namespace LS

#endif // LSFISCALIZATIONRESULTFN_H
