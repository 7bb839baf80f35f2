#ifndef LSFISCALIZATIONRESULTFN_H
#define LSFISCALIZATIONRESULTFN_H

// The value bytes of device parameter 201 (result of the registration), kept unconverted.

#include <QtGlobal>

namespace LS
{
#pragma pack(push, 1)
struct TFiscalizationResultFN
{
    quint32 quint32DateTime = 0;
    char qcINN[12] = {};
    char qcRN[20] = {};
    quint8 quint8TaxSystems = 0;
    quint8 quint8WorkModes = 0;
    quint8 quint8AgentKinds = 0;
    quint8 quint8ExtendedModes = 0;
    quint32 quint32NumberFD = 0;
};
#pragma pack(pop)
static_assert(sizeof(TFiscalizationResultFN) == 44, "parameter 201 is 44 bytes");

// Work-mode bit of an automat: the settlement requisites then include the automat number.
constexpr quint8 WorkModeAutomat = 0x04;
} // namespace LS

#endif // LSFISCALIZATIONRESULTFN_H
