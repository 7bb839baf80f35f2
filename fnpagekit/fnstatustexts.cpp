/*
 * Turns a warning byte into a comma-separated list by testing it against a table of bits.
 */
#include "fnstatustexts.h"

#include <QStringList>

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
    // The table's order is the order shown: 0x05 gives "ресурс ФН менее 3 дней, память ФН
    // заполнена".
    return out.join(QStringLiteral(", "));
}
