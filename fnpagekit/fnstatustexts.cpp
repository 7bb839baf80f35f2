#include "fnstatustexts.h"

#include <QStringList>

QString phaseNameFN(quint8 phase)
{
    switch (phase)
    {
    case 0:
        return QStringLiteral("настройка");
    case 1:
        return QStringLiteral("готовность к фискализации");
    case 3:
        return QStringLiteral("фискальный режим");
    case 7:
        return QStringLiteral("постфискальный режим");
    case 15:
        return QStringLiteral("чтение данных из архива  ФН");
    default:
        return QString();
    }
}

QString warningsTextFN(quint8 warnings)
{
    if (warnings == 0)
        return QStringLiteral("нет");
    static const struct
    {
        quint8 bit;
        const char* name;
    } names[] = {{0x01, "ресурс ФН менее 3 дней"},
                 {0x02, "ресурс ФН менее 30 дней"},
                 {0x04, "память ФН заполнена"},
                 {0x08, "ОФД не отвечает"},
                 {0x80, "критическая ошибка ФН"}};
    QStringList out;
    for (const auto& name : names)
        if (warnings & name.bit)
            out << QString::fromUtf8(name.name);
    return out.join(QStringLiteral(", "));
}
