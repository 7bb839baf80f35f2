/*
 * Holds one table of the register's parameters and answers from it which numbers exist, how their
 * values are encoded, what they start with and whether a value's length fits. Lookups of the
 * encoding and flags go through a hash that table builds from kRows on first use, while defaults
 * are found by scanning the rows, since ParameterInfo does not carry them. Current values are not
 * stored here, and the functions may be called in any order. A new parameter needs a row, and a
 * new encoding a case in both switches.
 */
#include "regsimparams.h"

#include "regsimcodec.h"
#include "regsimtags.h"

#include <QHash>
#include <QString>

namespace regsim
{

namespace
{

using E = ParameterEncoding;

// The encoding decides which default applies: text for Text, number16 for the numeric encodings
// and Time, neither for Bytes and Record.
struct Row
{
    quint16 number;
    E encoding;
    // Independent of readOnly: 10 and 11 are derived yet not read-only, while 84 is read-only yet
    // not derived.
    bool derived;
    bool readOnly;
    const char* text; // default of a text parameter (UTF-8)
    // Cut to the encoding's width when the default is built, so a U16 row must stay within 65535.
    qint64 number16;  // default of a numeric parameter
};

// Every number of the shared parameter table (both programs' reads).
const Row kRows[] = {
    {1, E::U16, false, false, nullptr, 0},
    {2, E::U16, false, false, nullptr, 0},
    {3, E::U16, false, false, nullptr, 80},
    {4, E::U16, false, false, nullptr, 3},
    {5, E::U16, false, false, nullptr, 10},
    {6, E::U16, false, false, nullptr, 10},
    {7, E::U16, false, false, nullptr, 1},
    {8, E::U16, false, false, nullptr, 1},
    {9, E::U16, false, false, nullptr, 0},
    {10, E::Text, true, false, nullptr, 0},
    {11, E::Time, true, false, nullptr, 0},
    {12, E::U16, false, false, nullptr, 5},
    {13, E::U16, false, false, nullptr, 1},
    {14, E::U16, false, false, nullptr, 0},
    {15, E::U16, false, false, nullptr, 1},
    {16, E::U16, false, false, nullptr, 1},
    {17, E::Record, false, false, nullptr, 0},
    {18, E::U16, false, false, nullptr, 1},
    {19, E::U16, false, false, nullptr, 0},
    {20, E::U16, false, false, nullptr, 1},
    {50, E::Text, false, false, "", 0},
    {60, E::Text, false, false, "www.nalog.gov.ru", 0},
    {61, E::Text, false, false, "127.0.0.1", 0},
    {62, E::U16, false, false, nullptr, 7777},
    {63, E::U16, false, false, nullptr, 60},
    {64, E::U16, false, false, nullptr, 300},
    {65, E::Text, false, false, "www.nalog.gov.ru", 0},
    {70, E::Text, false, false, "127.0.0.1", 0},
    {71, E::U16, false, false, nullptr, 25},
    {72, E::U16, false, false, nullptr, 0},
    {73, E::Text, false, false, "", 0},
    {74, E::Text, false, false, "", 0},
    {75, E::Text, false, false, "kassa@example.ru", 0},
    {76, E::Text, false, false, "Кассовый чек", 0},
    {80, E::Text, false, false, "127.0.0.1", 0},
    {81, E::U16, false, false, nullptr, 8080},
    {82, E::U16, false, false, nullptr, 0},
    {83, E::Text, false, false, "talvir77.dfu", 0},
    {84, E::U16, false, true, nullptr, 3},
    {85, E::Bytes, true, false, nullptr, 0},
    {86, E::Text, false, false, "https://docs.example.org/kkt/", 0},
    {200, E::Record, true, true, nullptr, 0},
    {201, E::Record, true, true, nullptr, 0},
    {202, E::Record, true, true, nullptr, 0},
    {203, E::Record, true, true, nullptr, 0},
    {204, E::Record, true, true, nullptr, 0},
    {205, E::U16, true, true, nullptr, 0},
    {206, E::Record, true, true, nullptr, 0},
    {207, E::Text, false, false, "ООО \"Ромашка\"", 0},
    {208, E::Text, false, false, "г. Москва, ул. Тестовая, д. 1", 0},
    {209, E::Text, false, false, "7704211201", 0},
    {210, E::Text, false, false, "ООО \"Оператор фискальных данных\"", 0},
    {211, E::Text, false, false, "Иванов Иван Иванович", 0},
    {212, E::Text, false, false, "", 0},
    {213, E::Time, true, true, nullptr, 0},
    // ФФД 1.1, so that the ФН keeps its counters.
    {214, E::U8, false, false, nullptr, 3},
    {215, E::U8, false, true, nullptr, 2},
    {216, E::Text, false, false, "Магазин", 0},
    {217, E::Text, false, false, "500100732259", 0},
    {218, E::Bytes, false, true, nullptr, 0},
    {250, E::U16, false, true, nullptr, 0},
    {251, E::U16, false, true, nullptr, 0},
    {252, E::U16, false, true, nullptr, 0},
    {300, E::Amount, true, true, nullptr, 0},
    {301, E::U32, true, true, nullptr, 0},
    {302, E::Amount, true, true, nullptr, 0},
    {303, E::U32, true, true, nullptr, 0},
    {304, E::Amount, true, true, nullptr, 0},
    {305, E::Amount, true, true, nullptr, 0},
    // The ФН's counters, counted from the archive at each read.
    {1157, E::Bytes, true, true, nullptr, 0},
    {1158, E::Bytes, true, true, nullptr, 0},
    {1194, E::Bytes, true, true, nullptr, 0},
};

const QHash<quint16, ParameterInfo>& table()
{
    // Built once on the first call and not changed afterwards, so the pointers that parameterInfo
    // hands out stay valid.
    static const QHash<quint16, ParameterInfo> rows = []
    {
        QHash<quint16, ParameterInfo> out;
        for (const Row& row : kRows)
        {
            ParameterInfo info;
            info.number = row.number;
            info.encoding = row.encoding;
            info.derived = row.derived;
            info.readOnly = row.readOnly;
            // A repeated number would replace the earlier entry here, while findRow would still
            // stop at the first row, so numbers must be unique in kRows.
            out.insert(row.number, info);
        }
        return out;
    }();
    return rows;
}

const Row* findRow(quint16 number)
{
    for (const Row& row : kRows)
        if (row.number == number)
            return &row;
    return nullptr;
}

} // namespace

const ParameterInfo* parameterInfo(quint16 number)
{
    const auto& rows = table();
    auto it = rows.constFind(number);
    return it == rows.constEnd() ? nullptr : &it.value();
}

QList<quint16> knownParameters()
{
    QList<quint16> out;
    // Walks the rows rather than the hash, whose order is unspecified, so the numbers come out in
    // table order.
    for (const Row& row : kRows)
        out.append(row.number);
    return out;
}

QByteArray defaultParameterValue(quint16 number)
{
    const Row* row = findRow(number);
    // An unknown number gives the same empty array as a Bytes parameter; parameterInfo tells the
    // two apart.
    if (!row)
        return QByteArray();
    QByteArray out;
    switch (row->encoding)
    {
    case E::U16:
        // Low byte first: 7777 for parameter 62 is 0x1E61 and becomes 61 1E.
        appendU16(out, quint16(row->number16));
        break;
    case E::U8:
        appendU8(out, quint8(row->number16));
        break;
    case E::U32:
    case E::Time:
        appendU32(out, quint32(row->number16));
        break;
    case E::Amount:
        out = encodeVln(quint64(row->number16));
        break;
    case E::Text:
        out = toIbm866(QString::fromUtf8(row->text ? row->text : ""));
        break;
    case E::Record:
        if (number == 17)
        {
            // An 8 x 2 dot logo, switched on.
            out = QByteArray::fromHex("010200F00F");
        }
        break;
    case E::Bytes:
        break;
    }
    return out;
}

bool isSettingsParameter(quint16 number)
{
    const ParameterInfo* info = parameterInfo(number);
    // So 62 passes, 84 fails as read-only, and 10 fails as derived although it is not read-only.
    return info && !info->derived && !info->readOnly;
}

// Judges the length alone: a read-only number such as 84 passes with two bytes, so permission to
// write has to be tested separately.
bool isValidParameterValue(quint16 number, const QByteArray& value)
{
    const ParameterInfo* info = parameterInfo(number);
    if (!info)
        return false;
    switch (info->encoding)
    {
    case E::U16:
        return value.size() == 2;
    case E::U8:
        return value.size() == 1;
    case E::U32:
        return value.size() == 4;
    case E::Time:
        return value.size() == 4 || value.size() == 8;
    case E::Amount:
        return value.size() >= 1 && value.size() <= 8;
    case E::Record:
        // The size test comes first because both factors are read from the value itself. The
        // default logo gives 3 + 1 * 2 = 5 bytes; the quint8 casts keep a byte above 127 from
        // turning negative where char is signed.
        if (number == 17)
            return value.size() >= 3 && value.size() == 3 + int(quint8(value[0])) * int(quint8(value[1]));
        return true;
    case E::Text:
        // The update address (80) is the whole download address and may be longer.
        return value.size() <= (number == 80 ? 264 : 256);
    case E::Bytes:
        return true;
    }
    return false;
}

} // namespace regsim
