#ifndef HTTPSSERVER_H
#define HTTPSSERVER_H

// A local HTTPS (or plain HTTP) server for download tests: python3's http.server on 127.0.0.1
// behind a certificate made by openssl at start for 127.0.0.1. Routes may change while it runs;
// every request is recorded. The server ends with this object (or with the test process).

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>

class HttpsTestServer
{
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        QByteArray location; // the Location header; status 302 unless another is set
        qint64 cutAfter =
            -1; // the full Content-Length is announced, the connection ends after this many bytes
        bool noLength = false; // no Content-Length: the body ends when the connection closes
        int chunkSize = 0;     // with chunkDelayMs, a slow body written in pieces of this size
        int chunkDelayMs = 0;
        QByteArray basicAuth; // "user:password"; other credentials get 401 with WWW-Authenticate: Basic
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray authorization;
    };

    explicit HttpsTestServer(bool tls = true);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // False, with a warning saying why, when python3 or openssl is missing or the server did not come up.
    bool start();
    void setRoute(const QByteArray& path, const Route& route);
    // A route answering with a redirect to the target.
    void setRedirect(const QByteArray& path, const QUrl& target, int status = 302);
    QUrl url(const QByteArray& path) const;
    quint16 port() const { return m_port; }
    QSslCertificate certificate() const { return m_certificate; }
    // Adds this server's certificate to the CAs of the process's default SSL configuration.
    void trustInThisProcess() const;
    QList<Request> requests() const;

private:
    void writeRoutes();

    bool m_tls;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QSslCertificate m_certificate;
    QList<QPair<QByteArray, Route>> m_routes;
};

#endif // HTTPSSERVER_H
