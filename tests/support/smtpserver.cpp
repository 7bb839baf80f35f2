/*
 * Runs an SMTP server as a python3 child process and reads back what it received from files in a
 * temporary folder. start() turns the options into command-line arguments, has openssl make a
 * certificate when TLS is wanted, and then waits for the child to print its port. The certificate
 * exists only after that, so trustInThisProcess() belongs after a successful start(). deliveries()
 * and commands() read the folder anew at each call, so they show what the child has written by
 * then.
 */
#include "smtpserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QStandardPaths>

namespace
{
// Debian's own interpreter first: a python3 earlier on PATH may lack the system's modules.
QString findProgram(const QString& name)
{
    const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(name) : system;
}

// A file that is missing or cannot be opened reads as empty, so callers see no difference from an
// empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

SmtpTestServer::SmtpTestServer() = default;

SmtpTestServer::SmtpTestServer(const Options& options) : objOptions(options) {}

SmtpTestServer::~SmtpTestServer()
{
    // Nothing to stop when start() failed early or the child has already ended.
    if (objProcess.state() == QProcess::NotRunning)
        return;
    // The end of its standard input comes first, with 5 s for the child to end by itself, before
    // it is killed. This happens in the destructor's body, so the child is gone before the
    // members, and with them its folder, are destroyed.
    objProcess.closeWriteChannel();
    if (!objProcess.waitForFinished(5000))
    {
        objProcess.kill();
        objProcess.waitForFinished(5000);
    }
}

bool SmtpTestServer::start()
{
    if (!objDir.isValid())
    {
        qWarning("SmtpTestServer: no temporary folder");
        return false;
    }
    const QString python = findProgram(QStringLiteral("python3"));
    if (python.isEmpty())
    {
        qWarning("SmtpTestServer: python3 is not installed");
        return false;
    }
    QStringList arguments{QStringLiteral(KD_TEST_SUPPORT_DIR "/smtpserver.py"), objDir.path()};
    if (objOptions.security != Security::Plain)
    {
        const QString openssl = findProgram(QStringLiteral("openssl"));
        if (openssl.isEmpty())
        {
            qWarning("SmtpTestServer: openssl is not installed");
            return false;
        }
        const QString cert = objDir.filePath(QStringLiteral("cert.pem"));
        const QString key = objDir.filePath(QStringLiteral("key.pem"));
        QProcess req;
        // openssl explains its failures on standard error; merged, they reach the warning below
        // through readAll().
        req.setProcessChannelMode(QProcess::MergedChannels);
        const QString name = objOptions.certificateName;
        const QString altName =
            (QHostAddress(name).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + name;
        // The key is left unencrypted (-nodes), so nothing has to ask for a passphrase.
        req.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-days", "2", "-subj", "/CN=" + name, "-addext",
                            "subjectAltName=" + altName, "-keyout", key, "-out", cert});
        if (!req.waitForFinished(30000) || req.exitStatus() != QProcess::NormalExit || req.exitCode() != 0)
        {
            qWarning("SmtpTestServer: openssl failed: %s", req.readAll().constData());
            return false;
        }
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
        if (certs.isEmpty())
        {
            qWarning("SmtpTestServer: the certificate made cannot be read");
            return false;
        }
        // Only now does certificate() return something; for a plain server the list stays empty.
        qlistCertificate = certs.mid(0, 1);
        arguments << "--security" << (objOptions.security == Security::Tls ? "tls" : "starttls") << "--cert"
                  << cert << "--key" << key;
    }
    if (!objOptions.user.isEmpty())
        arguments << "--user" << objOptions.user << "--password" << objOptions.password;
    if (objOptions.plainAuthOnly)
        arguments << "--plain-auth-only";
    if (objOptions.refuseRcpt)
        arguments << "--refuse-rcpt";
    if (objOptions.refuseData)
        arguments << "--refuse-data";
    if (objOptions.unavailable)
        arguments << "--unavailable";
    if (!objOptions.silentAt.isEmpty())
        arguments << "--silent-at" << objOptions.silentAt;
    if (objOptions.flood != Flood::None)
        arguments << "--flood" << (objOptions.flood == Flood::NoNewline ? "no-newline" : "continuation");

    // Errors of the child go straight to the test's own output, so standard output carries only
    // what is parsed for the port.
    objProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    objProcess.start(python, arguments);
    if (!objProcess.waitForStarted(10000))
    {
        qWarning("SmtpTestServer: python3 did not start");
        return false;
    }
    QByteArray line;
    QDeadlineTimer deadline(20000);
    // The port line may arrive in pieces, so output is gathered until a line end, for at most 20 s
    // in all.
    while (!line.contains('\n') && !deadline.hasExpired())
    {
        // The time may run out between the loop's check and this call, hence at least 1 ms. False
        // means a timeout or an ended child; the parse below then decides.
        if (!objProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        line += objProcess.readAllStandardOutput();
    }
    bool ok = false;
    // "40123\n" gives 40123; empty or other text leaves ok false.
    quint16Port = quint16(line.trimmed().toUInt(&ok));
    if (!ok || quint16Port == 0)
    {
        qWarning("SmtpTestServer: the server did not say its port (is python3-aiosmtpd installed?)");
        return false;
    }
    return true;
}

void SmtpTestServer::trustInThisProcess() const
{
    // defaultConfiguration() returns a copy, so the longer CA list takes effect only once it is
    // set back.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = configuration.caCertificates();
    cas << qlistCertificate;
    configuration.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QList<SmtpTestServer::Delivery> SmtpTestServer::deliveries() const
{
    QList<Delivery> out;
    // Deliveries are numbered from 1 and the first gap ends the list: with delivery-1.eml and
    // delivery-2.eml present, n = 3 returns two.
    for (int n = 1;; ++n)
    {
        const QString base = objDir.filePath(QStringLiteral("delivery-%1").arg(n));
        if (!QFile::exists(base + ".eml"))
            return out;
        Delivery delivery;
        delivery.raw = readFile(base + ".eml");
        // An envelope that cannot be read or parsed leaves from and to empty, while the raw
        // message is still returned.
        const QJsonObject envelope = QJsonDocument::fromJson(readFile(base + ".json")).object();
        delivery.from = envelope.value("from").toString();
        for (const QJsonValue& to : envelope.value("to").toArray())
            delivery.to << to.toString();
        out << delivery;
    }
}

QStringList SmtpTestServer::commands() const
{
    return QString::fromUtf8(readFile(objDir.filePath(QStringLiteral("commands.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The caller owns the returned server and asks it for its port, which the system picks; null when
// listening failed.
QTcpServer* SmtpTestServer::silentListener()
{
    auto* server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost, 0))
    {
        delete server;
        return nullptr;
    }
    // Connections wait in the backlog, accepted by the system and never answered.
    server->pauseAccepting();
    return server;
}
