// The account page's first test in a process that has made no TLS socket yet: the window's
// thread does not load the TLS library and the certificates, and the test still goes through.
// A process of its own, so that nothing before it has loaded them.
#include "formemail.h"
#include "smtpserver.h"
#include "windowthreadwatch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
// Static initializers run on the thread that later runs the window.
const pthread_t WindowThread = pthread_self();
std::atomic<int> tlsOpens{0};
std::atomic<int> tlsOpensOnWindowThread{0};
} // namespace

// Qt opens the TLS library itself when it is first needed: which thread does it is seen here,
// on the way to the system's own dlopen.
extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strstr(file, "libssl"))
    {
        ++tlsOpens;
        if (pthread_equal(pthread_self(), WindowThread))
            ++tlsOpensOnWindowThread;
    }
    return next(file, mode);
}

class TestEmailFirstTest : public QObject
{
    Q_OBJECT
private slots:
    void firstTestKeepsTheWindowLive();
};

void TestEmailFirstTest::firstTestKeepsTheWindowLive()
{
    // Plain and without an account: no password goes over an unencrypted line, and the TLS
    // library is loaded all the same by the first mail socket.
    SmtpTestServer smtp;
    QVERIFY(smtp.start());

    FormEmail page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(int(tlsOpens), 0);
    page.findChild<QLineEdit*>("lineEditSMTP")->setText(QStringLiteral("127.0.0.1"));
    page.findChild<QSpinBox*>("spinBoxPort")->setValue(smtp.port());
    page.findChild<QCheckBox*>("checkBoxSSL")->setChecked(false);
    page.findChild<QLineEdit*>("lineEditEmail")->setText(QStringLiteral("Касса <kassa@example.test>"));
    page.findChild<QLineEdit*>("lineEditSubject")->setText(QStringLiteral("Проверка"));
    QStringList told;
    connect(&page, &FormEmail::signalOSD, this, [&told](QString& text) { told << text; });

    WindowThreadWatch watch(WindowThreadWatch::Computing);
    watch.call([&page] { page.findChild<QPushButton*>("pushButtonTest")->click(); });
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 20000);
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    // The library was loaded for the mail socket, and not by the window's thread.
    QVERIFY(tlsOpens > 0);
    QCOMPARE(int(tlsOpensOnWindowThread), 0);

    QCOMPARE(told, QStringList{QStringLiteral("Почтовое сообщение успешно отправлено")});
    QTRY_COMPARE(smtp.deliveries().size(), 1);
    QCOMPARE(smtp.deliveries().first().to, QStringList{QStringLiteral("kassa@example.test")});
}

QTEST_MAIN(TestEmailFirstTest)
#include "tst_emailfirsttest.moc"
