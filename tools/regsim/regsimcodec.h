#ifndef REGSIMCODEC_H
#define REGSIMCODEC_H

// The register's side of the wire: CRC, frames, little-endian fields, VLN numbers and
// IBM-866 texts. Written on its own, apart from the program's codec, so that a misreading
// in one cannot hide the same misreading in the other.

#include <QByteArray>
#include <QString>

namespace regsim
{

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, not reflected, no final XOR).
quint16 crc16(const char* bytes, int count);
inline quint16 crc16(const QByteArray& bytes)
{
    return crc16(bytes.constData(), bytes.size());
}

void appendU8(QByteArray& out, quint8 value);
void appendU16(QByteArray& out, quint16 value);
void appendU32(QByteArray& out, quint32 value);
// Reads never go past the array: a missing byte reads as 0.
quint16 readU16(const QByteArray& bytes, int offset);
quint32 readU32(const QByteArray& bytes, int offset);

// A command frame as the program sends it: 02, length (data + 3), command, data, CRC.
QByteArray buildCommandFrame(quint8 command, const QByteArray& data = QByteArray());
// An answer frame as the register sends it: 02, length (data + 8), command, register
// status, result, printer status, data, CRC over everything after the start byte.
QByteArray buildAnswerFrame(quint8 command, quint16 ecrStatus, quint16 result, quint8 printerStatus,
                            const QByteArray& data = QByteArray());

// Decoded answer frame, for clients and tests.
struct AnswerFrame
{
    bool complete = false;
    bool crcOk = false;
    quint8 command = 0;
    quint16 ecrStatus = 0;
    quint16 result = 0;
    quint8 printerStatus = 0;
    QByteArray data;
    int frameSize = 0;    // bytes taken from the input, from the start byte to the CRC
    int startOffset = -1; // offset of the start byte in the input
};
// Looks for the first 0x02 in the bytes and decodes one answer frame from there.
AnswerFrame parseAnswerFrame(const QByteArray& bytes);

// VLN: unsigned little-endian integer in as few bytes as it needs, at least one.
QByteArray encodeVln(quint64 value);
quint64 decodeVln(const QByteArray& bytes);
// FVLN: byte 0 decimal places, then the scaled value as VLN.
QByteArray encodeFvln(quint64 scaledValue, quint8 places);
// Value scaled to the given number of places (e.g. thousandths with 3); false on a bad value.
bool decodeFvln(const QByteArray& bytes, quint8 places, quint64* scaled);

QByteArray toIbm866(const QString& text);
// Stops at the first NUL byte.
QString fromIbm866(const QByteArray& bytes);
// IBM-866 text padded with zero bytes (or cut) to exactly width bytes.
QByteArray fixedIbm866(const QString& text, int width);

QString toHex(const QByteArray& bytes);  // "02 03 00 45"
QByteArray fromHex(const QString& text); // accepts spaces

} // namespace regsim

#endif
