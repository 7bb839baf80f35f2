/*
 * Converts between values and the register's bytes: checksums, little-endian integers, command and
 * answer frames, variable-length numbers, IBM 866 text and hex. A frame is 0x02, a length, the
 * body and a CRC over all that follows the 0x02; parseAnswerFrame takes apart what
 * buildAnswerFrame puts together. The integer readers count missing bytes as zero, so callers
 * check sizes themselves. The only shared data are the CRC table and the text codec, each set up
 * on first use.
 */
#include "regsimcodec.h"

#include <QTextCodec>

namespace regsim
{

namespace
{

// Entry i is the CRC of the single byte i, highest bit first, with polynomial 0x1021; entry 1 is
// 0x1021 itself.
struct CrcTable
{
    quint16 entries[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            quint16 crc = quint16(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
            entries[i] = crc;
        }
    }
};

// Null when Qt has no such codec; the callers then fall back to Latin-1. Qt owns the codec, so it
// must not be deleted.
QTextCodec* ibm866()
{
    static QTextCodec* codec = QTextCodec::codecForName("IBM 866");
    return codec;
}

} // namespace

// Starts from 0xFFFF, which is also the result for no bytes. The quint8 cast keeps bytes above
// 0x7F from being sign-extended into the index.
quint16 crc16(const char* bytes, int count)
{
    static const CrcTable table;
    quint16 crc = 0xFFFF;
    for (int i = 0; i < count; ++i)
        crc = quint16((crc << 8) ^ table.entries[((crc >> 8) ^ quint8(bytes[i])) & 0xFF]);
    return crc;
}

void appendU8(QByteArray& out, quint8 value)
{
    out.append(char(value));
}

// Low byte first: 0x1234 goes out as 34 12.
void appendU16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void appendU32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A byte outside the array counts as zero, so a lone 05 reads as 5.
quint16 readU16(const QByteArray& bytes, int offset)
{
    quint16 value = 0;
    for (int i = 0; i < 2; ++i)
        if (offset + i >= 0 && offset + i < bytes.size())
            value |= quint16(quint8(bytes[offset + i])) << (8 * i);
    return value;
}

quint32 readU32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        if (offset + i >= 0 && offset + i < bytes.size())
            value |= quint32(quint8(bytes[offset + i])) << (8 * i);
    return value;
}

QByteArray buildCommandFrame(quint8 command, const QByteArray& data)
{
    QByteArray frame;
    frame.append(char(0x02));
    // The length counts its own two bytes, the command and the data, but not the CRC: 3 for empty
    // data. Data may be at most 65532 bytes to fit.
    appendU16(frame, quint16(data.size() + 3));
    appendU8(frame, command);
    frame.append(data);
    appendU16(frame, crc16(frame.constData() + 1, frame.size() - 1));
    return frame;
}

QByteArray buildAnswerFrame(quint8 command, quint16 ecrStatus, quint16 result, quint8 printerStatus,
                            const QByteArray& data)
{
    QByteArray frame;
    frame.append(char(0x02));
    // 8 is length 2, command 1, status 2, result 2 and printer status 1.
    appendU16(frame, quint16(data.size() + 8));
    appendU8(frame, command);
    appendU16(frame, ecrStatus);
    appendU16(frame, result);
    appendU8(frame, printerStatus);
    frame.append(data);
    appendU16(frame, crc16(frame.constData() + 1, frame.size() - 1));
    return frame;
}

// Skips whatever precedes the first 0x02. Fields are filled even when the CRC differs, so callers
// must look at both complete and crcOk.
AnswerFrame parseAnswerFrame(const QByteArray& bytes)
{
    AnswerFrame frame;
    const int start = bytes.indexOf(char(0x02));
    if (start < 0 || bytes.size() - start < 3)
        return frame;
    frame.startOffset = start;
    const int length = readU16(bytes, start + 1);
    // The 3 stands for the 0x02 and the CRC, which the length leaves out. A length under 8 can't
    // hold the fixed fields.
    if (bytes.size() - start < 3 + length || length < 8)
        return frame;
    frame.complete = true;
    frame.frameSize = 3 + length;
    const QByteArray body = bytes.mid(start + 1, length); // length field .. end of data
    const quint16 crc = readU16(bytes, start + 1 + length);
    frame.crcOk = crc16(body) == crc;
    frame.command = quint8(bytes[start + 3]);
    frame.ecrStatus = readU16(bytes, start + 4);
    frame.result = readU16(bytes, start + 6);
    frame.printerStatus = quint8(bytes[start + 8]);
    frame.data = bytes.mid(start + 9, length - 8);
    return frame;
}

// Shortest little-endian form: 300 gives 2C 01. The do loop makes zero one byte instead of none.
QByteArray encodeVln(quint64 value)
{
    QByteArray out;
    do
    {
        out.append(char(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    return out;
}

quint64 decodeVln(const QByteArray& bytes)
{
    quint64 value = 0;
    // Stops at eight bytes, since a shift by 64 is undefined.
    for (int i = 0; i < bytes.size() && i < 8; ++i)
        value |= quint64(quint8(bytes[i])) << (8 * i);
    return value;
}

// The number of decimal places comes first, then the value: 1500 with 3 places gives 03 DC 05.
// Zero is two zero bytes whatever the places.
QByteArray encodeFvln(quint64 scaledValue, quint8 places)
{
    if (scaledValue == 0)
        return QByteArray(2, '\0');
    QByteArray out;
    out.append(char(places));
    out.append(encodeVln(scaledValue));
    return out;
}

// Rescales to the places asked for: 01 0F is 1.5 and gives 1500 for 3 places. Scaling down drops
// the extra digits. On false, *scaled is untouched.
bool decodeFvln(const QByteArray& bytes, quint8 places, quint64* scaled)
{
    if (bytes.isEmpty() || bytes.size() > 9)
        return false;
    const int point = quint8(bytes[0]);
    if (point > 9)
        return false;
    quint64 value = decodeVln(bytes.mid(1));
    for (int p = point; p < places; ++p)
        value *= 10;
    for (int p = places; p < point; ++p)
        value /= 10;
    *scaled = value;
    return true;
}

QByteArray toIbm866(const QString& text)
{
    return ibm866() ? ibm866()->fromUnicode(text) : text.toLatin1();
}

// Cuts at the first NUL, which strips the padding that fixedIbm866 adds.
QString fromIbm866(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    const QByteArray text = nul >= 0 ? bytes.left(nul) : bytes;
    return ibm866() ? ibm866()->toUnicode(text) : QString::fromLatin1(text);
}

// Gives exactly width bytes: "AB" at width 4 becomes 41 42 00 00, and longer text is cut.
QByteArray fixedIbm866(const QString& text, int width)
{
    QByteArray out = toIbm866(text).left(width);
    out.append(QByteArray(width - out.size(), '\0'));
    return out;
}

QString toHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Reads the spaced form of toHex as well as unspaced digits; an empty text gives empty bytes.
QByteArray fromHex(const QString& text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    return QByteArray::fromHex(digits.toLatin1());
}

} // namespace regsim
