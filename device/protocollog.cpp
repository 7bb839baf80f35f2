#include "protocollog.h"

#include <initializer_list>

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

// The first `keep` bytes as hex, those of them that tell the secret's length (`lengths`) as
// "**", and one mark for all the rest: neither the value nor its length reaches the log.
QByteArray masked(const QByteArray& bytes, int keep, std::initializer_list<int> lengths)
{
    if (keep >= bytes.size())
        return bytes.toHex(' ');
    QByteArray out;
    for (int i = 0; i < keep; ++i)
    {
        bool hidden = false;
        for (int at : lengths)
            hidden = hidden || at == i;
        out += (hidden ? QByteArray("**") : bytes.mid(i, 1).toHex()) + ' ';
    }
    return out + "[secret]";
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
    // The frame's length and the value's length tell the secret's length.
    return masked(qbaFrame, RequestDataOffset + ValueOffset,
                  {1, 2, RequestDataOffset + 2, RequestDataOffset + 3});
}

QByteArray ProtocolLog::answer(const QByteArray& qbaRequestFrame, const QByteArray& qbaAnswerData)
{
    if (!secretRequest(qbaRequestFrame))
        return qbaAnswerData.toHex(' ');
    return masked(qbaAnswerData, ValueOffset, {2, 3});
}

QByteArray ProtocolLog::received(const QByteArray& qbaRequestFrame, const QByteArray& qbaBytes)
{
    if (!secretRequest(qbaRequestFrame))
        return qbaBytes.toHex(' ');
    // Whatever came back (an echo of the write, a damaged answer to the read) may hold the
    // value: only the command code is shown.
    return masked(qbaBytes, 3, {0, 1});
}
