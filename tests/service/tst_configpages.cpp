// The ОФД address, factory number, KPP, update-server and device information pages in the page
// stack against the register simulator: what a reading shows, exactly which writes OK sends,
// the host-name entry through a resolver the test answers, and the background ОФД exchange
// taking a new server at once.

#include "stackregsim.h"

#include "errorboxes.h"
#include "formabout.h"
#include "formsetaddressofd.h"
#include "formsetcrnumber.h"
#include "formsetkpp.h"
#include "formupdateparameters.h"
#include "lmathf.h"
#include "tdialogurl.h"
#include "thostresolver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace
{
// The lookup needs both the object name and the type T to match a descendant of the page, and
// findChild gives null otherwise. The names used in the tests therefore have to stay equal to the
// object names in the forms.
template <class T> T* child(QWidget* page, const char* name)
{
    return page->findChild<T*>(QLatin1String(name));
}

// click() runs the directly connected slots before it returns, while the writes to the register
// travel later. Callers therefore wait for a signal or for the simulator's list of writes after
// this call.
void clickOk(QWidget* page)
{
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Builds the whole expected write request for a numeric parameter, so a row compares complete
// requests and not just values.
QByteArray w(quint16 number, quint16 value)
{
    return StackRegsim::write16(number, value);
}

// Text is turned into the IBM866 bytes the register keeps, one byte for a Cyrillic letter, before
// the request is built. An empty string still gives a request, one with an empty value.
QByteArray t(quint16 number, const QString& text)
{
    return StackRegsim::write(number, toIbm866(text));
}

// Types into the host-name dialog once it is up, and answers it.
void answerHostDialog(const QString& name, bool accept)
{
    // Must be armed before the click that opens the dialog, because a modal dialog may hold that
    // click until it is closed. The timer looks every 10 ms, does nothing while the active modal
    // widget is not the host-name dialog, and after answering once removes itself. deleteLater is
    // used because the timer's own signal is still being handled at that moment.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, name, accept]()
                     {
                         auto* dialog = qobject_cast<TDialogURL*>(QApplication::activeModalWidget());
                         if (!dialog)
                             return;
                         dialog->lineEdit()->setText(name);
                         if (accept)
                             dialog->accept();
                         else
                             dialog->reject();
                         timer->deleteLater();
                     });
    timer->start(10);
}

// An error is set only when a text is given. An empty address list without a text is thus a lookup
// that succeeded and found nothing, which differs from one that failed.
QHostInfo answer(const QList<QHostAddress>& addresses, const QString& error = QString())
{
    QHostInfo info;
    info.setAddresses(addresses);
    if (!error.isEmpty())
    {
        info.setError(QHostInfo::HostNotFound);
        info.setErrorString(error);
    }
    return info;
}

using Edit = std::function<void(QWidget*)>;
using Stored = QMap<int, QByteArray>;

// The loopback ОФД server: keeps what each connection sent and answers it with a ticket.
class OfdServer : public QObject
{
public:
    QTcpServer server;
    // Bytes of all connections run together in order of arrival, so a test looks for its message
    // inside them and does not compare the whole.
    QByteArray received;

    OfdServer()
    {
        // Port 0 lets the system pick a free port. Failure to listen is not reported here, so the
        // test checks isListening() before it reads the port.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this,
                [this]()
                {
                    // One newConnection signal may stand for several waiting sockets, so the queue
                    // is drained each time.
                    while (QTcpSocket* socket = server.nextPendingConnection())
                    {
                        // TCP may deliver one message in several pieces. Each readyRead appends
                        // its piece and is answered with the same three bytes, so the number of
                        // answers can exceed the number of messages.
                        connect(socket, &QTcpSocket::readyRead, this,
                                [this, socket]()
                                {
                                    received += socket->readAll();
                                    socket->write(QByteArray::fromHex("AABBCC"));
                                });
                        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    }
                });
    }
};
} // namespace

// Lets the std::function travel through QTest::addColumn and QFETCH, which keep values in the
// meta-type system. The macro has to stand at global scope, hence its place after the unnamed
// namespace.
Q_DECLARE_METATYPE(Edit)

class TestConfigPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ofdWrites_data();
    void ofdWrites();
    void ofdHostEntry_data();
    void ofdHostEntry();
    void ofdExchangeTakesTheNewServer();

    void crNumber_data();
    void crNumber();
    void numberFieldsRefuse();

    void updateParameters_data();
    void updateParameters();

    void about_data();
    void about();
    void aboutWithoutData_data();
    void aboutWithoutData();

private:
    // Lives as long as the test object, so the program store placed in it by initTestCase() lasts
    // through all the tests. The directory is removed when the object is destroyed.
    QTemporaryDir tmp;
};

void TestConfigPages::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestConfigPages::init()
{
    // init() runs before each data row, not just before each function, so a setting stored by one
    // row cannot reach the next. Only the Update key is put back.
    store().clear();
    store().setValue("Update", 1);
}

void TestConfigPages::cleanup()
{
    // Both hooks are static and hold lambdas that refer to local variables of a test function.
    // They must be dropped after each row, and cleanup() runs even when a failed check has left
    // the function early.
    THostResolver::setLookup(nullptr);
    FormSetCRNumber::setQuestion(nullptr);
}

// ---- ОФД address

void TestConfigPages::ofdWrites_data()
{
    // The values column overrides parameters in the simulator before the page reads them, and edit
    // then acts on the filled page. A non-empty refusal means OK must show that text and send
    // nothing; otherwise expected lists the requests in their exact order: 63, 64, 60, 61, 62.
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Stored>("values");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QList<QByteArray>>("expected");

    using V = Stored;
    const Edit none = [](QWidget*) {};
    // A spin box clamps a value outside its range, and a clamped value would be written back in
    // place of the register's own. The row therefore checks that 0 and 4000 are shown as read, and
    // then that the same numbers go out again. The empty parameter 60 likewise returns as empty
    // text.
    QTest::newRow("as read, timers out of range kept")
        << Wire::RS232 << V{{63, StackRegsim::u16(0)}, {64, StackRegsim::u16(4000)}, {60, QByteArray()}}
        << Edit(
               [](QWidget* page)
               {
                   QCOMPARE(child<QSpinBox>(page, "spinBoxTimerFN")->value(), 0);
                   QCOMPARE(child<QSpinBox>(page, "spinBoxTimerServer")->value(), 4000);
               })
        << QString() << QList<QByteArray>{w(63, 0), w(64, 4000), t(60, ""), t(61, "127.0.0.1"), w(62, 7777)};
    // With no overrides, whatever the row does not edit comes from the simulator's own state: 300
    // in parameter 64 and the name in parameter 60 go back as they were read.
    QTest::newRow("edited over tcp") << Wire::WiFiTcp << V{}
                                     << Edit(
                                            [](QWidget* page)
                                            {
                                                child<QLineEdit>(page, "lineEditIP")->setText("10.1.2.3");
                                                child<QSpinBox>(page, "spinBoxPort")->setValue(21101);
                                                child<QSpinBox>(page, "spinBoxTimerFN")->setValue(30);
                                            })
                                     << QString()
                                     << QList<QByteArray>{w(63, 30), w(64, 300), t(60, "www.nalog.gov.ru"),
                                                          t(61, "10.1.2.3"), w(62, 21101)};
    // The name has 22 characters, while the longest dotted IPv4 address has 15. It is neither cut
    // in the field nor refused as an incomplete address, since the user did not touch it.
    QTest::newRow("a read name longer than the field goes back whole")
        << Wire::RS232 << V{{61, QByteArray("ofd-server.example.org")}}
        << Edit(
               [](QWidget* page) {
                   QCOMPARE(child<QLineEdit>(page, "lineEditIP")->text(),
                            QStringLiteral("ofd-server.example.org"));
               })
        << QString()
        << QList<QByteArray>{w(63, 60), w(64, 300), t(60, "www.nalog.gov.ru"),
                             t(61, "ofd-server.example.org"), w(62, 7777)};
    // One bad field stops the whole set: the other four values are valid, yet none of them is
    // sent. The check concerns edited text, as the row above passes with a name that is no IPv4
    // address either.
    QTest::newRow("an edited half address is refused")
        << Wire::RS232 << V{}
        << Edit([](QWidget* page) { child<QLineEdit>(page, "lineEditIPReceipt")->setText("10.0"); })
        << QStringLiteral(
               "<h3>Введите IP адрес полностью: четыре числа от 0 до 255, разделённые точками</h3>")
        << QList<QByteArray>{};
    // Empty is a permitted value, unlike a half-typed address: parameter 60 is written with no
    // text and the other four are sent as read.
    QTest::newRow("an emptied address is written empty")
        << Wire::RS232 << V{}
        << Edit([](QWidget* page) { child<QLineEdit>(page, "lineEditIPReceipt")->clear(); }) << QString()
        << QList<QByteArray>{w(63, 60), w(64, 300), t(60, ""), t(61, "127.0.0.1"), w(62, 7777)};
}

void TestConfigPages::ofdWrites()
{
    QFETCH(Wire, wire);
    QFETCH(Stored, values);
    QFETCH(Edit, edit);
    QFETCH(QString, refusal);
    QFETCH(QList<QByteArray>, expected);

    ErrorBoxes errors;
    StackRegsim rig(wire);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        rig.sim->modifyState([&](regsim::RegisterState& s)
                             { s.parameters.insert(quint16(it.key()), it.value()); });
    QVERIFY(rig.join());
    QWidget* page = rig.stack->widget(MainStackedWidget::SetAddressOFDPage);
    QCOMPARE(page->objectName(), QStringLiteral("setAddressOFDPage"));
    QVERIFY(rig.open(QStringLiteral("ОФД"), MainStackedWidget::SetAddressOFDPage));
    edit(page);
    // A QCOMPARE that fails inside the edit lambda returns only from the lambda. Without this
    // check the test would go on to press OK on a page already known to be wrong.
    if (QTest::currentTestFailed())
        return;
    // The spy has to exist before the click, or a signal sent at once would be missed. The signal
    // is what the test takes as the end of the write sequence.
    QSignalSpy update(static_cast<FormSetAddressOFD*>(page), &FormSetAddressOFD::signalUpdateSettingsOFD);
    clickOk(page);
    if (!refusal.isEmpty())
    {
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.boxes.at(0).title, QStringLiteral("Ошибка"));
        QCOMPARE(errors.boxes.at(0).text, refusal);
        // Nothing signals that a write was not sent, so the event loop runs for a moment to let a
        // late one show itself before the list is checked.
        QTest::qWait(50);
        QVERIFY(rig.writes().isEmpty());
        QCOMPARE(update.count(), 0);
        return;
    }
    QVERIFY(update.wait(10000));
    QCOMPARE(rig.writes(), expected);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestConfigPages::ofdHostEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QHostInfo>("found");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("error");

    const QHostAddress v6(QStringLiteral("2001:db8::1"));
    QTest::newRow("first IPv4 address")
        << "ofd.example" << true << answer({v6, QHostAddress("192.0.2.7"), QHostAddress("192.0.2.8")})
        << "192.0.2.7" << QString();
    // The resolver must be asked for ofd.example without its prefix, which ofdHostEntry() checks
    // by comparing the name asked with stripScheme() of the typed text.
    QTest::newRow("scheme dropped in any case")
        << "HtTp://ofd.example" << true << answer({QHostAddress("192.0.2.9")}) << "192.0.2.9" << QString();
    QTest::newRow("lookup fails: its reason, field unchanged")
        << "nowhere.example" << true << answer({}, QStringLiteral("Host not found")) << "127.0.0.1"
        << QStringLiteral("<h3>Не удалось найти адрес узла nowhere.example: Host not found</h3>");
    // This lookup succeeds, so there is no reason from the resolver to show. The box has a text of
    // its own, and the field keeps the address read from the register.
    QTest::newRow("IPv6 only: field unchanged")
        << "six.example" << true << answer({v6}) << "127.0.0.1"
        << QStringLiteral("<h3>У узла six.example нет адреса IPv4</h3>");
    QTest::newRow("cancelled") << "ofd.example" << false << answer({QHostAddress("192.0.2.7")}) << "127.0.0.1"
                               << QString();
}

void TestConfigPages::ofdHostEntry()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QHostInfo, found);
    QFETCH(QString, field);
    QFETCH(QString, error);

    QStringList asked;
    THostResolver::setLookup(
        [&asked, found](const QString& name)
        {
            // Runs on a pool thread; read once the answer has come back.
            asked << name;
            return found;
        });
    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    QVERIFY(rig.join());
    QWidget* page = rig.stack->widget(MainStackedWidget::SetAddressOFDPage);
    QVERIFY(rig.open(QStringLiteral("ОФД"), MainStackedWidget::SetAddressOFDPage));
    answerHostDialog(typed, accept);
    child<QToolButton>(page, "toolButtonOFDURL")->click();
    // The answer of the lookup comes later; the window is live meanwhile.
    QTRY_COMPARE(child<QLineEdit>(page, "lineEditIP")->text(), field);
    QTRY_COMPARE(errors.count(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QCOMPARE(errors.boxes.at(0).text, error);
    if (accept)
        QCOMPARE(asked.last(), QStringLiteral("%1").arg(TDialogURL::stripScheme(typed)));
    // Nothing reaches the register before OK.
    QVERIFY(rig.writes().isEmpty());
}

void TestConfigPages::ofdExchangeTakesTheNewServer()
{
    ErrorBoxes errors;
    OfdServer ofd;
    QVERIFY(ofd.server.isListening());
    StackRegsim rig(Wire::WiFiTcp);
    // The queue starts empty so that no message can leave for the old server before the port is
    // changed.
    rig.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.phase = 3;
            s.workModes = 0;
            s.ofdQueue.clear();
        });
    rig.sim->setParameter(63, StackRegsim::u16(1));
    rig.sim->setParameter(64, StackRegsim::u16(1));
    QVERIFY(rig.join(true,
                     [](MainStackedWidget& stack)
                     {
                         TargetReadMessageForOFD* task = stack.targetReadMessageForOFD();
                         task->setSecondLength(40);
                         task->setCollectTime(150);
                         task->setServerWait(3000);
                     }));
    // The page is opened only when polling is already under way, so the new port has to reach a
    // running exchange and not one that starts with it.
    QTRY_VERIFY_WITH_TIMEOUT(rig.stack->targetReadMessageForOFD()->isPolling() && rig.idle(), 10000);
    QWidget* page = rig.stack->widget(MainStackedWidget::SetAddressOFDPage);
    QVERIFY(rig.open(QStringLiteral("ОФД"), MainStackedWidget::SetAddressOFDPage));
    child<QSpinBox>(page, "spinBoxPort")->setValue(ofd.server.serverPort());
    QSignalSpy update(static_cast<FormSetAddressOFD*>(page), &FormSetAddressOFD::signalUpdateSettingsOFD);
    clickOk(page);
    QVERIFY(update.wait(10000));
    QCOMPARE(rig.sim->parameter(62), StackRegsim::u16(ofd.server.serverPort()));

    // The next message the ФН holds goes to the new server.
    const QByteArray message = QByteArray::fromHex("0102030405") + QByteArray("сообщение для ОФД");
    // Queued after the update signal, so the message can arrive at the test server only if the
    // exchange has taken the new port.
    rig.sim->modifyState(
        [&](regsim::RegisterState& s) {
            s.ofdQueue << regsim::OfdMessage{77, 1580551200, message};
        });
    QTRY_VERIFY_WITH_TIMEOUT(ofd.received.contains(message), 15000);
    // Arrival at the server is half of the exchange. The message must also leave the register's
    // queue, which follows the server's answer on its way back.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->state().ofdQueue.isEmpty(), 15000);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// ---- factory number and KPP

void TestConfigPages::crNumber_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer"); // -1 no question expected, 0 No, 1 Yes
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");

    using M = MainStackedWidget;
    // The typed 1234 is filled up to eight digits with four zeros, and the padded text both
    // appears in the field and is written. With No, the next row sends the four digits as typed.
    QTest::newRow("four digits, Yes")
        << int(M::SetCRNumberPage) << "1234" << 1 << "00001234" << t(10, "00001234");
    QTest::newRow("four digits, No") << int(M::SetCRNumberPage) << "1234" << 0 << "1234" << t(10, "1234");
    // An empty number is treated as a short one: Yes gives eight zeros, No writes empty text.
    QTest::newRow("empty, Yes") << int(M::SetCRNumberPage) << "" << 1 << "00000000" << t(10, "00000000");
    QTest::newRow("empty, No") << int(M::SetCRNumberPage) << "" << 0 << "" << t(10, "");
    QTest::newRow("eight digits, no question")
        << int(M::SetCRNumberPage) << "87654321" << -1 << "87654321" << t(10, "87654321");
    // The KPP page goes through the same steps but writes parameter 50, and it neither asks nor
    // pads, even for three digits or none.
    QTest::newRow("KPP ten digits") << int(M::SetKPPPage) << "7701001001" << -1 << "7701001001"
                                    << t(50, "7701001001");
    QTest::newRow("KPP three digits, no question")
        << int(M::SetKPPPage) << "770" << -1 << "770" << t(50, "770");
    QTest::newRow("KPP empty") << int(M::SetKPPPage) << "" << -1 << "" << t(50, "");
}

void TestConfigPages::crNumber()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, field);
    QFETCH(QByteArray, written);

    QStringList questions;
    // Stands in for the question box, so no modal window blocks the click. For rows with -1 it
    // would answer No, but the question would still be recorded and fail the check that the list
    // is empty.
    FormSetCRNumber::setQuestion(
        [&questions, answer](QWidget*, const QString& title, const QString& text)
        {
            questions << title + QLatin1Char('|') + text;
            return answer == 1;
        });
    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    rig.sim->modifyState([](regsim::RegisterState& s) { s.parameters.insert(50, QByteArray("123456789")); });
    QVERIFY(rig.join());
    QWidget* page = rig.stack->widget(index);
    const bool number = index == MainStackedWidget::SetCRNumberPage;
    QCOMPARE(page->objectName(), number ? QStringLiteral("setCRNumberPage") : QStringLiteral("setKPPPage"));
    QVERIFY(rig.open(number ? QStringLiteral("Заводской номер") : QStringLiteral("КПП"), index));
    auto* edit = child<QLineEdit>(page, "lineEdit");
    // The page must show the register's value before it is replaced, otherwise a write alone would
    // not prove that the reading worked.
    QCOMPARE(edit->text(), number ? rig.sim->factoryNumber() : QStringLiteral("123456789"));
    edit->setText(typed);
    clickOk(page);
    QTRY_COMPARE(rig.writes().size(), 1);
    QCOMPARE(rig.writes().at(0), written);
    QCOMPARE(edit->text(), field);
    if (answer < 0)
        QVERIFY(questions.isEmpty());
    else
        QCOMPARE(questions,
                 QStringList{QStringLiteral("Подтверждение|<h3>Добавить лидирующие нули к заводскому "
                                            "номеру %1?</h3>")
                                 .arg(typed)});
    // Waiting until the exchange has come to rest lets an error that follows the write reach the
    // box count below.
    QTRY_VERIFY(rig.idle());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestConfigPages::numberFieldsRefuse()
{
    // A ninth digit or a letter cannot be typed into the factory number, an eleventh into KPP;
    // a number read longer than the field is shown cut.
    FormSetCRNumber number;
    auto* numberEdit = child<QLineEdit>(&number, "lineEdit");
    // Keys are used instead of setText() because a line edit's validator judges typed input, while
    // setText() passes it by.
    QTest::keyClicks(numberEdit, QStringLiteral("123456789"));
    QCOMPARE(numberEdit->text(), QStringLiteral("12345678"));
    numberEdit->clear();
    QTest::keyClicks(numberEdit, QStringLiteral("12a3"));
    QCOMPARE(numberEdit->text(), QStringLiteral("123"));
    QString longer = QStringLiteral("0012345678");
    // The reading 0012345678 has ten digits and the field keeps the first eight, 00123456.
    number.slotGetCRNumber(FormSetCRNumber::SessionRead, longer);
    QCOMPARE(numberEdit->text(), QStringLiteral("00123456"));
    QString other = QStringLiteral("99");
    // This reading carries the session of the KPP page. The slot must ignore it, so the field
    // still shows the number from the call before.
    number.slotGetCRNumber(FormSetKPP::SessionRead, other);
    QCOMPARE(numberEdit->text(), QStringLiteral("00123456"));

    FormSetKPP kpp;
    auto* kppEdit = child<QLineEdit>(&kpp, "lineEdit");
    QTest::keyClicks(kppEdit, QStringLiteral("12345678901"));
    QCOMPARE(kppEdit->text(), QStringLiteral("1234567890"));
}

// ---- update server

void TestConfigPages::updateParameters_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QList<QByteArray>>("expected");

    // The prefix has 28 characters, and 236 more make 264, a length that does not fit in one byte.
    // updateParameters() builds the same text for the simulator, so the two must be changed
    // together.
    const QString address = QStringLiteral("https://updates.example.org/") + QString(236, QLatin1Char('a'));
    // Port 0 and mode 2 must survive the trip through the spin box and the combo box: they are
    // checked on the page first and then in the requests, in the order 80, 81, 82.
    QTest::newRow("as read: 264 characters, port 0, mode 2")
        << Wire::RS232
        << Edit(
               [address](QWidget* page)
               {
                   QCOMPARE(child<QLineEdit>(page, "lineEditUpdateServer")->text(), address);
                   QCOMPARE(child<QSpinBox>(page, "spinBoxUpdatePort")->value(), 0);
                   QCOMPARE(child<QComboBox>(page, "comboBoxUpdateMode")->currentText(), QStringLiteral("2"));
               })
        << QList<QByteArray>{t(80, address), w(81, 0), w(82, 2)};
    QTest::newRow("edited over tcp")
        << Wire::WiFiTcp
        << Edit(
               [](QWidget* page)
               {
                   child<QLineEdit>(page, "lineEditUpdateServer")->setText("upd.example");
                   child<QSpinBox>(page, "spinBoxUpdatePort")->setValue(443);
                   child<QComboBox>(page, "comboBoxUpdateMode")->setCurrentIndex(1);
               })
        << QList<QByteArray>{t(80, "upd.example"), w(81, 443), w(82, 1)};
}

void TestConfigPages::updateParameters()
{
    QFETCH(Wire, wire);
    QFETCH(Edit, edit);
    QFETCH(QList<QByteArray>, expected);

    ErrorBoxes errors;
    StackRegsim rig(wire);
    const QString address = QStringLiteral("https://updates.example.org/") + QString(236, QLatin1Char('a'));
    // The result is checked because the address is unusually long. Were it not stored, the rows
    // would be reading some other text.
    QCOMPARE(rig.sim->setParameter(80, toIbm866(address)), quint16(0));
    rig.sim->setParameter(81, StackRegsim::u16(0));
    rig.sim->setParameter(82, StackRegsim::u16(2));
    QVERIFY(rig.join());
    QWidget* page = rig.stack->widget(MainStackedWidget::UpdateParametersPage);
    QCOMPARE(page->objectName(), QStringLiteral("updateParametersPage"));
    QVERIFY(rig.open(QStringLiteral("Параметры обновления ПО ККТ"), MainStackedWidget::UpdateParametersPage));
    edit(page);
    if (QTest::currentTestFailed())
        return;
    clickOk(page);
    QTRY_COMPARE(rig.writes().size(), 3);
    QCOMPARE(rig.writes(), expected);
    // The register holds what was written, and a second reading shows it again.
    QCOMPARE(rig.sim->parameter(80), expected.at(0).mid(4));
    QTRY_VERIFY(rig.idle());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// ---- device information

void TestConfigPages::about_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<int>("bootloader"); // -1: the register refuses parameter 84
    QTest::addColumn<QString>("shown");
    // The number is shown as four upper-case hexadecimal digits with leading zeros, so 0x012A
    // gives 012A. A value of 0 is still a value and gives 0000, while the refused row expects no
    // text and hidden labels.
    QTest::newRow("012A") << Wire::RS232 << 0x012A << "012A";
    QTest::newRow("0000 over tcp") << Wire::WiFiTcp << 0 << "0000";
    QTest::newRow("refused 84") << Wire::RS232 << -1 << QString();
}

void TestConfigPages::about()
{
    QFETCH(Wire, wire);
    QFETCH(int, bootloader);
    QFETCH(QString, shown);

    ErrorBoxes errors;
    StackRegsim rig(wire);
    if (bootloader >= 0)
        rig.sim->modifyState([&](regsim::RegisterState& s)
                             { s.parameters.insert(84, StackRegsim::u16(quint16(bootloader))); });
    else
    {
        // The fault is tied to parameter 84, so the rest of the device information still arrives
        // and its labels are checked in this row as well.
        regsim::FaultSpec refuse;
        refuse.command = 0x5C;
        refuse.parameter = 84;
        refuse.result = 20;
        refuse.times = 0;
        rig.sim->armFault(refuse);
    }
    QVERIFY(rig.join());
    QWidget* page = rig.stack->widget(MainStackedWidget::AboutPage);
    QCOMPARE(page->objectName(), QStringLiteral("aboutPage"));
    // A value of an earlier query stays hidden until this one's parameter 84 arrives.
    child<QLabel>(page, "labelBootloaderVersion")->setText("FFFF");
    QVERIFY(rig.open(QStringLiteral("О ККТ"), MainStackedWidget::AboutPage));
    const regsim::RegisterState state = rig.sim->state();
    QCOMPARE(child<QLabel>(page, "labelModel")->text(), state.model);
    QCOMPARE(child<QLabel>(page, "labelNumber")->text(), state.factoryNumber);
    QCOMPARE(child<QLabel>(page, "labelBrand")->text(), state.maker);
    QCOMPARE(child<QLabel>(page, "labelVersion")->text(), QString::number(state.version));
    QCOMPARE(child<QLabel>(page, "labelBuild")->text(), QString::number(state.build));
    auto* version = child<QLabel>(page, "labelBootloaderVersion");
    // isHidden() tells whether the label itself was hidden, whereas isVisible() also depends on
    // its parents being on screen. The title has to follow the value, or it would stand alone.
    QCOMPARE(version->isHidden(), shown.isEmpty());
    QCOMPARE(child<QLabel>(page, "labelBootloaderVersionTitle")->isHidden(), shown.isEmpty());
    // When the labels are hidden their text does not matter, so the FFFF set above may remain
    // there.
    if (!shown.isEmpty())
        QCOMPARE(version->text(), shown);
    // A refused parameter 84 is not an error for the user: it hides two labels and shows no box.
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// An answer without the register's data: each empty field says so, and an answer with none at
// all is told in a box.
void TestConfigPages::aboutWithoutData_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("told");
    QTest::newRow("nothing at all") << QString() << true;
    QTest::newRow("the model alone") << QStringLiteral("Тальвир-77Ф") << false;
}

void TestConfigPages::aboutWithoutData()
{
    QFETCH(QString, model);
    QFETCH(bool, told);
    FormAbout page;
    QSignalSpy errors(&page, qOverload<QString>(&TBaseWidget::signalError));
    QString empty;
    // The slot is called directly, without a register, which allows an answer with four empty
    // texts or with five.
    page.slotAbout(FormAbout::SessionAbout, empty, model, empty, empty, empty);
    QCOMPARE(child<QLabel>(&page, "labelModel")->text(),
             model.isEmpty() ? QStringLiteral("нет данных") : model);
    for (const char* name : {"labelNumber", "labelBrand", "labelVersion", "labelBuild"})
        QCOMPARE(child<QLabel>(&page, name)->text(), QStringLiteral("нет данных"));
    // One filled field is enough to keep the page quiet, so the model alone gives no error
    // although the other four labels say there is no data.
    QCOMPARE(errors.count(), told ? 1 : 0);
    if (told)
        QVERIFY2(errors.first().first().toString().startsWith(
                     QStringLiteral("ККТ не передала сведения о себе: модель, заводской номер")),
                 qPrintable(errors.first().first().toString()));
}

// Creates the QApplication that the widgets need and runs the private slots in the order they are
// declared. The .moc include has to follow because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_MAIN(TestConfigPages)
#include "tst_configpages.moc"
