// E-mail: the account page's test and the e-mailing of receipts against a local SMTP server,
// a receipt's message from the register simulator delivered end to end, and the account page
// reading and writing the register's parameters 70 to 76.

#include "errorboxes.h"
#define KD_SHOTS_OF_BOXES
#include "formemail.h"
#include "lmathf.h"
#include "mainstackedwidget.h"
#include "mimemessage.h"
#include "osdpretty.h"
#include "programstore.h"
#include "screenshots.h"
#include "smtpclient.h"
#include "smtpserver.h"
#include "stackregsim.h"
#include "tdialogurl.h"
#include "tdocument.h"
#include "thostresolver.h"
#include "windowthreadwatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMutex>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{
// The text handed to slotEmail() in the receipt rows. Rows of both callers are compared byte for
// byte with the same testmail.eml, so this has to stay equal to what the page's test button sends.
const char* const TestText =
    "Это сообщение отправлено приложением Кассадеск при проверке параметров учетной записи.";
// The account the test server is told to accept. The rows log in with the same two values, except
// the one that tries a wrong password.
const char* const User = "kassa";
const char* const Password = "secret";

// Finds a widget by its object name at any depth below the page. The result is null when the name
// or the type does not match, and the callers use it unchecked, so the names here must follow
// those in the form.
template <class T> T* child(QWidget* page, const char* name)
{
    return page->findChild<T*>(QLatin1String(name));
}

// One sender account as a person would enter it. The port is an int to suit the spin box and is
// narrowed to quint16 for the stack's slots.
struct Account
{
    QString host;
    int port = 0;
    bool ssl = false;
    QString user;
    QString password;
    QString sender;
    QString subject;
};

// Fills the account page's fields, or the stack's copy of the account, and sends through it.
void sendByCaller(MainStackedWidget& stack, bool page, const Account& a, const QString& recipients)
{
    // The test button takes no recipient: it sends to the addresses in the sender field. That is
    // why delivery() passes the same addresses as the sender and as the recipients.
    if (page)
    {
        QWidget* form = stack.page(MainStackedWidget::EmailPage);
        child<QLineEdit>(form, "lineEditSMTP")->setText(a.host);
        child<QSpinBox>(form, "spinBoxPort")->setValue(a.port);
        child<QCheckBox>(form, "checkBoxSSL")->setChecked(a.ssl);
        child<QLineEdit>(form, "lineEditUser")->setText(a.user);
        child<QLineEdit>(form, "lineEditPassword")->setText(a.password);
        child<QLineEdit>(form, "lineEditEmail")->setText(a.sender);
        child<QLineEdit>(form, "lineEditSubject")->setText(a.subject);
        child<QPushButton>(form, "pushButtonTest")->click();
        return;
    }
    // Copies are passed on, so the account stays as the row gave it whatever the slots do with
    // their arguments.
    QString host = a.host, user = a.user, password = a.password, sender = a.sender, subject = a.subject;
    // The first argument is the place of the session number; the account is set value by value
    // before slotEmail() sends through it.
    stack.slotIPSMTP(0, host);
    stack.slotPortSMTP(0, quint16(a.port));
    stack.slotSSLSMTP(0, a.ssl ? 1 : 0);
    stack.slotUserSMTP(0, user);
    stack.slotPasswordSMTP(0, password);
    stack.slotAddressEmail(0, sender);
    stack.slotSubjectEmail(0, subject);
    QString to = recipients;
    QString message = QString::fromUtf8(TestText);
    stack.slotEmail(to, message);
}

// Gives an empty array when the file cannot be opened, so a missing fixture shows up as a failed
// comparison with the delivered message.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(KD_SHELL_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed lookup as the resolver would report it. The error text matters: the "name not found"
// row expects it at the end of the error box.
QHostInfo notFound(const QString& error)
{
    QHostInfo info;
    info.setError(QHostInfo::HostNotFound);
    info.setErrorString(error);
    return info;
}

// The address has to be numeric, as QHostAddress parses and does not resolve.
QHostInfo foundAt(const QString& address)
{
    QHostInfo info;
    info.setAddresses({QHostAddress(address)});
    return info;
}

// Kilobytes of one line of /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // For the key "VmRSS" a line such as "VmRSS:   20480 kB" loses its first 6 characters, is
    // trimmed to "20480 kB" and gives 20480. The colon is part of the match, so a longer key with
    // the same beginning is not taken. The file is read whole because files under /proc report a
    // size of zero.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toLongLong();
    // The value is -1 both when the file cannot be opened and when the key is not in it.
    return -1;
}

// Starts a new peak of resident memory at what is resident now.
bool resetMemoryPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes the kernel set VmHWM back to the present VmRSS. False means that the reset
    // was not accepted, and the caller then fails the row, as an older peak would spoil the
    // measurement.
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// What the lookups asked, from the pool threads the stand-in resolver runs on.
struct AskedNames
{
    // Guards names: the lookups add from pool threads while the test thread asks. Go through the
    // methods, which take the lock, and not to the list directly.
    QMutex mutex;
    QStringList names;
    void add(const QString& name)
    {
        QMutexLocker lock(&mutex);
        names << name;
    }
    bool contains(const QString& name)
    {
        QMutexLocker lock(&mutex);
        return names.contains(name);
    }
    int count()
    {
        QMutexLocker lock(&mutex);
        return names.size();
    }
};

// Types into the host-name dialog once it is up, and accepts it.
void answerHostDialog(const QString& name)
{
    // Has to be called before the dialog is opened: a modal dialog holds its caller in an event
    // loop of its own, and this timer fires inside that loop. It tries again every 10 ms until the
    // dialog is there.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, name]()
                     {
                         // The cast gives null when no modal window is up and also when it is
                         // another kind of window; in both cases the next tick looks again.
                         auto* dialog = qobject_cast<TDialogURL*>(QApplication::activeModalWidget());
                         if (!dialog)
                             return;
                         dialog->lineEdit()->setText(name);
                         dialog->accept();
                         // The timer's own handler is running, so the timer cannot be deleted on
                         // the spot; deleteLater() leaves that to the event loop.
                         timer->deleteLater();
                     });
    timer->start(10);
}

// The write command expected for a text parameter. Texts travel to the register in IBM866, one
// byte per character, so the expected bytes are encoded the same way.
QByteArray text(quint16 number, const QString& value)
{
    return StackRegsim::write(number, toIbm866(value));
}

// What the account's port leads to: the SMTP test server, a port that was just closed, or a
// listener that accepts connections and says nothing.
enum class Target
{
    Server,
    NothingListening,
    SilentListener
};
} // namespace

// Lets QTest keep these types in data columns and lets QFETCH read them back.
Q_DECLARE_METATYPE(SmtpTestServer::Options)
Q_DECLARE_METATYPE(Target)

class TestEmail : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these by name: initTestCase() runs once, init() and cleanup() run around each
    // test function, and for a function with data around each of its rows.
    void initTestCase();
    void init();
    void cleanup();

    // A slot with the _data suffix fills the table for the slot of the same name without it.
    void delivery_data();
    void delivery();
    void receiptFromTheRegister();

    void pageReadsAndWrites();
    void pageServerField_data();
    void pageServerField();
    void pageHostEntry_data();
    void pageHostEntry();
    void passwordNotLogged();

private:
    // Holds the program store for the whole run; the folder is removed when the test object is
    // destroyed.
    QTemporaryDir tmp;
};

void TestEmail::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves. The call makes
    // them available before any form is built.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    // The HTML form of the body names the default font: one for every machine.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    // The time and the identifier of a message would differ at each run. With both fixed, a
    // delivered message can be compared with its fixture byte for byte.
    MimeMessage::setClock(
        []() { return QDateTime(QDate(2026, 12, 14), QTime(22, 4, 18), Qt::OffsetFromUTC, 3 * 3600); });
    MimeMessage::setIdSource([]() { return QStringLiteral("test-1@kassadesk.test"); });
}

void TestEmail::init()
{
    // Settings saved by one row must not reach the next. The value below is set after the
    // clearing, which would otherwise wipe it.
    store().clear();
    store().setValue("Update", 1);
}

void TestEmail::cleanup()
{
    // The lookup set by a test refers to a local variable of that test, so it must not stay
    // installed once the test has returned. cleanup() also runs after a failed check, where the
    // rest of the test function is skipped.
    THostResolver::setLookup(nullptr);
    SmtpClient::setDefaultResponseTimeout(SmtpClient::DefaultResponseTimeout);
}

// A row is a caller, a server, an account and the outcome expected. An empty box means success,
// and then from, to and possibly the whole message are checked. Otherwise box is the beginning of
// the error text, and nothing may have been delivered.
void TestEmail::delivery_data()
{
    QTest::addColumn<bool>("page");
    QTest::addColumn<SmtpTestServer::Options>("server");
    QTest::addColumn<Target>("target");
    // Whether the server's certificate is made known to this process before the sending. The rows
    // that expect an unknown certificate leave it false.
    QTest::addColumn<bool>("trust");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Used twice: as the account's sender field and as the list of recipients, separated by
    // semicolons.
    QTest::addColumn<QString>("addresses");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("box");
    // Empty when the message's bytes are not compared, as in the rows about recipients and the
    // kind of login.
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("to");
    // These are looked for as parts of the server's command log, so "AUTH" covers both AUTH LOGIN
    // and AUTH PLAIN.
    QTest::addColumn<QStringList>("commandsSeen");
    QTest::addColumn<QStringList>("commandsNotSeen");

    using S = SmtpTestServer::Security;
    SmtpTestServer::Options account;
    account.user = QString::fromLatin1(User);
    account.password = QString::fromLatin1(Password);
    // The account is captured by value, so each call starts from a fresh copy, and options changed
    // for one row do not leak into another.
    auto with = [account](S security)
    {
        SmtpTestServer::Options o = account;
        o.security = security;
        return o;
    };
    auto forLocalhost = [with](S security)
    {
        SmtpTestServer::Options o = with(security);
        // The other rows connect to the loopback address with the server's default certificate;
        // this one names localhost, so the host typed into the account decides whether it fits.
        o.certificateName = QStringLiteral("localhost");
        return o;
    };
    auto flooding = [with](SmtpTestServer::Flood flood)
    {
        SmtpTestServer::Options o = with(S::Plain);
        o.flood = flood;
        return o;
    };
    const QString named = QStringLiteral("Магазин <shop@example.test>");
    const QString subject = QStringLiteral("Кассовый чек");
    const QString local = QStringLiteral("127.0.0.1");
    const QString localhost = QStringLiteral("localhost");
    const QString user = QString::fromLatin1(User);
    const QString password = QString::fromLatin1(Password);
    // Every failure names the step, the server and its port ("%1" in these texts), and the
    // server's reply or the cause, on a line of its own.
    const QString connecting =
        QStringLiteral("<h3>Ошибка подключения к серверу SMTP 127.0.0.1, порт %1:<br>");
    const QString sending =
        QStringLiteral("<h3>Ошибка отправки почтового сообщения через сервер SMTP 127.0.0.1, порт %1:<br>");
    const QString connectFailed =
        connecting +
        QStringLiteral("сервер не принимает соединения. Проверьте адрес, номер порта и шифрование.</h3>");
    // No port in this text: the check comes before any connection, and the rows that expect it
    // also require that the server saw no EHLO.
    const QString unsafe = QStringLiteral("<h3>Ошибка отправки почтового сообщения: в адресе отправителя, "
                                          "получателя или в теме письма есть перевод строки.</h3>");
    // The client's own limits are told with the step that met them (the tests wait 3 s).
    const QString connectSilent = connecting + QStringLiteral("сервер не ответил за 3 с</h3>");
    const QString sendSilent = sending + QStringLiteral("сервер не ответил за 3 с</h3>");
    const QString longLine = connecting + QStringLiteral("строка ответа сервера длиннее 4096 байт</h3>");
    const QString manyLines = connecting + QStringLiteral("ответ сервера длиннее 100 строк</h3>");
    // Ends at the open bracket because the reason that follows comes from the TLS library;
    // delivery() compares just the beginning of the box.
    const QString untrusted = connecting + QStringLiteral("сертификат сервера не принят (");
    const QStringList shop{QStringLiteral("shop@example.test")};
    const QStringList none;

    // The whole table is run for both ways of sending. The caller's name goes in front of the
    // row's, which keeps the names unique; delivery() picks one row by its full name for a
    // screenshot.
    for (bool page : {true, false})
    {
        const QString caller = page ? QStringLiteral("test button: ") : QStringLiteral("receipt: ");
        auto row = [&caller](const char* name) -> QTestData&
        { return QTest::newRow(qPrintable(caller + QLatin1String(name))); };

        // The password never goes out in clear: without TLS and without STARTTLS nothing is sent.
        row("plain") << page << with(S::Plain) << Target::Server << false << local << false << user
                     << password << named << subject
                     << QStringLiteral(
                            "<h3>Сервер SMTP 127.0.0.1, порт %1 не поддерживает шифрование; пароль не "
                            "отправлен</h3>")
                     << QString() << QString() << none << QStringList{"EHLO"}
                     << QStringList{"AUTH", "MAIL", "STARTTLS"};
        // The counterpart of the row above: the server offers no encryption here either, but with
        // no user there is no password to protect, so the message goes out and AUTH is never used.
        row("plain without credentials")
            << page << SmtpTestServer::Options() << Target::Server << false << local << false << QString()
            << QString() << named << subject << QString() << "testmail.eml" << shop.first() << shop
            << QStringList{"MAIL", "QUIT"} << QStringList{"AUTH", "STARTTLS"};
        // The connection begins in clear, since ssl is false, and is encrypted on the server's
        // offer before the login. The certificate has to be trusted for that.
        row("STARTTLS offered and taken")
            << page << with(S::StartTls) << Target::Server << true << local << false << user << password
            << named << subject << QString() << "testmail.eml" << shop.first() << shop
            << QStringList{"STARTTLS", "AUTH LOGIN", "QUIT"} << none;
        // Encrypted from the first byte, so STARTTLS must not appear among the commands.
        row("TLS from the start") << page << with(S::Tls) << Target::Server << true << local << true << user
                                  << password << named << subject << QString() << "testmail.eml"
                                  << shop.first() << shop << QStringList{"AUTH LOGIN", "QUIT"}
                                  << QStringList{"STARTTLS"};
        // Real certificates name hosts: the name as typed is what they are checked against.
        row("certificate for localhost, STARTTLS to localhost")
            << page << forLocalhost(S::StartTls) << Target::Server << true << localhost << false << user
            << password << named << subject << QString() << "testmail.eml" << shop.first() << shop
            << QStringList{"STARTTLS", "AUTH LOGIN", "QUIT"} << none;
        row("certificate for localhost, TLS to localhost")
            << page << forLocalhost(S::Tls) << Target::Server << true << localhost << true << user << password
            << named << subject << QString() << "testmail.eml" << shop.first() << shop
            << QStringList{"AUTH LOGIN", "QUIT"} << none;
        // The certificate is trusted but made out to another name. The session gets as far as
        // STARTTLS, and the login must not follow.
        row("certificate for localhost, STARTTLS to 127.0.0.1")
            << page << forLocalhost(S::StartTls) << Target::Server << true << local << false << user
            << password << named << subject
            << connecting + QStringLiteral("сертификат сервера выдан не на имя 127.0.0.1</h3>") << QString()
            << QString() << none << QStringList{"STARTTLS"} << QStringList{"AUTH", "MAIL"};
        // The same mismatch with TLS from the start: the handshake comes before any SMTP command,
        // so not even EHLO may be seen.
        row("certificate for localhost, TLS to 127.0.0.1")
            << page << forLocalhost(S::Tls) << Target::Server << true << local << true << user << password
            << named << subject
            << connecting + QStringLiteral("сертификат сервера выдан не на имя 127.0.0.1</h3>") << QString()
            << QString() << none << none << QStringList{"EHLO"};
        // A server that offers no LOGIN: the client has to fall back to PLAIN, still inside the
        // encrypted session.
        SmtpTestServer::Options plainOnly = with(S::StartTls);
        plainOnly.plainAuthOnly = true;
        row("PLAIN when LOGIN is not offered")
            << page << plainOnly << Target::Server << true << local << false << user << password << named
            << subject << QString() << QString() << shop.first() << shop << QStringList{"AUTH PLAIN", "QUIT"}
            << QStringList{"AUTH LOGIN"};
        // The list is split at the semicolon and the display name dropped: both bare addresses are
        // recipients, and the first one is also the envelope's sender.
        row("two recipients: the first is the sender")
            << page << with(S::StartTls) << Target::Server << true << local << false << user << password
            << QStringLiteral("a@example.test;Второй <b@example.test>") << subject << QString() << QString()
            << "a@example.test" << QStringList{"a@example.test", "b@example.test"} << QStringList{"QUIT"}
            << none;
        // Splitting at the semicolon leaves an empty second part. It is sent as RCPT TO:<>, and
        // the server records it as "<>".
        row("trailing ; adds an empty recipient")
            << page << with(S::StartTls) << Target::Server << true << local << false << user << password
            << QStringLiteral("a@example.test;") << subject << QString() << QString() << "a@example.test"
            << QStringList{"a@example.test", "<>"}
            << QStringList{"RCPT TO:<a@example.test>", "RCPT TO:<>", "QUIT"} << none;
        // After the 535 reply nothing more is sent: no MAIL, and no QUIT either.
        row("wrong password") << page << with(S::StartTls) << Target::Server << true << local << false << user
                              << QStringLiteral("wrong") << named << subject
                              << QStringLiteral(
                                     "<h3>Ошибка аутентификации на сервере SMTP 127.0.0.1, порт %1:<br>"
                                     "сервер ответил «535 5.7.8 Authentication credentials invalid». "
                                     "Проверьте имя пользователя и пароль.</h3>")
                              << QString() << QString() << none << QStringList{"AUTH LOGIN"}
                              << QStringList{"MAIL", "QUIT"};
        // The refusal comes at RCPT, so the text of the message must never be offered with DATA.
        SmtpTestServer::Options refuseRcpt = with(S::StartTls);
        refuseRcpt.refuseRcpt = true;
        row("refused recipient") << page << refuseRcpt << Target::Server << true << local << false << user
                                 << password << named << subject
                                 << sending +
                                        QStringLiteral("сервер ответил «550 5.1.1 Recipient refused»</h3>")
                                 << QString() << QString() << none
                                 << QStringList{"RCPT TO:<shop@example.test>"} << QStringList{"DATA", "QUIT"};
        // Here the envelope is accepted and the refusal comes once DATA has been sent, so DATA is
        // in the log and QUIT is not.
        SmtpTestServer::Options refuseData = with(S::StartTls);
        refuseData.refuseData = true;
        row("refused message") << page << refuseData << Target::Server << true << local << false << user
                               << password << named << subject
                               << sending + QStringLiteral("сервер ответил «554 5.6.0 Message refused»</h3>")
                               << QString() << QString() << none << QStringList{"DATA"}
                               << QStringList{"QUIT"};
        // The server turns the client away at the greeting, so the box names the connection step
        // and not the sending.
        SmtpTestServer::Options unavailable = with(S::Plain);
        unavailable.unavailable = true;
        row("service unavailable") << page << unavailable << Target::Server << false << local << false << user
                                   << password << named << subject
                                   << connecting +
                                          QStringLiteral(
                                              "сервер ответил «554 5.3.2 mail.test Service unavailable»</h3>")
                                   << QString() << QString() << none << none << none;
        row("nothing listening") << page << with(S::Plain) << Target::NothingListening << false << local
                                 << false << user << password << named << subject << connectFailed
                                 << QString() << QString() << none << none << none;
        // The handshake fails on a certificate nobody vouched for, before the first SMTP command.
        row("unknown certificate, TLS")
            << page << with(S::Tls) << Target::Server << false << local << true << user << password << named
            << subject << untrusted << QString() << QString() << none << none << QStringList{"EHLO"};
        // STARTTLS itself goes out in clear and is seen; the login and the message must not be.
        row("unknown certificate, STARTTLS")
            << page << with(S::StartTls) << Target::Server << false << local << false << user << password
            << named << subject << untrusted << QString() << QString() << none << QStringList{"STARTTLS"}
            << QStringList{"AUTH", "MAIL"};
        // Accepts and never says a word: the step's time-out ends it, the window live meanwhile.
        row("silent server") << page << with(S::Plain) << Target::SilentListener << false << local << false
                             << user << password << named << subject << connectSilent << QString()
                             << QString() << none << none << none;
        // Without an account, so without TLS: the short time-out of these rows is for the silence,
        // and a handshake on a loaded machine can take longer.
        SmtpTestServer::Options silentData;
        // delivery() also looks at this option to shorten the client's time-out to 3 s, the time
        // named in the expected text.
        silentData.silentAt = QStringLiteral("DATA");
        row("server silent after DATA")
            << page << silentData << Target::Server << false << local << false << QString() << QString()
            << named << subject << sendSilent << QString() << QString() << none << QStringList{"DATA"}
            << QStringList{"QUIT"};
        // One line that never ends meets the limit of 4096 bytes; the next row sends complete
        // lines without a last one and meets the limit of 100 lines.
        row("endless greeting line") << page << flooding(SmtpTestServer::Flood::NoNewline) << Target::Server
                                     << false << local << false << user << password << named << subject
                                     << longLine << QString() << QString() << none << none << none;
        row("endless greeting lines")
            << page << flooding(SmtpTestServer::Flood::ContinuationLines) << Target::Server << false << local
            << false << user << password << named << subject << manyLines << QString() << QString() << none
            << none << none;
        // Written as it stands, the part after the line break would become a header of its own and
        // add a hidden recipient.
        row("line break in the subject")
            << page << with(S::Plain) << Target::Server << false << local << false << user << password
            << named << QStringLiteral("Чек\r\nBcc: x@example.test") << unsafe << QString() << QString()
            << none << none << QStringList{"EHLO"};
        // Written as it stands, the part after the line break would reach the server as a second
        // RCPT command.
        row("line break in an address")
            << page << with(S::Plain) << Target::Server << false << local << false << user << password
            << QStringLiteral("a@example.test>\nRCPT TO:<b@example.test") << subject << unsafe << QString()
            << QString() << none << none << QStringList{"EHLO"};
        // The stand-in resolver takes a second to say so, as a real one may: the window stays live.
        row("name not found") << page << with(S::Plain) << Target::Server << false
                              << QStringLiteral("smtp.invalid") << false << user << password << named
                              << subject
                              << QStringLiteral(
                                     "<h3>Не удалось найти адрес узла smtp.invalid: Host not found</h3>")
                              << QString() << QString() << none << none << QStringList{"EHLO"};
        // Just the beginning of the text is given, because the cause after it comes from the
        // system: the lookup passes an empty name on to QHostInfo.
        row("empty host") << page << with(S::Plain) << Target::Server << false << QString() << false << user
                          << password << named << subject << QStringLiteral("<h3>Не удалось найти адрес узла")
                          << QString() << QString() << none << none << QStringList{"EHLO"};
    }
}

// Sends one message the way the row says and waits for the first of two outcomes, an error box or
// the success popup. The box or the popup and the server's record of deliveries are checked
// against each other, and the command log is read last.
void TestEmail::delivery()
{
    QFETCH(bool, page);
    QFETCH(SmtpTestServer::Options, server);
    QFETCH(Target, target);
    QFETCH(bool, trust);
    QFETCH(QString, host);
    QFETCH(bool, ssl);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, addresses);
    QFETCH(QString, subject);
    QFETCH(QString, box);
    QFETCH(QString, fixtureName);
    QFETCH(QString, from);
    QFETCH(QStringList, to);
    QFETCH(QStringList, commandsSeen);
    QFETCH(QStringList, commandsNotSeen);

    // Names are answered here; an address is never looked up.
    AskedNames asked;
    THostResolver::setLookup(
        [&asked](const QString& name)
        {
            asked.add(name);
            if (name == QLatin1String("localhost"))
                return foundAt(QStringLiteral("127.0.0.1"));
            // The pause is taken on the resolver's pool thread, so the window's thread should not
            // notice it; the check of live below depends on this row being slow.
            if (name == QLatin1String("smtp.invalid"))
                QThread::msleep(1000);
            return name.isEmpty() ? QHostInfo::fromName(name) : notFound(QStringLiteral("Host not found"));
        });
    // Only a server that falls silent is waited out, and briefly (the tests wait 3 s); every other
    // row has the program's own time-out, as a TLS handshake on a loaded machine takes seconds.
    const bool silent = target == Target::SilentListener || !server.silentAt.isEmpty();
    SmtpClient::setDefaultResponseTimeout(silent ? 3000 : SmtpClient::DefaultResponseTimeout);
    // Started for each row, even where the account points to another port: the checks of
    // deliveries and commands then need no special case and find an empty record.
    SmtpTestServer smtp(server);
    QVERIFY(smtp.start());
    if (trust)
        smtp.trustInThisProcess();
    int port = smtp.port();
    std::unique_ptr<QTcpServer> listener;
    if (target == Target::SilentListener)
    {
        // Kept to the end of the test, so the port stays open and the client meets silence, not a
        // refusal.
        listener.reset(SmtpTestServer::silentListener());
        QVERIFY(listener);
        port = listener->serverPort();
    }
    else if (target == Target::NothingListening)
    {
        // Port 0 lets the system choose a free port. The socket closes at the end of this block,
        // so the number belongs to a port where nobody listens any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }

    // Stands before the stack, so that a box raised at any moment of the stack's life is recorded.
    ErrorBoxes errors;
    MainStackedWidget stack;
    Account account{host, port, ssl, user, password, addresses, subject};
    const bool flood = server.flood != SmtpTestServer::Flood::None;
    // The peak is reset before the resident size is read and before anything is sent. Otherwise a
    // peak from an earlier row would be counted as growth of this one.
    if (flood)
        QVERIFY(resetMemoryPeak());
    const qint64 residentKb = statusKb("VmRSS");
    // Started right before the sending and finished as soon as an outcome is there, so the time
    // spent on the checks below is not counted.
    WindowThreadWatch watch;
    sendByCaller(stack, page, account, addresses);
    // The wait keeps the event loop running, which the sending needs. 60 s is far above the 3 s
    // time-out of the silent rows and leaves room for slow handshakes.
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0 || !stack.popup()->messageText().isEmpty(), 60000);
    const bool live = watch.finish();
    if (flood)
    {
        // A reply is held to 100 lines of 4096 bytes and the socket takes 64 KiB ahead: whatever
        // the server sends, the peak stays far below 16 MiB above what was resident.
        const qint64 growthKb = statusKb("VmHWM") - residentKb;
        // 100 lines of 4096 bytes are 400 KiB, and with 64 KiB in the socket 464 KiB, against a
        // bound of 16384 KiB. The wide margin takes in what the window itself allocates meanwhile.
        QVERIFY2(growthKb < 16 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKb)));
    }
    // While a server that accepts never answers, floods its greeting, or the resolver takes its
    // time, the window goes on.
    const bool waits = target == Target::SilentListener || flood || host == QLatin1String("smtp.invalid");
    // The other rows do not ask for this: they are not built to keep the client waiting, so a slow
    // moment there would tell nothing about it.
    if (waits)
        QVERIFY2(live, qPrintable(watch.report()));

    if (box.isEmpty())
    {
        QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
        // The receipt's popup names the first entry of the list as it was typed, with its display
        // name if it has one; with two recipients the second is not mentioned.
        const QString popup = page ? QStringLiteral("Почтовое сообщение успешно отправлено")
                                   : QStringLiteral("Почтовое сообщение успешно отправлено на адрес ") +
                                         addresses.section(QLatin1Char(';'), 0, 0);
        QCOMPARE(stack.popup()->messageText(), popup);
        const QList<SmtpTestServer::Delivery> deliveries = smtp.deliveries();
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries.first().from, from);
        QCOMPARE(deliveries.first().to, to);
        if (!fixtureName.isEmpty())
            QCOMPARE(deliveries.first().raw, fixture(qPrintable(fixtureName)));
    }
    else
    {
        QCOMPARE(errors.count(), 1);
        // Texts without the marker are left alone, since arg() warns when there is nothing to
        // replace.
        if (box.contains(QLatin1String("%1")))
            box = box.arg(port);
        // A comparison of the beginning, because some rows leave out a cause that is worded by the
        // system or the TLS library.
        QVERIFY2(errors.boxes.first().text.startsWith(box), qPrintable(errors.boxes.first().text));
        // One row of the table supplies the picture of a refused login.
        if (QTest::currentDataTag() == QLatin1String("test button: wrong password"))
            saveBoxShot(errors.boxes.first(), QStringLiteral("email-refused.png"));
        QCOMPARE(errors.boxes.first().title, QStringLiteral("Ошибка"));
        // A failure must leave no trace of success: no message at the server and no popup beside
        // the error box.
        QVERIFY(smtp.deliveries().isEmpty());
        QVERIFY(stack.popup()->messageText().isEmpty());
    }
    QVERIFY(!asked.contains(QStringLiteral("127.0.0.1")));
    // The session's last commands (QUIT after a success) may still be on their way.
    for (const QString& seen : commandsSeen)
        QTRY_VERIFY2(
            smtp.commands().join(QLatin1Char('\n')).contains(seen),
            qPrintable(seen + QLatin1String(" not in:\n") + smtp.commands().join(QLatin1Char('\n'))));
    // Read after the expected commands have arrived, so the unwanted ones are looked for in a log
    // that has come at least that far.
    const QString commands = smtp.commands().join(QLatin1Char('\n'));
    for (const QString& notSeen : commandsNotSeen)
        QVERIFY2(!commands.contains(notSeen), qPrintable(notSeen + QLatin1String(" in:\n") + commands));
}

void TestEmail::receiptFromTheRegister()
{
    // A sale whose buyer gave an e-mail address: the register answers with the receipt's text,
    // which goes out through the account the stack read from the register.
    ErrorBoxes errors;
    // Default options: no account and no encryption, which fits the empty user and password set in
    // the register below.
    SmtpTestServer smtp;
    QVERIFY(smtp.start());
    StackRegsim rig(Wire::WiFiTcp);
    // The shift is opened in the simulator's state directly, so the test does not have to go
    // through the opening command first.
    rig.sim->modifyState([](regsim::RegisterState& s) { s.shiftOpen = true; });
    // Parameters 70 to 76 are host, port, encryption, user, password, sender and subject. Texts
    // are stored in IBM866 and numbers as 16 bits. The port is known only once the server has
    // started, so the server has to come first.
    rig.sim->setParameter(70, toIbm866(QStringLiteral("127.0.0.1")));
    rig.sim->setParameter(71, StackRegsim::u16(smtp.port()));
    rig.sim->setParameter(72, StackRegsim::u16(0));
    rig.sim->setParameter(73, QByteArray());
    rig.sim->setParameter(74, QByteArray());
    rig.sim->setParameter(75, toIbm866(QStringLiteral("Касса <kassa@example.test>")));
    rig.sim->setParameter(76, toIbm866(QStringLiteral("Кассовый чек")));
    QVERIFY(rig.join());
    rig.stack->slotUpdateSettingsEmail();
    // The subject is the parameter with the highest number. The check of the port right after it
    // does not wait, so it relies on parameter 71 having been read by then.
    QTRY_COMPARE_WITH_TIMEOUT(rig.stack->emailAccount().subject, QStringLiteral("Кассовый чек"), 10000);
    QCOMPARE(rig.stack->emailAccount().port, smtp.port());

    // The stack holds several command objects, and more than one may be a TDocument; the owner's
    // id tells the one that serves receipts.
    TDocument* receipt = nullptr;
    for (TProtocol* object : rig.stack->commandObjects())
        if (auto* document = qobject_cast<TDocument*>(object))
            if (document->ownerId() == OwnerId::Receipt)
                receipt = document;
    QVERIFY(receipt);
    // One item at 50.00 and quantity 1 makes a total of 50.00, and the cash paid is the same
    // amount, so no change is due. The body is searched for this total below.
    LS::TCheck check;
    check.qstrCashier = QStringLiteral("Кассир");
    check.quint8TaxSystem = 1;
    check.iCalculationSign = 1;
    LS::TGoods line;
    line.qstrName = QStringLiteral("Хлеб");
    line.dPrice = 50.0;
    line.dQuantity = 1.0;
    line.quint8VAT = 1;
    line.quint8Subject = 1;
    line.quint8PaymentMethod = 4;
    check.qvecGoods.append(line);
    check.dCash = 50.0;
    check.quint8RequisitesAdded = 1;
    // The contact becomes the recipient of the message; the test itself never calls slotEmail().
    check.qstrBuyerContact = QStringLiteral("buyer@example.test");
    receipt->slotReceipt(check);

    QTRY_COMPARE_WITH_TIMEOUT(smtp.deliveries().size(), 1, 15000);
    QCOMPARE(errors.count(), 0);
    const SmtpTestServer::Delivery mail = smtp.deliveries().first();
    // The envelope holds the bare address, although parameter 75 also has a display name.
    QCOMPARE(mail.from, QStringLiteral("kassa@example.test"));
    QCOMPARE(mail.to, QStringList{QStringLiteral("buyer@example.test")});
    // Lines end in CR LF, so splitting at LF leaves a CR on each, and the empty line between the
    // headers and the body is a lone CR. What follows is joined and decoded from Base64; the
    // decoder skips the CRs that are still in it.
    const QList<QByteArray> lines = mail.raw.split('\n');
    const int blank = lines.indexOf("\r");
    QVERIFY(blank > 0);
    const QString body = QString::fromUtf8(QByteArray::fromBase64(lines.mid(blank + 1).join()));
    const regsim::RegisterState state = rig.sim->state();
    QVERIFY(!state.archive.isEmpty());
    // The last archived document is the sale just made. Finding its number and fiscal sign in the
    // body shows that the text came from the register's answer and was not made up on this side.
    const regsim::ArchiveDocument document = state.archive.last();
    QVERIFY2(body.contains(QStringLiteral("Кассовый чек №")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("ИТОГ: 50.00")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("ФД: %1 ФП: %2").arg(document.number).arg(document.fiscalSign)),
             qPrintable(body));
    // Waited for, since the server has the message before the client has finished its session and
    // reports success.
    QTRY_COMPARE(rig.stack->popup()->messageText(),
                 QStringLiteral("Почтовое сообщение успешно отправлено на адрес buyer@example.test"));
}

void TestEmail::pageReadsAndWrites()
{
    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    const QString longName = QStringLiteral("smtp.mail.example.test");
    rig.sim->setParameter(70, toIbm866(longName));
    rig.sim->setParameter(71, StackRegsim::u16(587));
    // The register holds 2 and not 1: any value but zero has to tick the box. When the page is
    // saved, the ticked box is written back as 1.
    rig.sim->setParameter(72, StackRegsim::u16(2));
    rig.sim->setParameter(73, toIbm866(QStringLiteral("кассир")));
    rig.sim->setParameter(74, toIbm866(QStringLiteral("пароль")));
    rig.sim->setParameter(75, toIbm866(QStringLiteral("Магазин <shop@example.test>")));
    rig.sim->setParameter(76, toIbm866(QStringLiteral("Кассовый чек")));
    QVERIFY(rig.join());
    QWidget* page = rig.stack->page(MainStackedWidget::EmailPage);
    QVERIFY(rig.open(QStringLiteral("Email"), MainStackedWidget::EmailPage));
    // One read for each of the parameters 70 to 76.
    QCOMPARE(rig.reads(), 7);
    QCOMPARE(child<QLineEdit>(page, "lineEditSMTP")->text(), longName);
    QCOMPARE(child<QSpinBox>(page, "spinBoxPort")->value(), 587);
    QVERIFY(child<QCheckBox>(page, "checkBoxSSL")->isChecked());
    QCOMPARE(child<QLineEdit>(page, "lineEditUser")->text(), QStringLiteral("кассир"));
    QCOMPARE(child<QLineEdit>(page, "lineEditPassword")->text(), QStringLiteral("пароль"));
    QCOMPARE(child<QLineEdit>(page, "lineEditEmail")->text(), QStringLiteral("Магазин <shop@example.test>"));
    QCOMPARE(child<QLineEdit>(page, "lineEditSubject")->text(), QStringLiteral("Кассовый чек"));

    // Another session's answers leave the fields alone.
    QString other = QStringLiteral("10.0.0.1");
    qobject_cast<FormEmail*>(page)->slotIPSMTP(MainStackedWidget::SessionEmailAccount, other);
    QCOMPARE(child<QLineEdit>(page, "lineEditSMTP")->text(), longName);

    child<QLineEdit>(page, "lineEditSubject")->setText(QStringLiteral("Чек"));
    // Reads made while the page was opening must not count towards the seven expected after the
    // button.
    rig.sim->clearCommandLog();
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    // The writes, then the stack's own reading of the account in session 26.
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), 7, 10000);
    // The reads are counted as the register receives them, so the last answer may still be on its
    // way. The stack's copy of the account is compared only when the line is idle.
    QTRY_VERIFY(rig.idle());
    // The whole account is written in the order of the parameter numbers, although the subject
    // alone was changed.
    QCOMPARE(rig.writes(), (QList<QByteArray>{text(70, longName), StackRegsim::write16(71, 587),
                                              StackRegsim::write16(72, 1), text(73, QStringLiteral("кассир")),
                                              text(74, QStringLiteral("пароль")),
                                              text(75, QStringLiteral("Магазин <shop@example.test>")),
                                              text(76, QStringLiteral("Чек"))}));
    // The stack must not read the account back before the last write, or it would keep old values.
    // With seven writes at places 0 to 6 and the reads from 7 on, lastWrite is 6 and firstRead is
    // 7. If nothing was read, firstRead stays -1 and the check below fails.
    int lastWrite = -1, firstRead = -1;
    const auto log = rig.sim->commandLog();
    for (int i = 0; i < log.size(); ++i)
    {
        if (log.at(i).command == 0x57)
            lastWrite = i;
        if (log.at(i).command == 0x5C && firstRead < 0)
            firstRead = i;
    }
    QVERIFY(firstRead > lastWrite);
    QCOMPARE(rig.stack->emailAccount().subject, QStringLiteral("Чек"));
    QCOMPARE(rig.stack->emailAccount().host, longName);
    QCOMPARE(rig.stack->emailAccount().port, quint16(587));
    QVERIFY(rig.stack->emailAccount().ssl);
    // The page stays where it was.
    QCOMPARE(rig.stack->currentIndex(), int(MainStackedWidget::EmailPage));
    QCOMPARE(errors.count(), 0);
}

// Names and complete addresses are taken. A single dot at the end is allowed, as it marks a fully
// qualified name, while an empty part between two dots is refused.
void TestEmail::pageServerField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::newRow("host name") << "smtp.example.test" << true;
    QTest::newRow("host name in Cyrillic") << "почта.пример.рф" << true;
    QTest::newRow("fully qualified") << "smtp.example.test." << true;
    QTest::newRow("address") << "192.0.2.25" << true;
    // Made of numbers alone, it is held to be an unfinished address and not a host name.
    QTest::newRow("partial address") << "192.168.1" << false;
    QTest::newRow("blank inside") << "smtp example.test" << false;
    QTest::newRow("hyphen first") << "-smtp.example.test" << false;
    QTest::newRow("empty label") << "smtp..example.test" << false;
}

void TestEmail::pageServerField()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    QVERIFY(rig.join());
    QWidget* page = rig.stack->page(MainStackedWidget::EmailPage);
    QVERIFY(rig.open(QStringLiteral("Email"), MainStackedWidget::EmailPage));
    auto* edit = child<QLineEdit>(page, "lineEditSMTP");
    // Entered as typing does, through the field's own checks: names are taken as well as addresses.
    edit->selectAll();
    edit->insert(typed);
    // Even a text that will be refused can be typed in full; the refusal comes with the OK button.
    QCOMPARE(edit->text(), typed);
    rig.sim->clearCommandLog();
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    if (taken)
    {
        // A name that is taken leads to the writing of the whole account, seven parameters with
        // the host first.
        QTRY_COMPARE_WITH_TIMEOUT(rig.writes().size(), 7, 10000);
        QCOMPARE(rig.writes().first(), text(70, typed));
        QCOMPARE(errors.count(), 0);
        return;
    }
    // No waiting here: the refusal is raised during the click itself, before anything goes to the
    // register.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.boxes.first().text,
             QStringLiteral("<h3>Введите имя сервера или его IP адрес полностью: четыре числа от 0 до 255, "
                            "разделённые точками</h3>"));
    QVERIFY(rig.writes().isEmpty());
    // Emptied, it is written empty.
    edit->clear();
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.writes().size(), 7, 10000);
    QCOMPARE(rig.writes().first(), text(70, QString()));
    // Still the one box from the refusal above: an empty field is not an error.
    QCOMPARE(errors.count(), 1);
}

// The first column is typed into the dialog, the second is what the page's field must hold
// afterwards.
void TestEmail::pageHostEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::newRow("name as picked, without the scheme") << "http://smtp.example.test"
                                                        << "smtp.example.test";
    QTest::newRow("a name that does not resolve is still the person's choice") << "nowhere.example.test"
                                                                               << "nowhere.example.test";
    QTest::newRow("address") << "192.0.2.5"
                             << "192.0.2.5";
    // The field holds the loopback address before the dialog opens, and accepting an empty text
    // must leave it there.
    QTest::newRow("nothing picked: field unchanged") << ""
                                                     << "127.0.0.1";
}

void TestEmail::pageHostEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    AskedNames asked;
    // The lookup would answer any name with one fixed address. If the page resolved the name, that
    // address would stand in the field instead of the name.
    THostResolver::setLookup(
        [&asked](const QString& name)
        {
            asked.add(name);
            return foundAt(QStringLiteral("192.0.2.5"));
        });
    ErrorBoxes errors;
    MainStackedWidget stack;
    QWidget* page = stack.page(MainStackedWidget::EmailPage);
    child<QLineEdit>(page, "lineEditSMTP")->setText(QStringLiteral("127.0.0.1"));
    // Comes before the click, which does not return until the dialog is closed.
    answerHostDialog(typed);
    child<QToolButton>(page, "toolButtonURL")->click();
    QCOMPARE(child<QLineEdit>(page, "lineEditSMTP")->text(), field);
    QCOMPARE(errors.count(), 0);
    // The name is what the certificate is checked against: it is not turned into an address.
    QCOMPARE(asked.count(), 0);
}

void TestEmail::passwordNotLogged()
{
    // Every frame to and from the register logged, as the logging rules allow a person to ask.
    static QMutex mutex;
    // Static because a message handler is a plain function pointer: a lambda that captures
    // anything cannot be used as one, but it can reach static variables.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message)
        {
            // Messages of other categories are dropped while this handler is installed, not passed
            // on to the previous one.
            if (qstrcmp(context.category, "kd.protocol") != 0)
                return;
            // The handler may be called from whichever thread logs.
            QMutexLocker lock(&mutex);
            lines << message;
        });
    QLoggingCategory::setFilterRules(QStringLiteral("kd.protocol.debug=true"));
    // Runs on each way out, including a failed check. It is declared before the rig and so
    // destroyed after it, which means that frames logged while the rig shuts down still go to this
    // handler.
    auto restore = qScopeGuard(
        [previous]()
        {
            QLoggingCategory::setFilterRules(QString());
            qInstallMessageHandler(previous);
        });

    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    // This password is read from the register and the one typed later is written to it, so the
    // masking is tried in both directions.
    const QString secret = QStringLiteral("Xq7#Жщ!v");
    rig.sim->setParameter(74, toIbm866(secret));
    rig.sim->setParameter(75, toIbm866(QStringLiteral("shop@example.test")));
    QVERIFY(rig.join());
    QWidget* page = rig.stack->page(MainStackedWidget::EmailPage);
    QVERIFY(rig.open(QStringLiteral("Email"), MainStackedWidget::EmailPage));
    QCOMPARE(child<QLineEdit>(page, "lineEditPassword")->text(), secret);
    const QString typed = QStringLiteral("Zt3%Юэ&k");
    child<QLineEdit>(page, "lineEditPassword")->setText(typed);
    rig.sim->clearCommandLog();
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.reads(), 7, 10000);
    QTRY_VERIFY(rig.idle());
    // Shows that the typed password really went over the line in this command; without that, its
    // absence from the log would prove nothing.
    QVERIFY(rig.writes().contains(text(74, typed)));
    QCOMPARE(errors.count(), 0);

    // Held to the end of the function, yet released before the rig is destroyed, as it was
    // declared later. Messages logged during that shutdown can therefore take the mutex.
    QMutexLocker lock(&mutex);
    const QString log = lines.join(QLatin1Char('\n'));
    // The log is there: the other parameters' values are shown, the password's masked.
    QVERIFY2(log.contains(QString::fromLatin1(toIbm866(QStringLiteral("shop@example.test")).toHex(' '))),
             qPrintable(log));
    // 57 is the write command and 4a 00 is parameter 74 with the low byte first; 5c in the next
    // check is the read command. The password's frames are thus in the log, with just the value
    // hidden.
    QVERIFY2(log.contains(QStringLiteral("57 4a 00")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("5c 4a 00")), qPrintable(log));
    for (const QString& password : {secret, typed})
    {
        // IBM866 has one byte per character, so a password of eight characters gives eight bytes,
        // and i runs from 0 to 5. Shorter runs are not searched for, since one or two equal bytes
        // can turn up in any frame by chance.
        const QByteArray bytes = toIbm866(password);
        // No run of three bytes of it, in any form the log could show them.
        for (int i = 0; i + 3 <= bytes.size(); ++i)
        {
            const QString piece = QString::fromLatin1(bytes.mid(i, 3).toHex(' '));
            QVERIFY2(!log.contains(piece), qPrintable(piece + QLatin1String(" in:\n") + log));
        }
        // The pieces above are in spaced hex, the way frames are logged. The password as readable
        // text and as hex without spaces is looked for separately.
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(QString::fromLatin1(bytes.toHex())));
    }
}

QTEST_MAIN(TestEmail)
#include "tst_email.moc"
