#ifndef MIMEMESSAGE_H
#define MIMEMESSAGE_H

// A message as it goes over DATA: From, To, Subject, Date, Message-ID and MIME-Version headers,
// then its HTML part (or several parts under a multipart boundary). Texts outside ASCII go in
// RFC 2047 encoded words. The clock and the message id are seams for tests.

#include "emailaddress.h"
#include "mimehtml.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class MimeMessage
{
public:
    enum RecipientType
    {
        To
    };

    using Clock = std::function<QDateTime()>;
    using IdSource = std::function<QString()>;
    // Empty restores the system clock, respectively random ids.
    static void setClock(Clock clock);
    static void setIdSource(IdSource source);

    // A boundary is made whenever a second part needs one.
    MimeMessage() = default;

    void setSender(const EmailAddress& address) { objSender = address; }
    void addRecipient(const EmailAddress& address, RecipientType type = To);
    void setSubject(const QString& subject) { qstrSubject = subject; }
    void addPart(const MimeHtml& part) { qlistParts.append(part); }

    const EmailAddress& getSender() const { return objSender; }
    const QList<EmailAddress>& getRecipients() const { return qlistRecipients; }
    QString getSubject() const { return qstrSubject; }

    // False when the sender, a recipient or the subject holds a line break, which would add
    // header lines or envelope commands of its own: such a message is not sent at all.
    bool headersSafe() const;

    // The whole message, CRLF line ends, without the SMTP dot-stuffing.
    QByteArray toBytes() const;

    // "=?UTF-8?B?...?=" words for a text outside printable ASCII (folded between words), else the text.
    static QByteArray encodeHeaderText(const QString& text);

private:
    static QByteArray mailbox(const EmailAddress& address);

    EmailAddress objSender;
    QList<EmailAddress> qlistRecipients;
    QString qstrSubject;
    QList<MimeHtml> qlistParts;
};

#endif // MIMEMESSAGE_H
