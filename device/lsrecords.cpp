/*
 * Maps a phase byte to its Russian display name with one switch over the PhaseFN constants.
 */
#include "lsrecords.h"

namespace LS
{
QString phaseNameFN(quint8 phase)
{
    switch (phase)
    {
    case PhaseFN::Setup:
        return QStringLiteral("настройка");
    case PhaseFN::ReadyForFiscalization:
        return QStringLiteral("готовность к фискализации");
    case PhaseFN::Fiscal:
        return QStringLiteral("фискальный режим");
    case PhaseFN::PostFiscal:
        return QStringLiteral("постфискальный режим");
    case PhaseFN::ArchiveReading:
        return QStringLiteral("чтение данных из архива  ФН");
    // The phase numbers have gaps, so 2 or 4 also end here.
    default:
        return QString();
    }
}
} // namespace LS
