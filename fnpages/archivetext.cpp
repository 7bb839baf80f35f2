#include "archivetext.h"

#include <QDateTime>

namespace ArchiveText
{
const QStringList& taxSystemNames()
{
    static const QStringList names{
        QStringLiteral("ОСН"),  QStringLiteral("УСН ДОХОД"), QStringLiteral("УСН ДОХОД – РАСХОД"),
        QStringLiteral("ЕНВД"), QStringLiteral("ЕСХН"),      QStringLiteral("ПАТЕНТ")};
    return names;
}

const QStringList& workModeNames()
{
    static const QStringList names{QStringLiteral("ШФД "),
                                   QStringLiteral("АВТОНОМН. РЕЖИМ "),
                                   QStringLiteral("АВТОМАТ. РЕЖИМ "),
                                   QStringLiteral("ККТ ДЛЯ УСЛУГ "),
                                   QStringLiteral("АС БСО "),
                                   QStringLiteral("ККТ ДЛЯ ИНТЕРНЕТ ")};
    return names;
}

const QStringList& reasonNames()
{
    static const QStringList names{QStringLiteral("ЗАМЕНА ФН"), QStringLiteral("ЗАМЕНА ОФД"),
                                   QStringLiteral("ИЗМЕНЕНИЕ РЕКВИЗИТОВ"),
                                   QStringLiteral("ИЗМЕНЕНИЕ НАСТРОЕК ККТ")};
    return names;
}

QString centred(const QString& text)
{
    QString line(Width, QLatin1Char(' '));
    const int column = qMax(0, Width / 2 - text.size() / 2);
    return line.replace(column, text.size(), text);
}

QString justified(const QString& label, const QString& value)
{
    QString line(Width, QLatin1Char(' '));
    line.replace(0, label.size(), label);
    const int column = qMax(0, Width - value.size());
    return line.replace(column, value.size(), value);
}

namespace
{
// "dd.MM.yy", then " hh:mm" when asked, digit by digit: a pattern is parsed and the locale asked at
// each call, which for each document of an archive cost more than the rest of its text.
QString clockText(time_t seconds, bool withTime)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
    const QDate date = at.date();
    const QString pattern = withTime ? QStringLiteral("dd.MM.yy hh:mm") : QStringLiteral("dd.MM.yy");
    // Years before 1 or after 9999, with their signs and widths, are left to the pattern.
    if (date.year() < 1 || date.year() > 9999)
        return at.toString(pattern);
    const QTime time = at.time();
    const int fields[] = {date.day(), date.month(), date.year() % 100, time.hour(), time.minute()};
    QString text(pattern.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < pattern.size() / 3 + 1; ++i)
    {
        if (i > 0)
            *out++ = pattern.at(i * 3 - 1);
        *out++ = QLatin1Char(char('0' + fields[i] / 10));
        *out++ = QLatin1Char(char('0' + fields[i] % 10));
    }
    return text;
}
} // namespace

QString dateTimeText(time_t seconds)
{
    return clockText(seconds, true);
}

QString dateText(time_t seconds)
{
    return clockText(seconds, false);
}

QString sumText(double sum)
{
    return QString::number(sum, 'f', 2);
}

QString footer(time_t seconds, quint32 number, quint32 fiscalSign)
{
    return dateTimeText(seconds) + QStringLiteral("\nФД ") + QString::number(number) +
           QStringLiteral(" ФП ") + QStringLiteral("%1").arg(fiscalSign, 10, 10, QLatin1Char('0'));
}

QString taxSystemLines(quint8 bits)
{
    QString lines = QStringLiteral("\n");
    QString current = QStringLiteral("СНО ");
    bool first = true;
    for (int bit = 0; bit < taxSystemNames().size(); ++bit)
    {
        if (!(bits & (1u << bit)))
            continue;
        const QString& name = taxSystemNames().at(bit);
        if (!first)
            current += QStringLiteral(", ");
        first = false;
        if (current.size() + name.size() > Width)
        {
            lines += current;
            current = QStringLiteral("\n");
        }
        current += name;
    }
    return lines + current;
}

QString workModeLines(quint8 bits)
{
    QString lines;
    for (int bit = 0; bit < workModeNames().size(); ++bit)
        lines += justified(workModeNames().at(bit),
                           (bits & (1u << bit)) ? QStringLiteral("1") : QStringLiteral("0")) +
                 QLatin1Char('\n');
    return lines;
}

QString signName(quint8 sign, bool correction)
{
    switch (sign)
    {
    case 1:
        return QStringLiteral("ПРИХОД");
    case 2:
        return correction ? QString() : QStringLiteral("ВОЗВРАТ ПРИХОДА");
    case 3:
        return QStringLiteral("РАСХОД");
    case 4:
        return correction ? QString() : QStringLiteral("ВОЗВРАТ РАСХОДА");
    default:
        return QString();
    }
}

QString receipt(const QString& title, bool correction, time_t seconds, quint32 number, quint32 fiscalSign,
                quint8 sign, double sum)
{
    QString text = QStringLiteral("\n\n") + centred(title);
    const QString name = signName(sign, correction);
    if (!name.isEmpty())
        text += QLatin1Char('\n') + name;
    return text + justified(QStringLiteral("\nИТОГ"), sumText(sum)) + QLatin1Char('\n') +
           footer(seconds, number, fiscalSign);
}

namespace
{
QString reportHeader(const QString& title, const QString& inn, const QString& rn)
{
    return QStringLiteral("\n\n") + centred(title) + QStringLiteral("\nИНН ") + inn +
           QStringLiteral("\nРН ") + rn;
}
} // namespace

QString registration(time_t seconds, quint32 number, quint32 fiscalSign, const QString& inn,
                     const QString& rn, quint8 taxSystem, quint8 modes)
{
    return reportHeader(QStringLiteral("ОТЧЁТ О РЕГ."), inn, rn) + taxSystemLines(taxSystem) +
           QLatin1Char('\n') + workModeLines(modes) + footer(seconds, number, fiscalSign);
}

QString reRegistration(time_t seconds, quint32 number, quint32 fiscalSign, const QString& inn,
                       const QString& rn, quint8 taxSystem, quint8 modes, quint8 reason)
{
    const QString reasonName =
        reason >= 1 && reason <= reasonNames().size() ? reasonNames().at(reason - 1) : QString();
    return reportHeader(QStringLiteral("ОТЧЁТ О ПЕРЕРЕГ."), inn, rn) +
           justified(QStringLiteral("\nИЗМ. СВЕД. О ККТ"), reasonName) + taxSystemLines(taxSystem) +
           QLatin1Char('\n') + workModeLines(modes) + footer(seconds, number, fiscalSign);
}

QString shiftReport(const QString& title, time_t seconds, quint32 number, quint32 fiscalSign, quint32 shift)
{
    return QStringLiteral("\n\n") + centred(title) + QLatin1Char('\n') +
           justified(QStringLiteral("СМЕНА"), QString::number(shift)) + QLatin1Char('\n') +
           footer(seconds, number, fiscalSign);
}

QString calculationReport(time_t seconds, quint32 number, quint32 fiscalSign, quint32 notTransmitted,
                          time_t notTransmittedSince)
{
    QString text = QStringLiteral("\n\n") + centred(QStringLiteral("ОТЧЁТ О РАСЧ.")) + QLatin1Char('\n') +
                   justified(QStringLiteral("НЕПЕРЕДАННЫХ ФД"), QString::number(notTransmitted));
    if (notTransmitted != 0)
        text +=
            QLatin1Char('\n') + justified(QStringLiteral("ФД НЕПЕРЕДАНЫ С"), dateText(notTransmittedSince));
    return text + QLatin1Char('\n') + footer(seconds, number, fiscalSign);
}

QString closeFNReport(time_t seconds, quint32 number, quint32 fiscalSign, const QString& inn,
                      const QString& rn)
{
    return reportHeader(QStringLiteral("ОТЧЁТ О ЗАКР. ФН"), inn, rn) + QLatin1Char('\n') +
           footer(seconds, number, fiscalSign);
}

QString confirmation(time_t seconds, const QString& fiscalSignOFD, quint32 number)
{
    return QLatin1Char('\n') + centred(QStringLiteral("ПОДТВЕРЖДЕНИЕ")) + QLatin1Char('\n') +
           dateTimeText(seconds) + QStringLiteral("\nФД ") + QString::number(number) + QLatin1Char('\n') +
           fiscalSignOFD;
}
} // namespace ArchiveText
