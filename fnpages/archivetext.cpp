#include "archivetext.h"

#include <QDateTime>

#include <cmath>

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

namespace
{
const char Blanks[Width + 1] = "                                        ";

// The line of centred() and justified() written at the end of `out`: the same replaces on the same
// blanks, without a line of its own to copy.
void appendCentred(QString& out, const QString& text)
{
    const int start = out.size();
    out.append(QLatin1String(Blanks, Width));
    const int column = qMax(0, Width / 2 - text.size() / 2);
    out.replace(start + column, text.size(), text);
}

void appendJustified(QString& out, const QString& label, const QString& value)
{
    const int start = out.size();
    out.append(QLatin1String(Blanks, Width));
    out.replace(start, label.size(), label);
    const int column = qMax(0, Width - value.size());
    out.replace(start + column, value.size(), value);
}

// Sums below it are written by sumText() from their count of kopecks.
constexpr double PlainSumLimit = double(qint64(1) << 40);

// Decimal digits, at least `width` of them with leading zeros.
void appendNumber(QString& out, quint64 value, int width = 1)
{
    char digits[20];
    int count = 0;
    do
    {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i)
        out.append(QLatin1Char('0'));
    while (count > 0)
        out.append(QLatin1Char(digits[--count]));
}
} // namespace

QString centred(const QString& text)
{
    QString line;
    appendCentred(line, text);
    return line;
}

QString justified(const QString& label, const QString& value)
{
    QString line;
    appendJustified(line, label, value);
    return line;
}

namespace
{
// The last second of the year 9999: the register's clock, four bytes wide, stays far below it.
constexpr qint64 LastSecondOf9999 = 253402300799;

// "dd.MM.yy", then " hh:mm" when asked, digit by digit, at the end of `out`: a pattern is parsed
// and the locale asked at each call, which for each document of an archive cost more than the
// rest of its text; so did a date-time object for each.
void appendClock(QString& out, time_t seconds, bool withTime)
{
    const qint64 at = qint64(seconds);
    int fields[5];
    if (at >= 0 && at <= LastSecondOf9999)
    {
        // The civil date of a day count from 1970-01-01, in eras of 400 years (proleptic
        // Gregorian, as QDate's).
        const qint64 days = at / 86400 + 719468;
        const qint64 era = days / 146097;
        const qint64 dayOfEra = days - era * 146097;
        const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
        const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
        const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        const int secondOfDay = int(at % 86400);
        fields[0] = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
        fields[1] = month;
        fields[2] = int(year % 100);
        fields[3] = secondOfDay / 3600;
        fields[4] = secondOfDay / 60 % 60;
    }
    else
    {
        // Before 1970 the date-time object reckons; years before 1 or after 9999, with their signs
        // and widths, are left to its pattern.
        const QDateTime dateTime = QDateTime::fromSecsSinceEpoch(at, Qt::UTC);
        const QDate date = dateTime.date();
        if (date.year() < 1 || date.year() > 9999)
        {
            out +=
                dateTime.toString(withTime ? QStringLiteral("dd.MM.yy hh:mm") : QStringLiteral("dd.MM.yy"));
            return;
        }
        const QTime time = dateTime.time();
        fields[0] = date.day();
        fields[1] = date.month();
        fields[2] = date.year() % 100;
        fields[3] = time.hour();
        fields[4] = time.minute();
    }
    static const char separators[] = ".. :";
    const int count = withTime ? 5 : 3;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            out.append(QLatin1Char(separators[i - 1]));
        out.append(QLatin1Char(char('0' + fields[i] / 10)));
        out.append(QLatin1Char(char('0' + fields[i] % 10)));
    }
}

QString clockText(time_t seconds, bool withTime)
{
    QString text;
    text.reserve(14);
    appendClock(text, seconds, withTime);
    return text;
}

void appendFooter(QString& out, time_t seconds, quint32 number, quint32 fiscalSign)
{
    appendClock(out, seconds, true);
    out.append(QStringLiteral("\nФД "));
    appendNumber(out, number);
    out.append(QStringLiteral(" ФП "));
    appendNumber(out, fiscalSign, 10);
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
    // A sum read from the register is the double nearest a count of kopecks: below 2^40 it lies
    // far closer to that count than half a kopeck, so its two places are the count's digits,
    // written without the general conversion that each sum of each document went through.
    if (!std::signbit(sum) && sum < PlainSumLimit)
    {
        const qint64 kopecks = qint64(std::llround(sum * 100));
        if (double(kopecks) / 100 == sum)
        {
            QString text;
            text.reserve(16);
            appendNumber(text, quint64(kopecks / 100));
            text.append(QLatin1Char('.'));
            appendNumber(text, quint64(kopecks % 100), 2);
            return text;
        }
    }
    return QString::number(sum, 'f', 2);
}

QString footer(time_t seconds, quint32 number, quint32 fiscalSign)
{
    QString text;
    appendFooter(text, seconds, number, fiscalSign);
    return text;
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
    // Written into one string: the document's text is built for each document of a read.
    QString text;
    text.reserve(2 * Width + 64);
    text.append(QStringLiteral("\n\n"));
    appendCentred(text, title);
    const QString name = signName(sign, correction);
    if (!name.isEmpty())
        text.append(QLatin1Char('\n')).append(name);
    appendJustified(text, QStringLiteral("\nИТОГ"), sumText(sum));
    text.append(QLatin1Char('\n'));
    appendFooter(text, seconds, number, fiscalSign);
    return text;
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
