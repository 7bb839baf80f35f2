// Sending to the ОФД, pages 13 and 14, the whole way from the operation page: the simulator over
// a pseudo-terminal as the register, a QTcpServer on 127.0.0.1 as the ОФД server, the waits
// shortened through the pages' seams.
#include "dialogdriver.h"
#include "nakopavariants.h"
#include "ofddialogsend.h"
#include "ofdserver.h"
#include "operationrig.h"
#include "qtcpclient.h"
#include "screenshots.h"
#include "sendpage6_0.h"
#include "sendpage6_1.h"
#include "tofdlist.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{

constexpr int ServerWaitMs = 400;
constexpr int DeviceWaitMs = 2500;
constexpr int CollectMs = 150;
constexpr int MessageBytes = 40;
const QString Success = QStringLiteral("Cообщений для передачи ОФД: 0");

// A message the ФН holds for document n: its number first, padded to a fixed length so that
// the server knows where each one ends.
QByteArray messageFor(quint32 number)
{
    QByteArray message = QByteArray("message-") + QByteArray::number(number) + '-';
    return message.leftJustified(MessageBytes, '.');
}

QByteArray u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    return bytes;
}

enum class Ticket
{
    Clears,
    KeepsTwo,
    KeepsAll,
    Refused
};
} // namespace

Q_DECLARE_METATYPE(OfdServer::Mode)
Q_DECLARE_METATYPE(Ticket)

class TestSendPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void addressPageStartsFromTheRegister();
    void addressPickedInTheDirectory();
    void wholePath_data();
    void wholePath();
    void refusingServerGetsTenReconnects();
    void silentServerShowsEachAttempt();
    void wholeAnswersGoAtOnce();
    void emptyQueueEndsThePass();
    void nothingGoesOnAfterAnError();
    void silentRegister();
    void stopDuringTheWait_data();
    void stopDuringTheWait();
    // Under a real display (KD_SHOTS_DIR set): the pages as the user sees them.
    void screenshots();

private:
    // The register with count messages for the ОФД, read by the operation page; the wizard
    // then on page 13 with the register's server.
    bool toAddressPage(int count, quint16 serverPort);
    // On to page 14.
    SendPage6_1* toSendPage();
    QString errorText() const;
    QStringList commandsSince(int from) const { return rig->commandsSince(from); }
    QAbstractButton* button(QWizard::WizardButton which) const { return rig->wizard->button(which); }

    QTemporaryDir tmp;
    std::unique_ptr<OperationRig> rig;
    std::unique_ptr<OfdServer> server;
    SendPage6_1* send = nullptr;
};

void TestSendPages::initTestCase()
{
    QVERIFY(tmp.isValid());
    OperationRig::setUpTestCase(tmp.path(), DeviceWaitMs);
    SendPage6_1::setIntervals(ServerWaitMs, DeviceWaitMs, CollectMs);
    qRegisterMetaType<OfdServer::Mode>();
}

void TestSendPages::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
    SendPage6_1::setIntervals(0, 0, 0);
}

void TestSendPages::init()
{
    SendPage6_1::setIntervals(ServerWaitMs, DeviceWaitMs, CollectMs);
    rig.reset(new OperationRig);
    server.reset(new OfdServer);
    QVERIFY(server->listen());
    server->setExpectedLength(MessageBytes);
    send = nullptr;
}

void TestSendPages::cleanup()
{
    rig.reset();
    server.reset();
}

bool TestSendPages::toAddressPage(int count, quint16 serverPort)
{
    regsim::RegisterState state = OperationRig::servedState();
    for (int i = 0; i < count; ++i)
    {
        regsim::ArchiveDocument document;
        document.ffdType = 3;
        document.number = quint32(2 + i);
        document.time = 1774751400u + quint32(i);
        state.archive.append(document);
        state.ofdQueue.append(
            regsim::OfdMessage{document.number, document.time, messageFor(document.number)});
    }
    state.documentCounter = quint32(1 + count);
    const QString why = rig->plug(RigLine::Pty, state);
    if (!why.isEmpty())
    {
        qWarning() << why;
        return false;
    }
    rig->sim->setParameter(61, QByteArray("127.0.0.1"));
    rig->sim->setParameter(62, u16(serverPort));
    return rig->openAndSettle() && rig->choose("radioButtonTransmissionFD", OperationPage4::PageTransmission);
}

SendPage6_1* TestSendPages::toSendPage()
{
    rig->wizard->next();
    if (rig->wizard->currentId() != nakopaWizard::SendPage)
        return nullptr;
    return qobject_cast<SendPage6_1*>(rig->wizard->currentPage());
}

QString TestSendPages::errorText() const
{
    QWidget* error = send->findChild<QWidget*>("error");
    if (!error->isVisible())
        return QString();
    return error->findChild<QLabel*>("labelError")->text();
}

// ---- page 13

void TestSendPages::addressPageStartsFromTheRegister()
{
    QVERIFY(toAddressPage(1, 7071));
    auto* address = rig->wizard->currentPage()->findChild<QLineEdit*>("lineEditAddress");
    auto* port = rig->wizard->currentPage()->findChild<QSpinBox*>("spinBoxPort");
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(port->value(), 7071);
    QVERIFY(!button(QWizard::CustomButton1)->isVisible());
    QVERIFY(button(QWizard::NextButton)->isEnabled());

    // The address is mandatory.
    address->clear();
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    address->setText(QStringLiteral("ofd.example.test"));
    port->setValue(9);
    QVERIFY(button(QWizard::NextButton)->isEnabled());

    // Back on the operation page its "Обновить" is there again; coming back reloads the
    // register's values over the edits.
    rig->wizard->back();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::OperationPage));
    QVERIFY(button(QWizard::CustomButton1)->isVisible());
    rig->wizard->next();
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(port->value(), 7071);
}

void TestSendPages::addressPickedInTheDirectory()
{
    TOfdList list;
    for (const auto& row : {qMakePair(QStringLiteral("ОФД Север"), QStringLiteral("ofd-north.example.test")),
                            qMakePair(QStringLiteral("ОФД Юг"), QStringLiteral("127.0.0.1"))})
    {
        TOfdEntry entry;
        entry.setName(row.first);
        entry.setId(QStringLiteral("7700000017"));
        entry.setAddress(row.second);
        entry.setPort(row.second == QLatin1String("127.0.0.1") ? server->port() : 7777);
        list.append(entry);
    }
    QVERIFY(list.save());

    // The register points at a server that is not there; the directory's row is used.
    QVERIFY(toAddressPage(1, 1));
    QWizardPage* page = rig->wizard->currentPage();
    bool shown = false;
    whenModal<OFDDialogSend>(
        [&shown](OFDDialogSend* dialog)
        {
            QTableWidget* table = dialog->findChild<QTableWidget*>("tableWidgetSelectOFD");
            shown = table->rowCount() == 2 && table->isColumnHidden(1);
            table->selectRow(1);
            press(dialog, QDialogButtonBox::Ok);
        });
    page->findChild<QToolButton*>("pushButtonOFD")->click();
    QVERIFY(shown);
    QCOMPARE(page->findChild<QLineEdit*>("lineEditAddress")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(page->findChild<QSpinBox*>("spinBoxPort")->value(), int(server->port()));

    // Cancel keeps what is there.
    whenModal<OFDDialogSend>([](OFDDialogSend* dialog) { press(dialog, QDialogButtonBox::Cancel); });
    page->findChild<QToolButton*>("pushButtonOFD")->click();
    QCOMPARE(page->findChild<QSpinBox*>("spinBoxPort")->value(), int(server->port()));

    send = toSendPage();
    QVERIFY(send);
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Done, 10000);
    QCOMPARE(server->messages(), QList<QByteArray>{messageFor(2)});
}

// ---- page 14, the whole way

void TestSendPages::wholePath_data()
{
    QTest::addColumn<OfdServer::Mode>("mode");
    QTest::addColumn<Ticket>("ticket");
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("error");

    const QStringList three = {"1/3", "2/3", "3/3"};
    QTest::newRow("three messages") << OfdServer::Answer << Ticket::Clears << three << QList<int>{2, 3, 4}
                                    << 0;
    // Every message reaches the server once, though it closes after each answer.
    QTest::newRow("server closes after each answer")
        << OfdServer::AnswerAndClose << Ticket::Clears << three << QList<int>{2, 3, 4} << 0;
    QTest::newRow("answer in two pieces")
        << OfdServer::Split << Ticket::Clears << three << QList<int>{2, 3, 4} << 0;
    // The first two tickets leave the first message waiting: two are left, a second pass
    // sends them.
    QTest::newRow("two still waiting")
        << OfdServer::Answer << Ticket::KeepsTwo << QStringList{"1/3", "2/3", "3/3", "0/2", "1/2", "2/2"}
        << QList<int>{2, 2, 2, 3, 4} << 0;
    QTest::newRow("tickets clear nothing")
        << OfdServer::Answer << Ticket::KeepsAll << three << QList<int>{2, 2, 2} << 0x101E;
    // The ФН refuses the ticket: its text, and nothing more goes out.
    QTest::newRow("ticket refused") << OfdServer::Answer << Ticket::Refused << QStringList() << QList<int>{2}
                                    << 288;
    // Above what 0xA2 carries: a failed attempt each time.
    QTest::newRow("answer too long") << OfdServer::Oversized << Ticket::Clears << QStringList()
                                     << QVector<int>(11, 2).toList() << 0x101E;
    QTest::newRow("silent server") << OfdServer::Silent << Ticket::Clears << QStringList()
                                   << QVector<int>(11, 2).toList() << 0x101E;
}

void TestSendPages::wholePath()
{
    QFETCH(OfdServer::Mode, mode);
    QFETCH(Ticket, ticket);
    QFETCH(QStringList, bar);
    QFETCH(QList<int>, sent);
    QFETCH(int, error);

    server->setMode(mode);
    QVERIFY(toAddressPage(3, server->port()));
    if (ticket == Ticket::KeepsTwo)
        rig->sim->setTicketsKeepMessages(2);
    else if (ticket == Ticket::KeepsAll)
        rig->sim->setTicketsKeepMessages(-1);
    else if (ticket == Ticket::Refused)
    {
        regsim::FaultSpec refusal;
        refusal.command = 0xA2;
        refusal.result = 288;
        refusal.resultData = QByteArray::fromHex("0100");
        rig->sim->armFault(refusal);
    }
    const int logStart = rig->sim->commandLog().size();

    QStringList seen;
    send = qobject_cast<SendPage6_1*>(rig->wizard->builtPage(nakopaWizard::SendPage));
    auto* progress = send->findChild<QProgressBar*>("progressBar");
    connect(progress, &QProgressBar::valueChanged, progress,
            [&seen, progress](int value)
            {
                if (value >= 0 && progress->isVisible())
                    seen << QStringLiteral("%1/%2").arg(value).arg(progress->maximum());
            });
    QVERIFY(toSendPage() == send);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->maximum(), 3);
    QVERIFY(button(QWizard::CustomButton2)->isVisible());
    QVERIFY(!button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(!button(QWizard::CustomButton1)->isVisible());
    QVERIFY(!button(QWizard::FinishButton)->isEnabled());

    const auto ended = [this]()
    { return send->state() == SendPage6_1::State::Done || send->state() == SendPage6_1::State::Failed; };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 30000);

    QList<QByteArray> messages;
    for (int number : sent)
        messages << messageFor(quint32(number));
    QCOMPARE(server->messages(), messages);
    QCOMPARE(seen.mid(0, bar.size()), bar);
    QVERIFY(button(QWizard::FinishButton)->isEnabled());
    if (error == 0)
    {
        QCOMPARE(send->state(), SendPage6_1::State::Done);
        QCOMPARE(send->findChild<QLabel*>("labelStatus")->text(), Success);
        QVERIFY(send->findChild<QLabel*>("labelSuccess")->isVisible());
        QVERIFY(!progress->isVisible());
        QVERIFY(button(QWizard::CustomButton2)->isEnabled());
        const regsim::RegisterState after = rig->sim->state();
        QVERIFY(after.ofdQueue.isEmpty());
        for (const regsim::ArchiveDocument& document : after.archive)
            QVERIFY2(document.number == 1 || document.confirmed,
                     qPrintable(QString::number(document.number)));
        QCOMPARE(commandsSince(logStart).last(), QStringLiteral("5C:204"));
        // "В начало": back to the operation page, which reads the register again.
        button(QWizard::CustomButton2)->click();
        QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::OperationPage));
        QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 10000);
        QCOMPARE(send->state(), SendPage6_1::State::Idle);
        return;
    }
    QCOMPARE(send->state(), SendPage6_1::State::Failed);
    QVERIFY2(errorText().startsWith(rig->wizard->errorTable()->errorText(quint16(error))),
             qPrintable(errorText()));
    QVERIFY(!progress->isVisible());
    QVERIFY(!send->findChild<QLabel*>("labelSuccess")->isVisible());
    // A way on after every error: again, back to the server's address, or the start.
    QVERIFY(button(QWizard::CustomButton1)->isVisible());
    QVERIFY(button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(button(QWizard::BackButton)->isVisible());
    QVERIFY(button(QWizard::BackButton)->isEnabled());
    // The refused 0xA2 is not carried out, so not logged; no 0xA1 follows it.
    if (ticket == Ticket::Refused)
        QCOMPARE(commandsSince(logStart), QStringList({"A1"}));
    if (mode == OfdServer::Silent || mode == OfdServer::Oversized)
        QCOMPARE(server->connections(), 11);
}

void TestSendPages::refusingServerGetsTenReconnects()
{
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    QVERIFY(toAddressPage(2, port));
    send = qobject_cast<SendPage6_1*>(rig->wizard->builtPage(nakopaWizard::SendPage));
    auto* client = send->findChild<QTCPClient*>();
    QVERIFY(client);
    QSignalSpy refusals(client, &QTCPClient::signalError);
    QVERIFY(toSendPage() == send);
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Failed, 20000);
    // The server is named, and what it did.
    QCOMPARE(errorText(), QStringLiteral("Ошибка передачи фискальных данных на сервер ОФД\n"
                                         "Сервер 127.0.0.1:%1 отказал в соединении (попыток: 11).")
                              .arg(port));
    // The first try and ten more.
    QCOMPARE(refusals.count(), 11);
    QCOMPARE(send->reconnects(), quint16(11));
    QCOMPARE(rig->sim->state().ofdQueue.size(), 2);
}

void TestSendPages::silentServerShowsEachAttempt()
{
    server->setMode(OfdServer::Silent);
    QVERIFY(toAddressPage(2, server->port()));
    send = toSendPage();
    QVERIFY(send);
    const QString name = QStringLiteral("127.0.0.1:%1").arg(server->port());
    auto* attempt = send->findChild<QLabel*>("labelAttempt");
    QVERIFY(attempt);
    // Each failed attempt is told while the next one runs.
    QTRY_COMPARE_WITH_TIMEOUT(attempt->text(),
                              QStringLiteral("Попытка 3 из 11: сервер %1 не отвечает").arg(name),
                              4 * ServerWaitMs);
    QVERIFY(attempt->isVisible());
    QVERIFY(send->findChild<QProgressBar*>("progressBar")->isVisible());
    saveShot(rig->wizard.get(), QStringLiteral("page14-attempt.png"));
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Failed, 20 * ServerWaitMs);
    QCOMPARE(errorText(), QStringLiteral("Ошибка передачи фискальных данных на сервер ОФД\n"
                                         "Сервер %1 не отвечает (попыток: 11).")
                              .arg(name));
    QVERIFY(!attempt->isVisible());
    saveShot(rig->wizard.get(), QStringLiteral("page14-server-given-up.png"));

    // «Обновить» tries again; the server answers now.
    server->setMode(OfdServer::Answer);
    button(QWizard::CustomButton1)->click();
    QCOMPARE(rig->wizard->currentPage(), send);
    QVERIFY(!button(QWizard::CustomButton1)->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Done, 20000);
    QCOMPARE(errorText(), QString());
    QVERIFY(rig->sim->state().ofdQueue.isEmpty());
}

void TestSendPages::wholeAnswersGoAtOnce()
{
    // The server's answers tell their length: each is taken as soon as it is in, not after
    // the longest collection (7 × 5 s).
    constexpr int Messages = 7;
    SendPage6_1::setIntervals(QTCPClient::DefaultCollectWait, DeviceWaitMs, 0);
    server->setSessionAnswers(true);
    QVERIFY(toAddressPage(Messages, server->port()));
    QElapsedTimer clock;
    clock.start();
    send = toSendPage();
    QVERIFY(send);
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Done,
                              Messages * QTCPClient::DefaultCollectWait);
    const qint64 took = clock.elapsed();
    QCOMPARE(server->messages().size(), Messages);
    QVERIFY(rig->sim->state().ofdQueue.isEmpty());
    // A loose bound on a loaded machine; the figure itself is the bench's.
    QVERIFY2(took < Messages * QTCPClient::DefaultCollectWait / 3, qPrintable(QString::number(took)));
}

void TestSendPages::emptyQueueEndsThePass()
{
    QVERIFY(toAddressPage(3, server->port()));
    // Sent meanwhile by other means: the ФН answers 0xA1 with flag 0.
    rig->sim->modifyState(
        [](regsim::RegisterState& state)
        {
            state.ofdQueue.clear();
            for (regsim::ArchiveDocument& document : state.archive)
                document.confirmed = true;
        });
    const int logStart = rig->sim->commandLog().size();
    send = toSendPage();
    QVERIFY(send);
    // Well before the register's wait would have run out.
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Done, DeviceWaitMs - 500);
    QCOMPARE(commandsSince(logStart), QStringList({"A1", "5C:204"}));
    QCOMPARE(send->findChild<QLabel*>("labelStatus")->text(), Success);
    QVERIFY(server->messages().isEmpty());
}

void TestSendPages::nothingGoesOnAfterAnError()
{
    server->setMode(OfdServer::Silent);
    QVERIFY(toAddressPage(2, server->port()));
    send = toSendPage();
    QVERIFY(send);
    QTRY_COMPARE(server->messages().size(), 1);
    QCOMPARE(send->state(), SendPage6_1::State::WaitingServer);
    const int logStart = rig->sim->commandLog().size();

    // An error while the page waits for the server (a late report of the register, say).
    rig->wizard->slotError(0x1011);
    QCOMPARE(send->state(), SendPage6_1::State::Failed);
    QCOMPARE(errorText(), QStringLiteral("ККТ не отвечает."));
    auto* client = send->findChild<QTCPClient*>();
    QVERIFY(!client->isConnected());
    // Longer than the server's wait: no reconnection, no command, the message stays.
    QTest::qWait(3 * ServerWaitMs);
    QCOMPARE(server->connections(), 1);
    QCOMPARE(server->messages().size(), 1);
    QVERIFY(commandsSince(logStart).isEmpty());
    QCOMPARE(errorText(), QStringLiteral("ККТ не отвечает."));
}

void TestSendPages::silentRegister()
{
    QVERIFY(toAddressPage(1, server->port()));
    regsim::FaultSpec silent;
    silent.command = 0xA1;
    silent.silent = true;
    rig->sim->armFault(silent);
    send = toSendPage();
    QVERIFY(send);
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Failed, 3 * DeviceWaitMs);
    QCOMPARE(errorText(), QStringLiteral("ККТ не отвечает."));
    QVERIFY(server->messages().isEmpty());
    QVERIFY(!send->findChild<QTCPClient*>()->isConnected());
}

void TestSendPages::stopDuringTheWait_data()
{
    QTest::addColumn<bool>("registerSilent");
    QTest::newRow("a server that accepts and never answers") << false;
    QTest::newRow("a register that does not answer 0xA1") << true;
}

void TestSendPages::stopDuringTheWait()
{
    QFETCH(bool, registerSilent);
    // Waits long enough that only the stop can end them within the test's bounds.
    constexpr int LongWaitMs = 3000;
    SendPage6_1::setIntervals(LongWaitMs, 3 * LongWaitMs, CollectMs);
    server->setMode(OfdServer::Silent);
    QVERIFY(toAddressPage(2, server->port()));
    if (registerSilent)
    {
        regsim::FaultSpec silent;
        silent.command = 0xA1;
        silent.silent = true;
        rig->sim->armFault(silent);
    }
    const QList<regsim::OfdMessage> queued = rig->sim->state().ofdQueue;
    const int logStart = rig->sim->commandLog().size();
    send = toSendPage();
    QVERIFY(send);
    const SendPage6_1::State waiting =
        registerSilent ? SendPage6_1::State::ReadingMessage : SendPage6_1::State::WaitingServer;
    if (registerSilent)
        QTRY_COMPARE(send->state(), waiting);
    else
        QTRY_COMPARE(server->messages().size(), 1);
    QCOMPARE(send->state(), waiting);
    // A command the register keeps silent on is not carried out.
    const QStringList carriedOut = registerSilent ? QStringList() : QStringList({"A1"});
    QVERIFY(!button(QWizard::FinishButton)->isEnabled());

    auto* stop = send->findChild<QPushButton*>("pushButtonStop");
    QVERIFY(stop);
    QVERIFY(stop->isVisible());
    QVERIFY(stop->isEnabled());
    QCOMPARE(stop->text(), QStringLiteral("Остановить"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button(QWizard::FinishButton)->isEnabled(), 1000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(send->state(), SendPage6_1::State::Stopped);
    QVERIFY(!stop->isVisible());
    QVERIFY(!send->findChild<QProgressBar*>("progressBar")->isVisible());
    QCOMPARE(errorText(), QString());
    QCOMPARE(send->findChild<QLabel*>("labelStatus")->text(),
             QStringLiteral("Передача остановлена. Сообщения, не принятые ОФД, остались в ФН; их можно "
                            "передать снова кнопкой «Обновить»."));
    // The ways on of an ended page: again, back to the address, the start.
    QVERIFY(button(QWizard::CustomButton1)->isVisible());
    QVERIFY(button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(button(QWizard::BackButton)->isVisible());

    // Past the wait that was running: no other attempt, no ticket; the ФН keeps every message.
    QTest::qWait(LongWaitMs + 500);
    QCOMPARE(server->connections(), 1);
    QCOMPARE(commandsSince(logStart), carriedOut);
    const regsim::RegisterState after = rig->sim->state();
    QCOMPARE(after.ofdQueue.size(), queued.size());
    for (int i = 0; i < queued.size(); ++i)
        QCOMPARE(after.ofdQueue.at(i).message, queued.at(i).message);
    QCOMPARE(send->state(), SendPage6_1::State::Stopped);

    // «Обновить» sends them once the server answers.
    if (registerSilent)
        return;
    server->setMode(OfdServer::Answer);
    button(QWizard::CustomButton1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Done, 20000);
    QVERIFY(rig->sim->state().ofdQueue.isEmpty());
}

// ---- pictures

void TestSendPages::screenshots()
{
    const QString folder = qEnvironmentVariable("KD_SHOTS_DIR");
    if (folder.isEmpty())
        QSKIP("pictures only on a real display, into KD_SHOTS_DIR");
    const auto shoot = [this, &folder](const QString& name)
    {
        rig->wizard->move(0, 0);
        QTest::qWait(300);
        QVERIFY(rig->wizard->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    };

    // Page 13, then page 14 while the server keeps the second answer back.
    server->setMode(OfdServer::Slow);
    server->setSlowDelay(250);
    SendPage6_1::setIntervals(2000, DeviceWaitMs, CollectMs);
    QVERIFY(toAddressPage(3, server->port()));
    shoot(QStringLiteral("page13"));
    send = toSendPage();
    QVERIFY(send);
    QTRY_COMPARE_WITH_TIMEOUT(send->findChild<QProgressBar*>("progressBar")->value(), 1, 10000);
    shoot(QStringLiteral("page14-working"));
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Done, 20000);
    shoot(QStringLiteral("page14-done"));
    rig.reset(new OperationRig);

    // A server that refuses.
    SendPage6_1::setIntervals(ServerWaitMs, DeviceWaitMs, CollectMs);
    const quint16 closed = server->port();
    server->close();
    QVERIFY(toAddressPage(1, closed));
    send = toSendPage();
    QVERIFY(send);
    QTRY_COMPARE_WITH_TIMEOUT(send->state(), SendPage6_1::State::Failed, 20000);
    shoot(QStringLiteral("page14-failed"));
}

QTEST_MAIN(TestSendPages)
#include "tst_sendpages.moc"
