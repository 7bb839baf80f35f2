#include "fnstatustexts.h"

#include "errorcodes.h"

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
    return out.join(QStringLiteral(", "));
}

QString lostAnswerClause(quint16 code, const QString& what)
{
    if (code == ErrorCode::NoAnswer)
        return QStringLiteral("ККТ не ответила на ") + what;
    if (code == ErrorCode::DamagedAnswer)
        return QStringLiteral("Ответ ККТ на %1 повреждён").arg(what);
    return QStringLiteral("Связь с ККТ прервалась до ответа на ") + what;
}
