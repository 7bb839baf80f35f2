// Random bytes as an SMTP server's replies, for the reader the SMTP client cuts them with. The
// first byte picks the size of the pieces the bytes arrive in. Besides the sanitizers: the
// replies are the same however the bytes were split, each keeps to the reader's bounds, and a
// code is three digits.

#include "fuzzinput.h"
#include "smtpreplyreader.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace
{
using Fuzz::require;

// Every reply as code and lines, then the fault's text when the reader refused the rest.
QStringList readAll(const QByteArray& data, int piece)
{
    SmtpReplyReader reader;
    QStringList out;
    for (int at = 0; at < data.size(); at += piece)
    {
        reader.append(data.mid(at, piece));
        for (;;)
        {
            const SmtpReplyReader::Status status = reader.next();
            if (status == SmtpReplyReader::Status::NeedMore)
                break;
            if (status == SmtpReplyReader::Status::Fault)
            {
                require(!reader.fault().isEmpty());
                // Nothing is taken after a fault, whatever else comes.
                reader.append("250 ok\r\n");
                require(reader.next() == SmtpReplyReader::Status::Fault);
                return out << QStringLiteral("fault: ") + reader.fault();
            }
            require(reader.code() >= 0 && reader.code() <= 999);
            require(!reader.lines().isEmpty() && reader.lines().size() <= SmtpReplyReader::MaxLines);
            for (const QString& line : reader.lines())
                require(line.toUtf8().size() <= SmtpReplyReader::MaxLineBytes);
            out << QString::number(reader.code()) + QLatin1Char(':') + reader.lines().join(QLatin1Char('\n'));
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, int(size - 1));
    const QStringList whole = readAll(data, qMax(data.size(), 1));
    require(readAll(data, 1 + bytes[0] % 97) == whole);
    return 0;
}
