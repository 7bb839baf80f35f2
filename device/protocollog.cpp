#include "protocollog.h"

// Only critical messages pass unless the logging rules say otherwise.
Q_LOGGING_CATEGORY(lcProtocol, "kd.protocol", QtCriticalMsg)

namespace
{
constexpr quint8 CommandRead = 0x5C;
constexpr quint8 CommandWrite = 0x57;
// Start byte, two length bytes, command code.
constexpr int RequestDataOffset = 4;
// Number and value length before a value, in a write's request and a read's answer.
constexpr int ValueOffset = 4;

// Whether the command frame reads or writes a parameter whose value is a secret.
bool secretRequest(const QByteArray& frame)
{
    if (frame.size() < RequestDataOffset + 2)
        return false;
    const quint8 command = quint8(frame.at(3));
    if (command != CommandRead && command != CommandWrite)
        return false;
    const quint16 number =
        quint16(quint8(frame.at(RequestDataOffset)) | (quint8(frame.at(RequestDataOffset + 1)) << 8));
    return ProtocolLog::isSecretParameter(number);
}

// The first bytes as hex, every later one as "**".
QByteArray masked(const QByteArray& bytes, int keep)
{
    if (keep >= bytes.size())
        return bytes.toHex(' ');
    QByteArray out = bytes.left(keep).toHex(' ');
    for (int i = keep; i < bytes.size(); ++i)
    {
        if (!out.isEmpty())
            out += ' ';
        out += "**";
    }
    return out;
}
} // namespace

bool ProtocolLog::isSecretParameter(quint16 quint16Number)
{
    // 74: the SMTP password; 85: all settings as one block, the password among them.
    return quint16Number == 74 || quint16Number == 85;
}

QByteArray ProtocolLog::request(const QByteArray& qbaFrame)
{
    if (!secretRequest(qbaFrame))
        return qbaFrame.toHex(' ');
    // A read asks with the number alone; a write (or a read with a value) carries the value,
    // which the CRC covers as well.
    return masked(qbaFrame, RequestDataOffset + ValueOffset);
}

QByteArray ProtocolLog::answer(const QByteArray& qbaRequestFrame, const QByteArray& qbaAnswerData)
{
    if (!secretRequest(qbaRequestFrame))
        return qbaAnswerData.toHex(' ');
    return masked(qbaAnswerData, ValueOffset);
}

QByteArray ProtocolLog::received(const QByteArray& qbaRequestFrame, const QByteArray& qbaBytes)
{
    if (!secretRequest(qbaRequestFrame))
        return qbaBytes.toHex(' ');
    // Whatever came back (an echo of the write, a damaged answer to the read) may hold the
    // value: only the length and the command code are shown.
    return masked(qbaBytes, 3);
}
