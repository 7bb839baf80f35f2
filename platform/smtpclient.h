#ifndef SMTPCLIENT_H
#define SMTPCLIENT_H

// Our SMTP client: plain TCP (taking STARTTLS whenever the server offers it) or TLS from the
// first byte, EHLO, AUTH LOGIN (PLAIN when only that is offered), MAIL, RCPT, DATA and QUIT.
// Each step blocks the calling thread until the server has answered or the step's time-out
// has passed, and answers true or false. The certificate is checked against the host as given;
// TLS errors are never passed over.

#include "mimemessage.h"

#include <QDeadlineTimer>
#include <QSslSocket>
#include <QString>
#include <QStringList>

class SmtpClient
{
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

    // Every step's time-out; the program keeps the default, tests shorten it.
    static constexpr int DefaultResponseTimeout = 30000;
    static void setDefaultResponseTimeout(int ms);

    SmtpClient(const QString& host, quint16 port, ConnectionType type = TcpConnection);
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    void setName(const QString& name) { qstrName = name; }
    void setResponseTimeout(int ms) { intTimeout = ms; }

    // True when the connection is up (and encrypted, when asked or offered) and the server has
    // greeted and named its extensions.
    bool connectToHost();
    // True when the server took the credentials; an empty user logs in to nothing and passes.
    bool login(const QString& user, const QString& password, AuthMethod method = AuthLogin);
    // True when the server took the message for every recipient.
    bool sendMail(const MimeMessage& message);
    // Ends the session politely; what the server says to it does not matter.
    void quit();

    // Why the last step failed, for the log.
    QString lastError() const { return qstrError; }

private:
    bool fail(const QString& why);
    bool sendCommand(const QByteArray& command, int expected, int alternative = 0);
    bool writeAll(const QByteArray& bytes);
    // The code of the server's next (possibly multi-line) reply, or -1.
    int readReply();
    bool ehlo();

    QString qstrHost;
    quint16 quint16Port;
    ConnectionType type;
    QString qstrName = QStringLiteral("localhost");
    int intTimeout;
    QSslSocket objSocket;
    QDeadlineTimer deadline;
    QStringList qstrlistReply;
    QStringList qstrlistExtensions;
    QString qstrError;
};

#endif // SMTPCLIENT_H
