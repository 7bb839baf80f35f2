/*
 * Runs one SMTP session as a state machine on the event loop. send() prepares the envelope and the
 * body and starts connecting; after that, socket and timer signals move the session on.
 * onReadyRead() feeds bytes to the reply reader and hands each whole reply to onReply(), which
 * judges it by the current step and writes the next command. A failure ends in fail() and a
 * finished QUIT in end(); both set Done, which is never left, so an object serves a single
 * session. Addresses, name and time-out have to be set before send().
 */
#include "smtpclient.h"

#include <QLoggingCategory>

// Information and warnings are off by default at this level, so the messages logged below appear
// only when logging rules turn the category on.
Q_LOGGING_CATEGORY(lcMail, "kd.mail", QtCriticalMsg)

namespace
{
// Read once by each constructor, so a change reaches only clients made afterwards.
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
    // The first byte begins a line too, so a body that opens with a dot is stuffed as well. For
    // example "a\r\n.b" becomes "a\r\n..b\r\n".
    bool lineStart = true;
    for (char c : data)
    {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // The final ".\r\n" that send() appends ends the data only when it stands on a line of its
    // own.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

// The socket takes no more from the system than a few replies' worth before we have read it.
constexpr qint64 ReadBufferBytes = 64 * 1024;
} // namespace

void SmtpClient::setDefaultResponseTimeout(int ms)
{
    defaultTimeout() = ms > 0 ? ms : DefaultResponseTimeout;
}

SmtpClient::SmtpClient(const QString& host, quint16 port, ConnectionType type, QObject* parent)
    : QObject(parent), qstrHost(host), quint16Port(port), type(type), intTimeout(defaultTimeout()),
      objSocket(this), qtimerStep(this)
{
    objSocket.setReadBufferSize(ReadBufferBytes);
    qtimerStep.setSingleShot(true);
    connect(&qtimerStep, &QTimer::timeout, this, &SmtpClient::onTimeout);
    connect(&objSocket, &QSslSocket::connected, this, &SmtpClient::onConnected);
    connect(&objSocket, &QSslSocket::encrypted, this, &SmtpClient::onEncrypted);
    connect(&objSocket, &QSslSocket::readyRead, this, &SmtpClient::onReadyRead);
    // A dropped connection may raise both of these signals. The first one handled sets Done, and
    // the second then returns at once.
    connect(&objSocket, &QSslSocket::errorOccurred, this, &SmtpClient::onSocketError);
    connect(&objSocket, &QSslSocket::disconnected, this, &SmtpClient::onSocketError);
    // The errors are only noted. As they are never ignored, the socket breaks off the handshake
    // itself, and onSocketError() finds the list filled and reports CertificateRefused.
    connect(&objSocket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError>& errors) { qlistSslErrors = errors; });
}

SmtpClient::~SmtpClient()
{
    // abort() can emit disconnected() at once; with Done set, onSocketError() returns instead of
    // signalling from an object being destroyed.
    step = Done;
    objSocket.abort();
}

void SmtpClient::send(const QString& user, const QString& password, AuthMethod method,
                      const MimeMessage& message)
{
    if (step != Idle)
        return;
    qstrUser = user;
    qstrPassword = password;
    authMethod = method;
    if (!message.headersSafe())
    {
        // Here finished() and closed() are emitted before send() returns, so the caller must have
        // connected to them beforehand.
        fail(SendFailed, QStringLiteral("a line break in the sender, a recipient or the subject"));
        return;
    }
    qbaSender = message.getSender().getAddress().toUtf8();
    for (const EmailAddress& recipient : message.getRecipients())
        qlistRecipients << recipient.getAddress().toUtf8();
    // The terminator is added after the stuffing, or its own dot would be doubled.
    qbaBody = dotStuffed(message.toBytes()) + ".\r\n";
    step = Connecting;
    qCInfo(lcMail) << "SMTP connecting to" << qstrHost << quint16Port
                   << (type == SslConnection ? "TLS" : "TCP");
    connectNext();
}

void SmtpClient::connectNext()
{
    // Each address gets a full time-out of its own.
    restartTimer();
    qlistSslErrors.clear();
    if (qlistAddresses.isEmpty())
    {
        if (type == SslConnection)
            objSocket.connectToHostEncrypted(qstrHost, quint16Port);
        else
            objSocket.connectToHost(qstrHost, quint16Port);
        return;
    }
    const QHostAddress address = qlistAddresses.at(intAddress);
    // The certificate must name the host as given, not the address it was found at.
    if (type == SslConnection)
        objSocket.connectToHostEncrypted(address.toString(), quint16Port, qstrHost);
    else
        objSocket.connectToHost(address, quint16Port);
}

void SmtpClient::restartTimer()
{
    qtimerStep.start(intTimeout);
}

void SmtpClient::command(Step next, const QByteArray& line)
{
    // The step names the command whose reply is awaited, so onReply() judges the next reply by it.
    step = next;
    qstrlistReply.clear();
    restartTimer();
    objSocket.write(line + "\r\n");
}

void SmtpClient::onConnected()
{
    // With TLS from the start the greeting comes once the handshake is done.
    if (step != Connecting || type == SslConnection)
        return;
    // Nothing is written yet, because in SMTP the server speaks first.
    step = Greeting;
    qstrlistReply.clear();
    restartTimer();
}

void SmtpClient::onEncrypted()
{
    if (step == Connecting)
    {
        step = Greeting;
        qstrlistReply.clear();
        restartTimer();
    }
    else if (step == Handshake)
    {
        // After STARTTLS the server sends no second greeting, so the client speaks first and asks
        // for the extensions again.
        command(EhloEncrypted, "EHLO " + qstrName.toUtf8());
    }
}

void SmtpClient::onSocketError()
{
    if (step == Idle || step == Done)
        return;
    if (step == Quit)
    {
        // The server closed after its goodbye, or without one: the message is out either way.
        end();
        return;
    }
    const QAbstractSocket::SocketError error = objSocket.error();
    const bool unreachable = error == QAbstractSocket::ConnectionRefusedError ||
                             error == QAbstractSocket::NetworkError ||
                             error == QAbstractSocket::HostNotFoundError;
    // Only failures to reach the host move on to the next address. With two addresses, a failure
    // at index 0 passes 1 < 2 and tries the second; at index 1, 2 < 2 is false and the session
    // fails.
    if (step == Connecting && unreachable && intAddress + 1 < qlistAddresses.size())
    {
        ++intAddress;
        objSocket.abort();
        // Not from inside the socket's own signal.
        QMetaObject::invokeMethod(this, &SmtpClient::connectNext, Qt::QueuedConnection);
        return;
    }
    enumSocketError = error;
    const QString why =
        objSocket.state() == QAbstractSocket::UnconnectedState && error == QAbstractSocket::UnknownSocketError
            ? QStringLiteral("the connection was closed")
            : objSocket.errorString();
    // Noted certificate errors outweigh the step, which would otherwise report the broken
    // handshake as ConnectFailed.
    fail(qlistSslErrors.isEmpty() ? outcomeOfStep() : CertificateRefused, why);
}

void SmtpClient::onTimeout()
{
    if (step == Quit)
    {
        end();
        return;
    }
    // Silence while connecting ends the session as well; the remaining addresses are not tried.
    fail(outcomeOfStep(), QStringLiteral("no answer in time"), Reason::NoAnswer);
}

// Has to be called while step still holds the failing step: once it is Done, the default branch
// would answer ConnectFailed. Refused greetings, EHLO and STARTTLS count as ConnectFailed too.
SmtpClient::Outcome SmtpClient::outcomeOfStep() const
{
    switch (step)
    {
    case AuthPlainStep:
    case AuthLoginStep:
    case AuthUser:
    case AuthPassword:
        return LoginFailed;
    case MailFrom:
    case RcptTo:
    case Data:
    case Body:
        return SendFailed;
    default:
        return ConnectFailed;
    }
}

void SmtpClient::onReadyRead()
{
    for (;;)
    {
        if (step == Idle || step == Connecting || step == Handshake || step == Done)
            return;
        const QByteArray chunk = objSocket.read(MaxReplyLineBytes);
        if (chunk.isEmpty())
            return;
        objReader.append(chunk);
        // One chunk may hold several replies, or only part of one, so the reader is emptied before
        // more is read.
        for (;;)
        {
            const SmtpReplyReader::Status status = objReader.next();
            if (status == SmtpReplyReader::Status::NeedMore)
                break;
            if (status == SmtpReplyReader::Status::Fault)
            {
                const SmtpReplyReader::FaultKind kind = objReader.faultKind();
                fail(outcomeOfStep(), objReader.fault(),
                     kind == SmtpReplyReader::FaultKind::LongLine    ? Reason::LongLine
                     : kind == SmtpReplyReader::FaultKind::ManyLines ? Reason::ManyLines
                                                                     : Reason::None);
                return;
            }
            qstrlistReply = objReader.lines();
            // This can emit finished() and closed(), and the loop goes on using the object
            // afterwards. Slots must therefore release the client with deleteLater(), not delete.
            onReply(objReader.code());
            if (step == Done || step == Handshake)
                return;
        }
    }
}

void SmtpClient::onReply(int code)
{
    auto refused = [this, code]()
    {
        // Set before fail(), whose listeners read it. Code 550 with the lines "No such" and "user"
        // gives "550 No such user"; trimming removes the space left by an empty text.
        qstrRefusal = QStringLiteral("%1 %2").arg(code).arg(qstrlistReply.join(QLatin1Char(' '))).trimmed();
        fail(outcomeOfStep(), QStringLiteral("answer ") + qstrRefusal);
    };
    switch (step)
    {
    case Greeting:
        if (code != 220)
            return refused();
        return command(Ehlo, "EHLO " + qstrName.toUtf8());
    case Ehlo:
    case EhloEncrypted:
        if (code != 250)
            return refused();
        // The first line is the greeting; the others name the extensions. What the server
        // offered in the clear counts no more once the connection is encrypted.
        qstrlistExtensions = qstrlistReply.mid(1);
        return afterEhlo();
    case StartTls:
        if (code != 220)
            return refused();
        step = Handshake;
        // Nothing the server sent in the clear may pass for an answer inside the encryption.
        objReader.clear();
        objSocket.readAll();
        restartTimer();
        // The socket may have been connected by address, and would then check the certificate
        // against that address instead of the host name.
        objSocket.setPeerVerifyName(qstrHost);
        objSocket.startClientEncryption();
        return;
    case AuthPlainStep:
    case AuthPassword:
        if (code != 235)
            return refused();
        return startMail();
    case AuthLoginStep:
        if (code != 334)
            return refused();
        return command(AuthUser, qstrUser.toUtf8().toBase64());
    case AuthUser:
        if (code != 334)
            return refused();
        return command(AuthPassword, qstrPassword.toUtf8().toBase64());
    case MailFrom:
        if (code != 250)
            return refused();
        intRecipient = 0;
        return nextRecipient();
    case RcptTo:
        // 251 means the server will forward the mail, which counts as accepted. One refused
        // recipient ends the session before DATA, so nobody gets the message.
        if (code != 250 && code != 251)
            return refused();
        ++intRecipient;
        return nextRecipient();
    case Data:
        if (code != 354)
            return refused();
        step = Body;
        qstrlistReply.clear();
        restartTimer();
        // Written directly, since the body carries its own ending and command() would add another
        // line break.
        objSocket.write(qbaBody);
        return;
    case Body:
        if (code != 250)
            return refused();
        qCInfo(lcMail) << "SMTP message sent through" << qstrHost;
        emit finished(Sent);
        // Slots of finished() have just run and may have changed the step, so it is checked before
        // QUIT is written.
        if (step == Body)
            command(Quit, "QUIT");
        return;
    case Quit:
        end();
        return;
    default:
        return;
    }
}

void SmtpClient::afterEhlo()
{
    // The isEncrypted() test stops a second STARTTLS when this runs again after the handshake.
    if (type == TcpConnection && !objSocket.isEncrypted() &&
        qstrlistExtensions.contains(QStringLiteral("STARTTLS"), Qt::CaseInsensitive))
        return command(StartTls, "STARTTLS");
    startLogin();
}

void SmtpClient::startLogin()
{
    // Without a user there is no password to protect, so the mail may go on over an unencrypted
    // connection.
    if (qstrUser.isEmpty())
        return startMail();
    if (!objSocket.isEncrypted())
    {
        fail(NotEncrypted, QStringLiteral("no encryption offered: the password is not sent"));
        return;
    }
    QStringList offered;
    for (const QString& extension : qAsConst(qstrlistExtensions))
        if (extension.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
            offered << extension.mid(5).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    AuthMethod method = authMethod;
    // LOGIN gives way to PLAIN only when PLAIN alone is offered. If neither is, LOGIN is tried
    // anyway and the server's refusal becomes LoginFailed.
    if (method == AuthLogin && !offered.contains(QLatin1String("LOGIN")) &&
        offered.contains(QLatin1String("PLAIN")))
        method = AuthPlain;
    if (method == AuthPlain)
    {
        // PLAIN wants a zero byte before the user and another before the password. They are built
        // by length, because a "\0" literal would append nothing.
        const QByteArray credentials =
            QByteArray(1, '\0') + qstrUser.toUtf8() + QByteArray(1, '\0') + qstrPassword.toUtf8();
        return command(AuthPlainStep, "AUTH PLAIN " + credentials.toBase64());
    }
    command(AuthLoginStep, "AUTH LOGIN");
}

void SmtpClient::startMail()
{
    command(MailFrom, "MAIL FROM:<" + qbaSender + ">");
}

void SmtpClient::nextRecipient()
{
    // With two recipients, indexes 0 and 1 each send RCPT; at 2 the test fails and DATA follows.
    if (intRecipient < qlistRecipients.size())
        return command(RcptTo, "RCPT TO:<" + qlistRecipients.at(intRecipient) + ">");
    command(Data, "DATA");
}

void SmtpClient::fail(Outcome outcome, const QString& why, Reason what)
{
    qstrError = why;
    enumReason = what;
    qCWarning(lcMail) << "SMTP" << qstrHost << quint16Port << why;
    // Done is set before abort() so that the socket's own signals do not fail the session again.
    // The error text and reason are stored before finished(), whose listeners read them.
    step = Done;
    qtimerStep.stop();
    objReader.clear();
    objSocket.abort();
    emit finished(outcome);
    emit closed();
}

// Reached only from Quit, after finished(Sent) has been emitted, so only closed() remains to be
// told.
void SmtpClient::end()
{
    step = Done;
    qtimerStep.stop();
    objSocket.abort();
    emit closed();
}
