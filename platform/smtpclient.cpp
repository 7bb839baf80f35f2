/*
 * Speaks the client side of SMTP over one blocking socket. connectToHost, login, sendMail and quit
 * are meant to run in that order, since login picks its method from the extensions connectToHost
 * collected. Each sets the shared deadline before it talks, and the helpers spend from it:
 * sendCommand writes through writeAll, reads through readReply and compares the code. A failure
 * goes through fail, which keeps the reason for lastError.
 */
#include "smtpclient.h"

#include <QLoggingCategory>

// Warnings and info messages of this category, fail's included, stay off until a logging rule
// enables them.
Q_LOGGING_CATEGORY(lcMail, "kd.mail", QtCriticalMsg)

namespace
{
int& defaultTimeout()
{
    static int ms = SmtpClient::DefaultResponseTimeout;
    return ms;
}

// SMTP's own transparency: a line that begins with a dot gets a second one.
QByteArray dotStuffed(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 64 + 8);
    bool lineStart = true;
    for (char c : data)
    {
        // A body line holding a lone dot would end the message early, so "." leaves here as "..".
        // The very first byte counts as a line start too.
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // sendMail appends the closing dot right after this, and it must stand on a line of its own.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}
} // namespace

void SmtpClient::setDefaultResponseTimeout(int ms)
{
    // Zero or less brings back 30000; clients already built keep the value they copied.
    defaultTimeout() = ms > 0 ? ms : DefaultResponseTimeout;
}

SmtpClient::SmtpClient(const QString& host, quint16 port, ConnectionType type)
    : qstrHost(host), quint16Port(port), type(type), intTimeout(defaultTimeout())
{
}

SmtpClient::~SmtpClient()
{
    objSocket.abort();
}

bool SmtpClient::fail(const QString& why)
{
    qstrError = why;
    qCWarning(lcMail) << "SMTP" << qstrHost << quint16Port << why;
    return false;
}

bool SmtpClient::writeAll(const QByteArray& bytes)
{
    if (objSocket.write(bytes) != bytes.size())
        return false;
    // One wait may send only a part of the queued bytes. The floor of 1 ms covers a deadline that
    // runs out between check and wait.
    while (objSocket.bytesToWrite() > 0)
    {
        if (deadline.hasExpired() ||
            !objSocket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return true;
}

int SmtpClient::readReply()
{
    qstrlistReply.clear();
    for (;;)
    {
        // Full lines already received are used first, even when the server has closed since. The
        // wait's result is not needed, as the loop tests deadline and state again.
        while (!objSocket.canReadLine())
        {
            if (deadline.hasExpired() || objSocket.state() != QAbstractSocket::ConnectedState)
                return -1;
            objSocket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        const QByteArray line = objSocket.readLine().trimmed();
        if (line.size() < 3)
            return -1;
        bool ok = false;
        const int code = line.left(3).toInt(&ok);
        if (!ok)
            return -1;
        qstrlistReply << QString::fromUtf8(line.mid(4));
        // A dash after the code announces another line: "250-SIZE" and then "250 HELP" give 250
        // with the texts SIZE and HELP. The length test keeps at(3) inside a bare "250".
        if (line.size() == 3 || line.at(3) != '-')
            return code;
    }
}

bool SmtpClient::sendCommand(const QByteArray& command, int expected, int alternative)
{
    if (!writeAll(command + "\r\n"))
        return fail(QStringLiteral("the server did not take the command in time"));
    const int code = readReply();
    // The -1 of readReply matches no expected code. The reason quotes the reply and not the
    // command, which during login holds credentials.
    if (code != expected && (alternative == 0 || code != alternative))
        return fail(code < 0 ? QStringLiteral("no answer in time")
                             : QStringLiteral("answer %1 %2").arg(code).arg(qstrlistReply.join(' ')));
    return true;
}

bool SmtpClient::ehlo()
{
    if (!sendCommand("EHLO " + qstrName.toUtf8(), 250))
        return false;
    // The first line is the greeting; the others name the extensions.
    qstrlistExtensions = qstrlistReply.mid(1);
    return true;
}

bool SmtpClient::connectToHost()
{
    // One deadline covers connecting, the greeting, both EHLOs and the TLS handshake together.
    deadline = QDeadlineTimer(intTimeout);
    qCInfo(lcMail) << "SMTP connecting to" << qstrHost << quint16Port
                   << (type == SslConnection ? "TLS" : "TCP");
    if (type == SslConnection)
    {
        objSocket.connectToHostEncrypted(qstrHost, quint16Port);
        if (!objSocket.waitForEncrypted(int(qMax<qint64>(1, deadline.remainingTime()))))
            return fail(QStringLiteral("no TLS connection: %1").arg(objSocket.errorString()));
    }
    else
    {
        objSocket.connectToHost(qstrHost, quint16Port);
        if (!objSocket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            return fail(QStringLiteral("no connection: %1").arg(objSocket.errorString()));
    }
    if (readReply() != 220)
        return fail(QStringLiteral("no greeting"));
    if (!ehlo())
        return false;
    if (type == TcpConnection && qstrlistExtensions.contains(QStringLiteral("STARTTLS"), Qt::CaseInsensitive))
    {
        if (!sendCommand("STARTTLS", 220))
            return false;
        objSocket.startClientEncryption();
        if (!objSocket.waitForEncrypted(int(qMax<qint64>(1, deadline.remainingTime()))))
            return fail(QStringLiteral("STARTTLS failed: %1").arg(objSocket.errorString()));
        // What the server offered in the clear counts no more.
        if (!ehlo())
            return false;
    }
    return true;
}

bool SmtpClient::login(const QString& user, const QString& password, AuthMethod method)
{
    if (user.isEmpty())
        return true;
    deadline = QDeadlineTimer(intTimeout);
    QStringList offered;
    // "AUTH PLAIN LOGIN" loses its first five characters and becomes PLAIN and LOGIN; upper case
    // lets the comparisons below be exact.
    for (const QString& extension : qstrlistExtensions)
        if (extension.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
            offered << extension.mid(5).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (method == AuthLogin && !offered.contains(QLatin1String("LOGIN")) &&
        offered.contains(QLatin1String("PLAIN")))
        method = AuthPlain;
    if (method == AuthPlain)
    {
        // An empty authorisation identity, the user and the password, split by zero bytes. A "\0"
        // literal would count as an empty string, hence the sized arrays.
        const QByteArray credentials =
            QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        return sendCommand("AUTH PLAIN " + credentials.toBase64(), 235);
    }
    return sendCommand("AUTH LOGIN", 334) && sendCommand(user.toUtf8().toBase64(), 334) &&
           sendCommand(password.toUtf8().toBase64(), 235);
}

bool SmtpClient::sendMail(const MimeMessage& message)
{
    if (!message.headersSafe())
        return fail(QStringLiteral("a line break in the sender, a recipient or the subject"));
    deadline = QDeadlineTimer(intTimeout);
    if (!sendCommand("MAIL FROM:<" + message.getSender().getAddress().toUtf8() + ">", 250))
        return false;
    // 251 means the server will forward the mail. The first refusal returns before DATA, so the
    // message itself is not sent to anyone.
    for (const EmailAddress& recipient : message.getRecipients())
        if (!sendCommand("RCPT TO:<" + recipient.getAddress().toUtf8() + ">", 250, 251))
            return false;
    if (!sendCommand("DATA", 354))
        return false;
    return sendCommand(dotStuffed(message.toBytes()) + ".", 250);
}

void SmtpClient::quit()
{
    deadline = QDeadlineTimer(intTimeout);
    sendCommand("QUIT", 221);
    objSocket.disconnectFromHost();
    if (objSocket.state() != QAbstractSocket::UnconnectedState)
        objSocket.waitForDisconnected(int(qMax<qint64>(1, deadline.remainingTime())));
}
