/*
 * Runs a python3 child process as the web server and talks to it through files in a temporary
 * folder: routes.json takes the routes to it and requests.log brings back what it was asked.
 * start() writes the routes, makes a certificate with openssl when TLS is on, launches the script
 * and reads the port from its first line of output. The URLs and the certificate are therefore
 * usable only once start() has returned true. Routes may be set before or after that, because each
 * change rewrites the whole routes file.
 */
#include "httpsserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtTest>

namespace
{

// Debian's own interpreter first: a python3 earlier on PATH may lack the system's modules.
QString findProgram(const QString& name)
{
    const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(name) : system;
}

QString serverScript()
{
    return QStringLiteral(KD_TEST_SUPPORT_DIR "/httpsserver.py");
}

} // namespace

HttpsTestServer::HttpsTestServer(bool tls) : m_tls(tls) {}

// The child has to be gone before m_dir removes the folder it works in. Closing its standard input
// asks it to end; if it still runs after 5 seconds it is killed, and the second wait collects it.
HttpsTestServer::~HttpsTestServer()
{
    if (m_process.state() != QProcess::NotRunning)
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
        {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool HttpsTestServer::start()
{
    if (!m_dir.isValid())
    {
        qWarning("HttpsTestServer: no temporary folder");
        return false;
    }
    const QString python = findProgram(QStringLiteral("python3"));
    if (python.isEmpty())
    {
        qWarning("HttpsTestServer: python3 is not installed");
        return false;
    }
    // Written even when no route is set yet, so that routes.json exists before the child starts.
    writeRoutes();
    QStringList arguments{serverScript(), m_dir.path()};
    if (m_tls)
    {
        const QString openssl = findProgram(QStringLiteral("openssl"));
        if (openssl.isEmpty())
        {
            qWarning("HttpsTestServer: openssl is not installed");
            return false;
        }
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess req;
        // Error output is merged into standard output so that the warning below can show openssl's
        // own message through readAll().
        req.setProcessChannelMode(QProcess::MergedChannels);
        req.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                            QStringLiteral("-out"), cert});
        // The wait also fails when openssl could not be started or takes longer than 30 seconds,
        // so these cases end here too.
        if (!req.waitForFinished(30000) || req.exitStatus() != QProcess::NormalExit || req.exitCode() != 0)
        {
            qWarning("HttpsTestServer: openssl failed: %s", req.readAll().constData());
            return false;
        }
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
        if (certs.isEmpty())
        {
            qWarning("HttpsTestServer: the certificate made cannot be read");
            return false;
        }
        m_certificate = certs.first();
        arguments << QStringLiteral("--tls") << cert << key;
    }
    // The child's errors go straight to the test's own output; standard output stays apart, as the
    // port is parsed from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, arguments);
    if (!m_process.waitForStarted(10000))
    {
        qWarning("HttpsTestServer: python3 did not start");
        return false;
    }
    QByteArray line;
    QDeadlineTimer deadline(20000);
    // The port line may arrive in pieces, so they are joined until a newline is there. One
    // deadline of 20 seconds covers all the waits together; a child that exits early fails the
    // wait and ends the loop.
    while (!line.contains('\n') && !deadline.hasExpired())
    {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        line += m_process.readAllStandardOutput();
    }
    bool ok = false;
    // For "40123\n" the trimmed text gives 40123. Empty or non-numeric text clears ok, and start()
    // fails; a child still running then is ended by the destructor.
    m_port = quint16(line.trimmed().toUInt(&ok));
    if (!ok || m_port == 0)
    {
        qWarning("HttpsTestServer: the server did not say its port");
        return false;
    }
    return true;
}

void HttpsTestServer::setRoute(const QByteArray& path, const Route& route)
{
    // A path has one entry at most: setting it again replaces the route in place. The search is
    // linear over the list.
    for (auto& entry : m_routes)
    {
        if (entry.first == path)
        {
            entry.second = route;
            writeRoutes();
            return;
        }
    }
    m_routes.append({path, route});
    writeRoutes();
}

void HttpsTestServer::setRedirect(const QByteArray& path, const QUrl& target, int status)
{
    Route route;
    route.status = status;
    route.location = target.toEncoded();
    setRoute(path, route);
}

QUrl HttpsTestServer::url(const QByteArray& path) const
{
    return QUrl::fromEncoded((m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                             QByteArray::number(m_port) + path);
}

void HttpsTestServer::trustInThisProcess() const
{
    // Needs the certificate that start() stores. Only connections that take their configuration
    // from the default after this call are affected, and the contains() check keeps repeated calls
    // from adding the certificate twice.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = config.caCertificates();
    if (!cas.contains(m_certificate))
    {
        cas.append(m_certificate);
        config.setCaCertificates(cas);
        QSslConfiguration::setDefaultConfiguration(config);
    }
}

QList<HttpsTestServer::Request> HttpsTestServer::requests() const
{
    QList<Request> result;
    QFile log(m_dir.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return result;
    // The log is read afresh on each call. The empty piece after the last newline, and a line only
    // half written so far, do not parse to an object and are skipped.
    for (const QByteArray& line : log.readAll().split('\n'))
    {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        result.append({o.value(QLatin1String("method")).toString().toUtf8(),
                       o.value(QLatin1String("path")).toString().toUtf8(),
                       o.value(QLatin1String("authorization")).toString().toUtf8()});
    }
    return result;
}

void HttpsTestServer::writeRoutes()
{
    QJsonObject all;
    for (const auto& entry : m_routes)
    {
        const Route& r = entry.second;
        QJsonObject o;
        o.insert(QLatin1String("status"), r.status);
        // Base64, because a JSON string cannot hold arbitrary bytes; the reader of the file has to
        // decode it.
        o.insert(QLatin1String("body"), QString::fromLatin1(r.body.toBase64()));
        o.insert(QLatin1String("contentType"), QString::fromLatin1(r.contentType));
        o.insert(QLatin1String("location"), QString::fromLatin1(r.location));
        o.insert(QLatin1String("cutAfter"), double(r.cutAfter));
        o.insert(QLatin1String("noLength"), r.noLength);
        o.insert(QLatin1String("chunkSize"), r.chunkSize);
        o.insert(QLatin1String("chunkDelayMs"), r.chunkDelayMs);
        o.insert(QLatin1String("basicAuth"), QString::fromUtf8(r.basicAuth));
        all.insert(QString::fromLatin1(entry.first), o);
    }
    // Whole or not at all: the server reads the file before every request.
    QSaveFile file(m_dir.filePath(QStringLiteral("routes.json")));
    // On failure the previous routes.json stays in place and the test only gets a warning.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        qWarning("HttpsTestServer: routes cannot be written");
}
