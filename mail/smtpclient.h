#ifndef SMTPCLIENT_H
#define SMTPCLIENT_H

// Our SMTP client: plain TCP (taking STARTTLS whenever the server offers it) or TLS from the
// first byte, EHLO, AUTH LOGIN (PLAIN when only that is offered), MAIL, RCPT, DATA and QUIT.
// It runs on its thread's event loop and never waits there: each step is a command written and
// a reply read as it arrives, bounded by the step's time-out. The certificate is checked against
// the host as given (the name the person typed, whatever address it was reached at); TLS errors
// are never passed over. Credentials never go over a connection that is not encrypted.

#include "mimemessage.h"
#include "smtpreplyreader.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

class SmtpClient : public QObject
{
    Q_OBJECT
public:
    enum ConnectionType
    {
        TcpConnection,
        SslConnection
    };
    enum AuthMethod
    {
        AuthLogin,
        AuthPlain
    };
    // Which step the session ended at.
    enum Outcome
    {
        Sent,
        ConnectFailed,
        CertificateRefused,
        NotEncrypted,
        LoginFailed,
        SendFailed
    };
    Q_ENUM(Outcome)
    // What the client itself saw go wrong, where it knows more than the step's outcome.
    enum class Reason
    {
        None,
        NoAnswer,
        LongLine,
        ManyLines
    };

    // Every step's time-out; the program keeps the default, tests shorten it.
    static constexpr int DefaultResponseTimeout = 30000;
    static void setDefaultResponseTimeout(int ms);
    // A server's reply is at most this many lines of at most this many bytes each; a server
    // that goes beyond either (no line end, endless continuation lines) ends the session.
    static constexpr int MaxReplyLineBytes = SmtpReplyReader::MaxLineBytes;
    static constexpr int MaxReplyLines = SmtpReplyReader::MaxLines;

    SmtpClient(const QString& host, quint16 port, ConnectionType type = TcpConnection,
               QObject* parent = nullptr);
    ~SmtpClient() override;

    void setName(const QString& name) { qstrName = name; }
    void setResponseTimeout(int ms) { intTimeout = ms; }
    // Where the host was found; tried in this order. Empty: the socket looks the host up itself.
    void setAddresses(const QList<QHostAddress>& addresses) { qlistAddresses = addresses; }

    // The whole session: connect, log in when a user is given, send, and QUIT after a
    // successful send. Ends with finished() once; the connection is closed before a failure is
    // told. An empty user logs in to nothing. A message whose headers are unsafe ends at once.
    void send(const QString& user, const QString& password, AuthMethod method, const MimeMessage& message);

    // Why the session failed, for the log and the detail of the message.
    QString lastError() const { return qstrError; }
    // Why the client gave up, when it was its own limit; None for a refusal or a socket error.
    Reason reason() const { return enumReason; }
    int responseTimeout() const { return intTimeout; }
    // The server's reply that refused the step, "<code> <text>", its lines joined; empty when
    // no reply refused.
    QString refusal() const { return qstrRefusal; }
    // The socket's error, when the connection itself failed; UnknownSocketError otherwise.
    QAbstractSocket::SocketError socketError() const { return enumSocketError; }
    // The certificate's faults when the outcome is CertificateRefused.
    QList<QSslError> sslErrors() const { return qlistSslErrors; }

signals:
    void finished(SmtpClient::Outcome outcome);
    // The connection is over: after a failure at once, after a success once QUIT is answered
    // (or its time-out has passed).
    void closed();

private:
    enum Step
    {
        Idle,
        Connecting,
        Greeting,
        Ehlo,
        StartTls,
        Handshake,
        EhloEncrypted,
        AuthPlainStep,
        AuthLoginStep,
        AuthUser,
        AuthPassword,
        MailFrom,
        RcptTo,
        Data,
        Body,
        Quit,
        Done
    };

    void connectNext();
    void command(Step step, const QByteArray& line);
    void restartTimer();
    void onConnected();
    void onEncrypted();
    void onReadyRead();
    void onSocketError();
    void onTimeout();
    void onReply(int code);
    void afterEhlo();
    void startLogin();
    void startMail();
    void nextRecipient();
    void fail(Outcome outcome, const QString& why, Reason what = Reason::None);
    void end();
    Outcome outcomeOfStep() const;

    QString qstrHost;
    quint16 quint16Port;
    ConnectionType type;
    QString qstrName = QStringLiteral("localhost");
    int intTimeout;
    QList<QHostAddress> qlistAddresses;
    int intAddress = 0;

    QString qstrUser;
    QString qstrPassword;
    AuthMethod authMethod = AuthLogin;
    QByteArray qbaSender;
    QList<QByteArray> qlistRecipients;
    int intRecipient = 0;
    QByteArray qbaBody;

    QSslSocket objSocket;
    QTimer qtimerStep;
    Step step = Idle;
    // What has come of the replies not yet taken, and the lines of the last reply taken.
    SmtpReplyReader objReader;
    QStringList qstrlistReply;
    QStringList qstrlistExtensions;
    QString qstrError;
    QString qstrRefusal;
    QAbstractSocket::SocketError enumSocketError = QAbstractSocket::UnknownSocketError;
    Reason enumReason = Reason::None;
    QList<QSslError> qlistSslErrors;
};

#endif // SMTPCLIENT_H
