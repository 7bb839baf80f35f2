/*
 * Turns the tagged items of a fiscal document, or a stored logo, into lines of text and appends
 * finished blocks to the tape file. documentLines() and logoLines() only build string lists, with
 * the helpers for amounts, quantities and centring; print() is where the file is touched, opened
 * anew for each block. The only state is the file path, and while it is empty print() writes
 * nothing and returns false.
 */
#include "papertape.h"

#include "regsimcodec.h"

#include <QDateTime>
#include <QFile>

namespace regsim
{

namespace
{

// An absent item reads as an empty string, which lets the cashier and buyer lines be left out
// without a separate check.
QString text(const TagItem* item)
{
    return item ? fromIbm866(item->value).trimmed() : QString();
}

quint64 amount(const TagItem* item)
{
    return item ? decodeVln(item->value) : 0;
}

// Shows thousandths without trailing zeros: 2000 gives "2", 1500 gives "1.5" and 2050 gives
// "2.05", the padding to three digits keeping the inner zero. An absent or undecodable quantity
// counts as one piece.
QString quantity(const TagItem* item)
{
    quint64 thousandths = 0;
    if (!item || !decodeFvln(item->value, 3, &thousandths))
        return QStringLiteral("1");
    QString whole = QString::number(thousandths / 1000);
    if (thousandths % 1000)
    {
        QString part = QStringLiteral("%1").arg(thousandths % 1000, 3, 10, QLatin1Char('0'));
        while (part.endsWith(QLatin1Char('0')))
            part.chop(1);
        whole += QLatin1Char('.') + part;
    }
    return whole;
}

QString calculationSign(quint8 sign)
{
    switch (sign)
    {
    case 1:
        return QStringLiteral("ПРИХОД");
    case 2:
        return QStringLiteral("ВОЗВРАТ ПРИХОДА");
    case 3:
        return QStringLiteral("РАСХОД");
    case 4:
        return QStringLiteral("ВОЗВРАТ РАСХОДА");
    // The empty result makes documentLines() leave out the heading.
    default:
        return QString();
    }
}

} // namespace

bool PaperTape::print(const QStringList& header, const QStringList& lines, const QStringList& footer) const
{
    if (m_path.isEmpty())
        return false;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QString rule = QString(Width, QLatin1Char('-'));
    QStringList block;
    block << rule;
    for (const QString& line : header)
        block << centred(line);
    block << lines;
    block << footer;
    // join() puts line breaks only between entries, so the empty last entry is what ends the
    // closing rule's line; the next block would otherwise start on it.
    block << rule << QString();
    const QByteArray bytes = block.join(QLatin1Char('\n')).toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written;
}

QString PaperTape::centred(const QString& line)
{
    // Pads on the left only: 10 characters get (42 - 10) / 2 = 16 spaces. A line too long is
    // returned whole, not cut.
    if (line.size() >= Width)
        return line;
    return QString((Width - line.size()) / 2, QLatin1Char(' ')) + line;
}

QString PaperTape::amountLine(const QString& left, const QString& right)
{
    // At least one space has to part the two texts. A left text of 40 and an amount of 5 give a
    // gap of -3, so the amount goes on a line of its own behind 37 spaces, both within one string.
    const int gap = Width - left.size() - right.size();
    if (gap < 1)
        return left + QLatin1Char('\n') + QString(Width - right.size(), QLatin1Char(' ')) + right;
    return left + QString(gap, QLatin1Char(' ')) + right;
}

QString PaperTape::money(quint64 kopecks)
{
    // The remainder is padded to two digits: 1205 becomes 12.05, not 12.5.
    return QStringLiteral("%1.%2").arg(kopecks / 100).arg(kopecks % 100, 2, 10, QLatin1Char('0'));
}

QString PaperTape::clockText(quint32 seconds)
{
    // Formatted as UTC so that the time zone of the computer does not shift the register's clock.
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC)
        .toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

QStringList PaperTape::documentLines(const QList<TagItem>& items)
{
    QStringList lines;
    const TagItem* sign = findTag(items, 1054);
    if (sign && !sign->value.isEmpty())
    {
        const QString name = calculationSign(quint8(sign->value[0]));
        if (!name.isEmpty())
            lines << centred(name);
    }
    for (const TagItem& item : items)
    {
        if (item.tag != 1059)
            continue;
        // A goods item is itself a list of tags, parsed anew for each position and printed as two
        // lines: the name, then quantity, price and sum.
        QList<TagItem> goods;
        parseTagItems(item.value, &goods);
        lines << text(findTag(goods, 1030));
        const TagItem* sum = findTag(goods, 1043);
        lines << amountLine(QStringLiteral("   %1 x %2")
                                .arg(quantity(findTag(goods, 1023)), money(amount(findTag(goods, 1079)))),
                            QLatin1Char('=') + money(amount(sum)));
    }
    if (const TagItem* sum = findTag(items, 1020))
        lines << amountLine(QStringLiteral("ИТОГ"), QLatin1Char('=') + money(amount(sum)));
    const struct
    {
        quint16 tag;
        const char* name;
    } payments[] = {{1031, "НАЛИЧНЫМИ"},
                    {1081, "БЕЗНАЛИЧНЫМИ"},
                    {1215, "ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА"},
                    {1216, "ПОСТОПЛАТА"},
                    {1217, "ВСТРЕЧНОЕ ПРЕДОСТАВЛЕНИЕ"}};
    quint64 paidTotal = 0;
    for (const auto& payment : payments)
        if (const TagItem* paid = findTag(items, payment.tag))
        {
            paidTotal += amount(paid);
            lines << amountLine(QString::fromUtf8(payment.name), money(amount(paid)));
        }
    const TagItem* total = findTag(items, 1020);
    // Change is shown only when cash is among the payments. With a total of 100.00, 40.00 by card
    // and 100.00 in cash, the payments add up to 140.00 and the line shows 40.00.
    if (total && findTag(items, 1031) && paidTotal > amount(total))
        lines << amountLine(QStringLiteral("СДАЧА"), money(paidTotal - amount(total)));
    if (const TagItem* cash = findTag(items, 915))
        lines << amountLine(QStringLiteral("СУММА"), money(amount(cash)));
    const QString cashier = text(findTag(items, 1021));
    if (!cashier.isEmpty())
        lines << QStringLiteral("Кассир: %1").arg(cashier);
    const QString buyer = text(findTag(items, 1008));
    if (!buyer.isEmpty())
        lines << QStringLiteral("Покупатель: %1").arg(buyer);
    return lines;
}

QStringList PaperTape::logoLines(const QByteArray& logo)
{
    if (logo.size() < 3)
        return {QStringLiteral("(логотип не загружен)")};
    const int width = quint8(logo[0]);
    const int height = quint8(logo[1]);
    // Three header bytes come before the rows. The size check here keeps the dot lookup below
    // inside the array.
    if (width == 0 || height == 0 || logo.size() < 3 + width * height)
        return {QStringLiteral("(логотип не загружен)")};
    // Two printed dots to a character keep a wide logo within the line.
    const int columns = qMin(width * 8, (Width - 2) * 2);
    QStringList lines;
    // A logo wider than 80 dots is cropped, not scaled: 80 dots make 40 characters, and the two
    // borders fill the 42 of a line.
    const QString edge = QLatin1Char('+') + QString((columns + 1) / 2, QLatin1Char('-')) + QLatin1Char('+');
    lines << edge;
    for (int row = 0; row < height; row += 2)
    {
        QString line(QLatin1Char('|'));
        for (int x = 0; x < columns; x += 2)
        {
            // Counts the set dots in a cell of two by two, the highest bit of a byte being the
            // leftmost dot. None gives a space, one or two a colon, three or four a hash; at an
            // odd height the last cells have one row only.
            int dots = 0;
            for (int dy = 0; dy < 2 && row + dy < height; ++dy)
                for (int dx = 0; dx < 2 && x + dx < columns; ++dx)
                {
                    const int bit = x + dx;
                    const char byte = logo[3 + (row + dy) * width + bit / 8];
                    dots += (quint8(byte) >> (7 - bit % 8)) & 1;
                }
            line += dots == 0 ? QLatin1Char(' ') : dots < 3 ? QLatin1Char(':') : QLatin1Char('#');
        }
        lines << line + QLatin1Char('|');
    }
    lines << edge;
    if (quint8(logo[2]) & 0x80)
        lines << QStringLiteral("(печать логотипа в документах выключена)");
    return lines;
}

} // namespace regsim
