// The download rig is what the downloader and update tests stand on: a route it serves wrongly
// would pass or fail them for the wrong reason.

#include "httpsserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

// Lets a QVariant hold a Route, which addColumn() and QFETCH need to pass it from the data rows to
// the test.
Q_DECLARE_METATYPE(HttpsTestServer::Route)

class TestHttpsServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The certificate is there to trust only once the server has started, and the HTTPS
        // fetches from m_server depend on that trust.
        QVERIFY(m_server.start());
        m_server.trustInThisProcess();
    }

    // An empty userInfo sends no credentials. The body column is what the client must end up with,
    // even where the fetch fails.
    void routes_data()
    {
        QTest::addColumn<HttpsTestServer::Route>("route");
        QTest::addColumn<QByteArray>("userInfo");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        // 5003 bytes with a distinct tail, so a lost end shows. The length is no multiple of the
        // 1000-byte chunk below: five full pieces leave 3 bytes.
        const QByteArray body = QByteArray(5000, 'x') + "end";
        HttpsTestServer::Route plain;
        plain.body = body;
        QTest::newRow("whole body") << plain << QByteArray() << false << body << 200;
        HttpsTestServer::Route slow = plain;
        slow.chunkSize = 1000;
        slow.chunkDelayMs = 20;
        QTest::newRow("slow body in pieces") << slow << QByteArray() << false << body << 200;
        HttpsTestServer::Route noLength = plain;
        noLength.noLength = true;
        QTest::newRow("body ends at the close") << noLength << QByteArray() << false << body << 200;
        // The status line has already said 200 when the body breaks off, so the row expects an
        // error together with status 200 and the first 100 bytes.
        HttpsTestServer::Route cut = plain;
        cut.cutAfter = 100;
        QTest::newRow("cut body") << cut << QByteArray() << true << body.left(100) << 200;
        HttpsTestServer::Route missing;
        missing.status = 404;
        QTest::newRow("status of the route") << missing << QByteArray() << true << QByteArray() << 404;
        HttpsTestServer::Route auth = plain;
        auth.basicAuth = "anonymous:secret";
        QTest::newRow("credentials accepted")
            << auth << QByteArray("anonymous:secret") << false << body << 200;
        // The same route as the row before; only the password sent differs.
        QTest::newRow("credentials refused")
            << auth << QByteArray("anonymous:wrong") << true << QByteArray() << 401;
    }

    void routes()
    {
        QFETCH(HttpsTestServer::Route, route);
        QFETCH(QByteArray, userInfo);
        QFETCH(bool, failed);
        QFETCH(QByteArray, body);
        QFETCH(int, status);

        // Each row gets a path of its own from its name, so no route set for an earlier row can
        // answer: "whole body" becomes "/whole%20body".
        const QByteArray path = "/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        m_server.setRoute(path, route);
        QUrl url = m_server.url(path);
        if (!userInfo.isEmpty())
            url.setUserInfo(QString::fromLatin1(userInfo));
        const Fetched f = fetch(url);
        QCOMPARE(f.error != QNetworkReply::NoError, failed);
        QCOMPARE(f.status, status);
        QCOMPARE(f.body, body);
        // The log also holds the requests of earlier rows, and a client may ask once more after a
        // 401, so only the last entry is compared.
        const auto seen = m_server.requests();
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().path, path);
        if (!userInfo.isEmpty() && status == 200)
            QCOMPARE(seen.last().authorization, "Basic " + userInfo.toBase64());
    }

    void redirectsAndUnknownPaths()
    {
        HttpsTestServer::Route target;
        target.body = "arrived";
        m_server.setRoute("/target", target);
        m_server.setRedirect("/hop", m_server.url("/target"));
        const Fetched hop = fetch(m_server.url("/hop"));
        QCOMPARE(hop.error, QNetworkReply::NoError);
        QCOMPARE(hop.body, QByteArray("arrived"));
        // The last request being for the target shows that the client followed the redirect.
        QCOMPARE(m_server.requests().last().path, QByteArray("/target"));

        QCOMPARE(fetch(m_server.url("/nowhere")).status, 404);
    }

    void untrustedCertificateAndPlainHttp()
    {
        HttpsTestServer stranger;
        QVERIFY(stranger.start());
        stranger.setRoute("/x", HttpsTestServer::Route());
        // This server's certificate was never added to the CAs, so the handshake must fail. It
        // also shows that the other fetches succeed through trust and not because checking is off.
        QCOMPARE(fetch(stranger.url("/x")).error, QNetworkReply::SslHandshakeFailedError);

        HttpsTestServer plain(false);
        QVERIFY(plain.start());
        HttpsTestServer::Route r;
        r.body = "clear";
        plain.setRoute("/x", r);
        QCOMPARE(plain.url("/x").scheme(), QStringLiteral("http"));
        QCOMPARE(fetch(plain.url("/x")).body, QByteArray("clear"));
    }

private:
    struct Fetched
    {
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
    };

    // Fetches one URL and waits for its end. The manager is new for each call, so no open
    // connection or remembered credentials carry over from one fetch to the next.
    Fetched fetch(const QUrl& url)
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(url);
        // Follows redirects, except from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nam.get(request);
        // Connecting after get() misses nothing, since finished is emitted from the event loop,
        // which first runs in the wait below.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(20000))
            qWarning("no answer in 20 s");
        // Without an HTTP answer the attribute is invalid and status becomes 0, so after a timeout
        // the callers' comparisons fail. The body is read here because the reply is deleted next.
        Fetched f{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->readAll()};
        delete reply;
        return f;
    }

    // Shared by the tests, so its routes and request log grow from one to the next.
    HttpsTestServer m_server;
};

// The network code needs an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHttpsServer)
#include "tst_httpsserver.moc"
