/*
 * Turns a sender, recipients, a subject and HTML parts into the bytes of one mail message.
 * toBytes() writes the headers in order, passing names and the subject through mailbox() and
 * encodeHeaderText(), and then appends the parts. Two process-wide slots, filled by the static
 * setters, can replace the clock and the message id. Callers ask headersSafe() first, because
 * toBytes() does not look for line breaks itself.
 */
#include "mimemessage.h"

#include <QUuid>

namespace
{
MimeMessage::Clock& clockSeam()
{
    static MimeMessage::Clock clock;
    return clock;
}

MimeMessage::IdSource& idSeam()
{
    static MimeMessage::IdSource source;
    return source;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool plainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// RFC 5322 date, in English whatever the locale.
QByteArray rfcDate(const QDateTime& when)
{
    // Qt counts weekdays from Monday = 1 and months from 1, hence the - 1 below. The date must be
    // valid: an invalid one gives 0, and so an index of -1.
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    const int offset = when.offsetFromUtc() / 60;
    // The sign is split off first so that hours and minutes both come out positive: -210 minutes
    // gives "-", 210 / 60 = 3 and 210 % 60 = 30, so "-0330".
    const int absolute = qAbs(offset);
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absolute / 60, 2, 10, QLatin1Char('0'))
        .arg(absolute % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QString messageId(const EmailAddress& sender)
{
    if (idSeam())
        return idSeam()();
    const QString address = sender.getAddress();
    // The last @ counts, since a quoted local part may hold one too. With none, the domain stays
    // empty and the fixed name below stands in.
    const int at = address.lastIndexOf(QLatin1Char('@'));
    QString domain = at >= 0 ? address.mid(at + 1) : QString();
    if (domain.isEmpty() || !plainAscii(domain))
        domain = QStringLiteral("kassadesk.local");
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + domain;
}
} // namespace

void MimeMessage::setClock(Clock clock)
{
    clockSeam() = std::move(clock);
}

void MimeMessage::setIdSource(IdSource source)
{
    idSeam() = std::move(source);
}

void MimeMessage::addRecipient(const EmailAddress& address, RecipientType)
{
    qlistRecipients.append(address);
}

// Addresses are written raw, so a break there would reach the wire as it is. A break in a name or
// the subject would be base64-encoded by encodeHeaderText(), yet it is refused as well.
bool MimeMessage::headersSafe() const
{
    if (hasLineBreak(qstrSubject) || hasLineBreak(objSender.getAddress()) ||
        hasLineBreak(objSender.getName()))
        return false;
    for (const EmailAddress& address : qlistRecipients)
        if (hasLineBreak(address.getAddress()) || hasLineBreak(address.getName()))
            return false;
    return true;
}

QByteArray MimeMessage::encodeHeaderText(const QString& text)
{
    if (plainAscii(text))
        return text.toLatin1();
    // Each word holds whole characters of at most 45 UTF-8 bytes: 75 characters encoded.
    QByteArray out;
    QByteArray chunk;
    // 45 bytes become 60 base64 characters, 72 with the 12 of the wrapper. The fold before each
    // later word is white space between encoded words, which a mail reader drops, so the pieces
    // join without a gap.
    auto flush = [&out, &chunk]()
    {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < text.size(); ++i)
    {
        // A surrogate pair is converted as one character, because half a pair has no UTF-8 form of
        // its own.
        int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        // With two-byte letters, 22 fill 44 bytes; the next would make 46, so it opens a new word.
        if (chunk.size() + character.size() > 45)
            flush();
        chunk += character;
    }
    if (!chunk.isEmpty() || out.isEmpty())
        flush();
    return out;
}

QByteArray MimeMessage::mailbox(const EmailAddress& address)
{
    const QByteArray angle = "<" + address.getAddress().toUtf8() + ">";
    const QString name = address.getName();
    if (name.isEmpty())
        return angle;
    if (plainAscii(name))
    {
        QString quoted = name;
        // Backslashes are doubled first; the other order would double those just added before the
        // quotes.
        quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("\""), QLatin1String("\\\""));
        return "\"" + quoted.toLatin1() + "\" " + angle;
    }
    return encodeHeaderText(name) + " " + angle;
}

QByteArray MimeMessage::toBytes() const
{
    QByteArray bytes = "From: " + mailbox(objSender) + "\r\n";
    QList<QByteArray> to;
    for (const EmailAddress& address : qlistRecipients)
        to << mailbox(address);
    bytes += "To: " + to.join(",\r\n ") + "\r\n";
    bytes += "Subject: " + encodeHeaderText(qstrSubject) + "\r\n";
    bytes += "Date: " + rfcDate(clockSeam() ? clockSeam()() : QDateTime::currentDateTime()) + "\r\n";
    // The id is made once, as the header and the boundary both use it.
    const QString id = messageId(objSender);
    bytes += "Message-ID: <" + id.toUtf8() + ">\r\n";
    bytes += "MIME-Version: 1.0\r\n";
    if (qlistParts.size() <= 1)
    {
        // No blank line is written here, so the part has to bring its own headers and the blank
        // line after them.
        bytes += qlistParts.isEmpty() ? MimeHtml().toBytes() : qlistParts.first().toBytes();
        return bytes;
    }
    // The pair "=_" cannot occur in base64 or quoted-printable text, which keeps the boundary
    // apart from content encoded that way.
    const QByteArray boundary =
        "=_" + QByteArray::number(qHash(id), 16) + "_" + QByteArray::number(qlistParts.size());
    bytes += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // A delimiter must start a line, so each part's bytes have to end in a line break.
    for (const MimeHtml& part : qlistParts)
        bytes += "--" + boundary + "\r\n" + part.toBytes();
    bytes += "--" + boundary + "--\r\n";
    return bytes;
}
