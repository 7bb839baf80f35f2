#ifndef SMTPSERVER_H
#define SMTPSERVER_H

// A local SMTP server for the mail tests: python3's aiosmtpd on 127.0.0.1 at a free port, plain,
// plain with STARTTLS, or TLS from the start behind a certificate made by openssl for 127.0.0.1
// (or for another name). It can ask for a test account, refuse recipients or messages, fall
// silent at a command, or instead greet without end (one endless line, or endless lines).
// Each delivery (raw bytes and envelope) and every command it received can be read back. The
// server ends with this object.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

class SmtpTestServer
{
public:
    enum class Security
    {
        Plain,
        StartTls,
        Tls
    };

    enum class Flood
    {
        None,
        // "220xxxx…" without a line end.
        NoNewline,
        // "220-…" lines without a last one.
        ContinuationLines
    };

    struct Options
    {
        Security security = Security::Plain;
        // An account the server asks for; empty: no AUTH offered.
        QString user;
        QString password;
        bool plainAuthOnly = false;
        bool refuseRcpt = false;
        bool refuseData = false;
        // The command at which the server stops answering ("MAIL", "DATA", …).
        QString silentAt;
        // The name the certificate is made for: an address or a host name.
        QString certificateName = QStringLiteral("127.0.0.1");
        Flood flood = Flood::None;
        // The greeting is "554 5.3.2 mail.test Service unavailable", and the connection ends.
        bool unavailable = false;
    };

    struct Delivery
    {
        QByteArray raw;
        QString from;
        QStringList to;
    };

    SmtpTestServer();
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // False, with a warning saying why, when python3, aiosmtpd or openssl is missing or the
    // server did not come up.
    bool start();
    quint16 port() const { return quint16Port; }
    QSslCertificate certificate() const { return qlistCertificate.value(0); }
    // Adds this server's certificate to the CAs of the process's default TLS configuration.
    void trustInThisProcess() const;

    QList<Delivery> deliveries() const;
    // Every command as received ("EHLO localhost", "MAIL FROM:<…>", …).
    QStringList commands() const;

    // A port on 127.0.0.1 that accepts connections and never says a word.
    static QTcpServer* silentListener();

private:
    Options objOptions;
    QTemporaryDir objDir;
    QProcess objProcess;
    quint16 quint16Port = 0;
    // A list, so that a plain server leaves the TLS library unloaded (an empty certificate
    // would load it).
    QList<QSslCertificate> qlistCertificate;
};

#endif // SMTPSERVER_H
