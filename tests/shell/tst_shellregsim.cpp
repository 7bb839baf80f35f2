// The page stack joined to the register simulator over a real link (Wi-Fi over loopback TCP, or
// RS-232 over a pseudo-terminal): pauses and their dialog, the command-in-progress dialog, the
// shell's tasks and their chains, the background ОФД exchange with a loopback ОФД server, and a
// register that stops answering. What reaches the register is read from the simulator's logs
// and, for the confirmation bytes, from a recording relay on the Wi-Fi wire.

#include "connection/connectionfixture.h"
#include "connection/stackregsim.h"
#include "errorboxes.h"
#include "programstore.h"

#include "osdpretty.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tdialogserialnumber.h"
#include "terror.h"
#include "trequestlock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{

QByteArray u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

// Relays one TCP port to another on loopback and keeps every byte sent towards the register,
// so that the bytes between the frames (the pause confirmations) can be counted. Runs on its
// own thread: the Wi-Fi link's probe blocks the test's thread while it waits for the register.
class RelayWorker : public QObject
{
public:
    explicit RelayWorker(quint16 target) : target(target) {}
    QTcpServer* server = nullptr;
    quint16 target;
    QMutex mutex;
    QByteArray upstream;

    void listen()
    {
        server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost, 0);
        connect(server, &QTcpServer::newConnection, this,
                [this]()
                {
                    while (QTcpSocket* in = server->nextPendingConnection())
                    {
                        auto* out = new QTcpSocket(in);
                        out->connectToHost(QHostAddress::LocalHost, target);
                        connect(in, &QTcpSocket::readyRead, out,
                                [this, in, out]()
                                {
                                    const QByteArray bytes = in->readAll();
                                    {
                                        QMutexLocker lock(&mutex);
                                        upstream += bytes;
                                    }
                                    out->write(bytes);
                                });
                        connect(out, &QTcpSocket::readyRead, in, [in, out]() { in->write(out->readAll()); });
                        connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
                        connect(out, &QTcpSocket::disconnected, in, [in]() { in->disconnectFromHost(); });
                    }
                });
    }
};

class WireTap
{
public:
    explicit WireTap(quint16 target) : worker(new RelayWorker(target))
    {
        worker->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            worker, [this]() { worker->listen(); }, Qt::BlockingQueuedConnection);
    }
    ~WireTap()
    {
        QMetaObject::invokeMethod(
            worker, [this]() { delete worker; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    quint16 port() const { return worker->server->serverPort(); }
    void clear()
    {
        QMutexLocker lock(&worker->mutex);
        worker->upstream.clear();
    }
    // The bytes sent towards the register outside command frames (STX, two length bytes,
    // then that many bytes), in order.
    QList<quint8> loneBytes() const
    {
        QByteArray wire;
        {
            QMutexLocker lock(&worker->mutex);
            wire = worker->upstream;
        }
        QList<quint8> lone;
        int i = 0;
        while (i < wire.size())
        {
            if (quint8(wire[i]) == 0x02 && i + 2 < wire.size())
            {
                i += 3 + (quint8(wire[i + 1]) | (quint8(wire[i + 2]) << 8));
                continue;
            }
            lone << quint8(wire[i]);
            ++i;
        }
        return lone;
    }

private:
    QThread thread;
    RelayWorker* worker;
};

// Acts once on the first visible top-level widget of type T (a modal dialog opened from a slot
// under test); polls, as the dialog's own loop runs the events.
template <class T> class WhenShown
{
public:
    explicit WhenShown(std::function<void(T*)> act)
    {
        QObject::connect(&timer, &QTimer::timeout,
                         [this, act]()
                         {
                             for (QWidget* widget : QApplication::topLevelWidgets())
                             {
                                 auto* found = qobject_cast<T*>(widget);
                                 if (found && found->isVisible() && !done)
                                 {
                                     done = true;
                                     act(found);
                                 }
                             }
                         });
        timer.start(20);
    }
    bool done = false;

private:
    QTimer timer;
};

// A register behind a real link and a page stack joined to it, as the program runs it.
struct Rig : StackRegsim
{
    std::unique_ptr<WireTap> tap;

    explicit Rig(Wire wire, bool tapped = false) : StackRegsim(wire)
    {
        if (tapped && reg.wifiPort() != 0)
            tap = std::make_unique<WireTap>(reg.wifiPort());
    }
    // As the shared rig, with the Wi-Fi link sent through the tap when there is one.
    bool join(bool exchange = false, const std::function<void(MainStackedWidget&)>& prepare = {})
    {
        const bool joined =
            StackRegsim::join(exchange,
                              [&](MainStackedWidget& joining)
                              {
                                  if (prepare)
                                      prepare(joining);
                                  if (tap)
                                      WiFiThread::writeSettings(1, QStringLiteral("127.0.0.1"), tap->port());
                              });
        if (tap)
            tap->clear();
        return joined;
    }
    QList<quint8> commands() const
    {
        QList<quint8> codes;
        for (const auto& entry : sim->commandLog())
            codes << entry.command;
        return codes;
    }
    QList<regsim::RegisterSimulator::CommandLogEntry> log(quint8 command) const
    {
        QList<regsim::RegisterSimulator::CommandLogEntry> found;
        for (const auto& entry : sim->commandLog())
            if (entry.command == command)
                found << entry;
        return found;
    }
    QList<quint16> documentTypes() const
    {
        QList<quint16> types;
        for (const auto& entry : sim->documentLog())
            if (entry.result == 0)
                types << entry.documentType;
        return types;
    }
    bool idle() const
    {
        return !stack->protocolLayer()->isBusy() && stack->protocolLayer()->queuedFrames() == 0;
    }
};

// The loopback ОФД server: keeps what each connection sent and answers it with a ticket.
class OfdServer : public QObject
{
public:
    QTcpServer server;
    QList<QByteArray> received;
    QByteArray ticket = QByteArray::fromHex("AABBCC");

    OfdServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this,
                [this]()
                {
                    while (QTcpSocket* socket = server.nextPendingConnection())
                    {
                        const int index = received.size();
                        received << QByteArray();
                        connect(socket, &QTcpSocket::readyRead, this,
                                [this, socket, index]()
                                {
                                    const bool first = received[index].isEmpty();
                                    received[index] += socket->readAll();
                                    // The message comes in one write; the ticket follows once it is in.
                                    if (first)
                                        QTimer::singleShot(30, socket,
                                                           [this, socket]() { socket->write(ticket); });
                                });
                        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    }
                });
    }
};

enum class PauseAnswer
{
    Retry,
    Escape,
    AbortButton
};

} // namespace

Q_DECLARE_METATYPE(PauseAnswer)

class TestShellRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void pauseDialog_data();
    void pauseDialog();
    void progressDialog_data();
    void progressDialog();

    void oneOffTest();
    void printLogo();
    void identification_data();
    void identification();
    void initFN_data();
    void initFN();
    void reports_data();
    void reports();

    void ofdExchange();
    void refusedTicketToldOnce();
    void scanStopsExchange_data();
    void scanStopsExchange();

    void silentRegister_data();
    void silentRegister();

private:
    QTemporaryDir tmp;
};

void TestShellRegsim::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestShellRegsim::init()
{
    store().clear();
    // No update check of the program's own at construction.
    store().setValue("Update", 1);
}

// ---- the pause dialog

void TestShellRegsim::pauseDialog_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<PauseAnswer>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    const QString s2C =
        QStringLiteral("Готовность дисплея - нет\nСостояние датчика денежного ящика - замкнут\n"
                       "Режим работы - основной\nОшибка принтера - нет\nОтрезной нож - включен\n"
                       "Конец бумаги - да\n");
    const QString s00 =
        QStringLiteral("Готовность дисплея - нет\nСостояние датчика денежного ящика - замкнут\n"
                       "Режим работы - технологический\nОшибка принтера - да\n"
                       "Отрезной нож - включен\nКонец бумаги - нет\n");
    const QString s3F =
        QStringLiteral("Готовность дисплея - да\nСостояние датчика денежного ящика - разомкнут\n"
                       "Режим работы - основной\nОшибка принтера - нет\nОтрезной нож - выключен\n"
                       "Конец бумаги - да\n");
    const QString s13 =
        QStringLiteral("Готовность дисплея - да\nСостояние датчика денежного ящика - разомкнут\n"
                       "Режим работы - технологический\nОшибка принтера - да\n"
                       "Отрезной нож - выключен\nКонец бумаги - нет\n");
    QTest::newRow("Wi-Fi, Продолжить") << Wire::WiFiTcp << PauseAnswer::Retry << 0x2C << s2C;
    QTest::newRow("Wi-Fi, Esc") << Wire::WiFiTcp << PauseAnswer::Escape << 0x00 << s00;
    QTest::newRow("Wi-Fi, Прервать") << Wire::WiFiTcp << PauseAnswer::AbortButton << 0x3F << s3F;
    QTest::newRow("RS-232, Продолжить") << Wire::RS232 << PauseAnswer::Retry << 0x13 << s13;
    QTest::newRow("RS-232, Esc") << Wire::RS232 << PauseAnswer::Escape << 0x3F << s3F;
}

void TestShellRegsim::pauseDialog()
{
    QFETCH(Wire, wire);
    QFETCH(PauseAnswer, answer);
    QFETCH(int, status);
    QFETCH(QString, text);
    ErrorBoxes errors;
    Rig rig(wire, true);
    QVERIFY(rig.join());
    MainStackedWidget& stack = *rig.stack;

    regsim::FaultSpec pause;
    pause.command = 0x53;
    pause.documentType = 23;
    pause.pause = true;
    pause.pauseStatus = quint8(status);
    rig.sim->armFault(pause);
    QSignalSpy confirmations(stack.protocolLayer(), &TCommonProtocolLayer::sendSetConfirmation);

    stack.targetCalculationReport()->slotPrintCalculationReport();
    QTRY_VERIFY(stack.pauseDialog()->isVisible());
    QVERIFY(!stack.commandDialog()->isVisible());
    QCOMPARE(stack.pauseDialog()->windowTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(stack.pauseDialog()->status(), text);

    switch (answer)
    {
    case PauseAnswer::Retry:
        QTest::mouseClick(stack.pauseDialog()->retryButton(), Qt::LeftButton);
        break;
    case PauseAnswer::Escape:
        // A second press finds the dialog gone and sends nothing more.
        QTest::keyClick(stack.pauseDialog(), Qt::Key_Escape);
        QTest::keyClick(stack.pauseDialog(), Qt::Key_Escape);
        break;
    case PauseAnswer::AbortButton:
        QTest::mouseClick(stack.pauseDialog()->abortButton(), Qt::LeftButton);
        break;
    }
    QVERIFY(!stack.pauseDialog()->isVisible());
    const quint8 expected = answer == PauseAnswer::Retry ? 0x04 : 0x01;

    if (answer == PauseAnswer::Retry)
    {
        // The register carries the report out.
        QTRY_COMPARE(rig.documentTypes(), QList<quint16>{23});
        QTRY_VERIFY(rig.idle());
        QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    }
    else
    {
        // The register gives the command up with result 10, which the error table shows.
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.boxes.first().title, QStringLiteral("Ошибка"));
        QVERIFY2(errors.boxes.first().text.contains(QStringLiteral("Операция прервана пользователем.")),
                 qPrintable(errors.texts()));
        QVERIFY(errors.boxes.first().text.contains(TError::codeLine(10)));
        QVERIFY(rig.documentTypes().isEmpty());
    }
    QTRY_VERIFY(!stack.commandDialog()->isVisible());
    QTRY_VERIFY(!stack.targetCalculationReport()->requestLock()->isLocked());

    // The register is not left paused: the next report goes through at once.
    stack.targetCalculationReport()->slotPrintCalculationReport();
    QTRY_COMPARE(rig.documentTypes().count(23), answer == PauseAnswer::Retry ? 2 : 1);
    QTRY_VERIFY(!stack.targetCalculationReport()->requestLock()->isLocked());
    QCOMPARE(errors.count(), answer == PauseAnswer::Retry ? 0 : 1);
    QVERIFY(!stack.pauseDialog()->isVisible());

    // Exactly one confirmation went out, on the wire where the relay shows it.
    QCOMPARE(confirmations.count(), 1);
    QCOMPARE(confirmations.first().at(0).value<quint8>(), expected);
    if (rig.tap)
        QCOMPARE(rig.tap->loneBytes(), QList<quint8>{expected});
}

// ---- the command-in-progress dialog

void TestShellRegsim::progressDialog_data()
{
    QTest::addColumn<int>("keepAliveMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("workMs");
    // The register works three times as long as the dialog's silence allows; 0x06 every 50 ms.
    QTest::newRow("keep-alives hold it open") << 50 << 500 << 1500;
    // One 0x06 at the start, then nothing for two seconds: the layer still waits, and so does
    // the dialog.
    QTest::newRow("silence while the layer waits") << 10000 << 150 << 2000;
}

void TestShellRegsim::progressDialog()
{
    QFETCH(int, keepAliveMs);
    QFETCH(int, timeoutMs);
    QFETCH(int, workMs);
    ErrorBoxes errors;
    Rig rig(Wire::WiFiTcp);
    QVERIFY(rig.join());
    MainStackedWidget& stack = *rig.stack;
    TDialogCommandIsExecuted* dialog = stack.commandDialog();
    dialog->setTimeoutInterval(timeoutMs);
    rig.sim->setKeepAliveIntervalMs(keepAliveMs);
    rig.sim->setWorkTimeMs(0x53, workMs);

    // Each close: whether the register had carried the report out by then, and whether the
    // layer still waited for the answer.
    QList<QPair<int, bool>> closes;
    connect(dialog, &QDialog::finished, this,
            [&]() { closes << qMakePair(rig.sim->documentLog().size(), stack.protocolLayer()->isBusy()); });
    stack.targetCalculationReport()->slotPrintCalculationReport();
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Выполнение"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.documentTypes().isEmpty(), workMs + 5000);
    QTRY_VERIFY(rig.idle());
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(!dialog->isTimeoutRunning());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The one close came with the completion: the wait shown is the wait the layer kept.
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes.at(0).first, 1);
}

// ---- the shell's tasks

void TestShellRegsim::oneOffTest()
{
    ErrorBoxes errors;
    Rig rig(Wire::WiFiTcp);
    QVERIFY(rig.join());
    TargetTestCR* task = rig.stack->targetTestCR();
    task->slotTest();
    task->slotTest(); // a second click while the first test runs sends nothing
    QTRY_VERIFY(!task->requestLock()->isLocked());
    QCOMPARE(rig.commands(), QList<quint8>{0x65});
    QCOMPARE(rig.log(0x65).first().data, u16(0));
    QVERIFY(!rig.stack->commandDialog()->isVisible());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestShellRegsim::printLogo()
{
    ErrorBoxes errors;
    Rig rig(Wire::WiFiTcp);
    QVERIFY(rig.join());
    TargetPrintLogo* task = rig.stack->targetPrintLogo();
    task->slotPrintLogo();
    QTRY_VERIFY(!task->requestLock()->isLocked());
    QCOMPARE(rig.commands(), QList<quint8>{0xA0});
    QCOMPARE(rig.log(0xA0).first().data, u16(5)); // the stored logo, by its type alone
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestShellRegsim::identification_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("refuseStatus");
    QTest::addColumn<int>("typed"); // factory number typed into the dialog; 0 cancels it
    QTest::addColumn<bool>("asks");
    QTest::newRow("fiscal mode") << Wire::WiFiTcp << 3 << false << 0 << false;
    QTest::newRow("post-fiscal mode, RS-232") << Wire::RS232 << 7 << false << 0 << false;
    QTest::newRow("ready for fiscalisation") << Wire::WiFiTcp << 1 << false << 1234 << true;
    QTest::newRow("before fiscalisation, RS-232") << Wire::RS232 << 0 << false << 1 << true;
    QTest::newRow("dialog cancelled") << Wire::WiFiTcp << 1 << false << 0 << true;
    QTest::newRow("status read refused") << Wire::WiFiTcp << 3 << true << 77 << true;
}

void TestShellRegsim::identification()
{
    QFETCH(Wire, wire);
    QFETCH(int, phase);
    QFETCH(bool, refuseStatus);
    QFETCH(int, typed);
    QFETCH(bool, asks);
    ErrorBoxes errors;
    Rig rig(wire);
    rig.sim->modifyState([phase](regsim::RegisterState& s) { s.phase = quint8(phase); });
    QVERIFY(rig.join());
    if (refuseStatus)
    {
        regsim::FaultSpec refuse;
        refuse.command = 0x5C;
        refuse.parameter = 200;
        refuse.result = 20;
        rig.sim->armFault(refuse);
    }
    TargetTestCR* task = rig.stack->targetTestCR();

    bool commandDialogOpenAtAsking = true;
    WhenShown<TDialogSerialNumber> answerer(
        [&](TDialogSerialNumber* dialog)
        {
            commandDialogOpenAtAsking = rig.stack->commandDialog()->isVisible();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Введите заводской номер ККТ"));
            if (typed == 0)
            {
                dialog->reject();
            }
            else
            {
                dialog->spinBox()->setValue(typed);
                dialog->accept();
            }
        });
    task->slotIdentificator();
    QTRY_VERIFY_WITH_TIMEOUT(!task->requestLock()->isLocked() && rig.idle() && (!asks || answerer.done),
                             8000);
    QTest::qWait(50);
    QCOMPARE(answerer.done, asks);
    if (asks)
        QVERIFY(!commandDialogOpenAtAsking);

    // The status read comes first; a refusal is skipped without a box.
    const QList<regsim::RegisterSimulator::CommandLogEntry> reads = rig.log(0x5C);
    QCOMPARE(reads.size(), refuseStatus ? 0 : 1);
    if (!refuseStatus)
        QCOMPARE(reads.first().data, u16(200));
    const QList<regsim::RegisterSimulator::CommandLogEntry> tests = rig.log(0x65);
    if (!asks)
    {
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests.first().data, u16(1));
    }
    else if (typed == 0)
    {
        QVERIFY(tests.isEmpty());
    }
    else
    {
        QCOMPARE(tests.size(), 1);
        const QByteArray digits = QByteArray::number(typed).rightJustified(8, '0');
        QCOMPARE(tests.first().data, u16(2) + digits);
        if (phase < 3) // the register takes the typed number as its own before fiscalisation
            QCOMPARE(rig.sim->factoryNumber(), QString::fromLatin1(digits));
    }
    QVERIFY(!rig.stack->commandDialog()->isVisible());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // However the chain ended, the task takes the next click.
    rig.sim->clearCommandLog();
    task->slotTest();
    QTRY_COMPARE(rig.commands(), QList<quint8>{0x65});
    QTRY_VERIFY(!task->requestLock()->isLocked());
}

void TestShellRegsim::initFN_data()
{
    QTest::addColumn<int>("button"); // QMessageBox::Yes or No; 0 presses Esc
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
    QTest::newRow("Esc") << 0;
}

void TestShellRegsim::initFN()
{
    QFETCH(int, button);
    ErrorBoxes errors;
    Rig rig(Wire::WiFiTcp);
    rig.sim->modifyState([](regsim::RegisterState& s) { s.phase = 0; });
    QVERIFY(rig.join());
    QString title, text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    WhenShown<QMessageBox> answerer(
        [&](QMessageBox* box)
        {
            title = box->windowTitle();
            text = box->text();
            defaultButton = box->standardButton(box->defaultButton());
            if (button == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(button))->click();
        });
    TargetInitFN* task = rig.stack->targetInitFN();
    task->slotInitFN();
    QVERIFY(answerer.done);
    QCOMPARE(title, QStringLiteral("Подтверждение"));
    QCOMPARE(text, QStringLiteral("<h3>Выполнить инициализацию ФН?</h3>"));
    QCOMPARE(defaultButton, QMessageBox::No);
    const bool yes = button == QMessageBox::Yes;
    if (yes)
    {
        QTRY_VERIFY(!task->requestLock()->isLocked());
        QTRY_VERIFY(rig.idle());
    }
    else
    {
        QTest::qWait(200);
    }
    QCOMPARE(rig.commands(), yes ? QList<quint8>{0x60} : QList<quint8>{});
    QCOMPARE(rig.sim->state().phase, quint8(yes ? 1 : 0));
    QVERIFY(!rig.stack->commandDialog()->isVisible());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestShellRegsim::reports_data()
{
    QTest::addColumn<int>("task"); // 0 shift report, 1 calculation report
    QTest::addColumn<int>("documentType");
    QTest::addColumn<QString>("tapeTitle");
    // The number the tape shows for it, and the parameter the program reads it from afterwards.
    QTest::addColumn<QString>("tapeNumber");
    QTest::addColumn<int>("parameter");
    // What becomes of that read: 0 answered, 1 refused by the register, 2 no answer. The popup
    // comes all the same, without the number.
    QTest::addColumn<int>("readFault");
    // Printed on request, and told on screen as every document the register makes, with the
    // tape's number where %1 stands.
    QTest::addColumn<QString>("popup");
    // The shift report is no fiscal document: its number is the shift's.
    QTest::newRow("shift report") << 0 << 92 << QStringLiteral("СМЕННЫЙ ОТЧЁТ")
                                  << QStringLiteral("Смена\\s+(\\d+)\\n") << 206 << 0
                                  << QStringLiteral("Сменный отчёт (смена № %1) напечатан");
    QTest::newRow("calculation report")
        << 1 << 23 << QStringLiteral("ОТЧЁТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЁТОВ") << QStringLiteral("ФД (\\d+) ")
        << 200 << 0 << QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН, ФД № %1");
    QTest::newRow("shift report, its shift refused")
        << 0 << 92 << QStringLiteral("СМЕННЫЙ ОТЧЁТ") << QString() << 206 << 1
        << QStringLiteral("Сменный отчёт напечатан");
    QTest::newRow("calculation report, its status refused")
        << 1 << 23 << QStringLiteral("ОТЧЁТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЁТОВ") << QString() << 200 << 1
        << QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН");
    QTest::newRow("calculation report, its status unanswered")
        << 1 << 23 << QStringLiteral("ОТЧЁТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЁТОВ") << QString() << 200 << 2
        << QStringLiteral("Отчёт о текущем состоянии расчетов принят ФН");
}

void TestShellRegsim::reports()
{
    QFETCH(int, task);
    QFETCH(int, documentType);
    QFETCH(QString, tapeTitle);
    QFETCH(QString, tapeNumber);
    QFETCH(int, parameter);
    QFETCH(int, readFault);
    QFETCH(QString, popup);
    ErrorBoxes errors;
    Rig rig(Wire::WiFiTcp);
    // The fourth shift, open.
    rig.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 4;
        });
    QVERIFY(rig.join());
    if (readFault != 0)
    {
        regsim::FaultSpec fault;
        fault.command = 0x5C;
        fault.parameter = parameter;
        fault.result = readFault == 1 ? 20 : -1;
        fault.silent = readFault == 2;
        // The report on settlements reads the ФН's last number before it too: the read after it is hit.
        fault.skip = task == 1 ? 1 : 0;
        rig.sim->armFault(fault);
        rig.stack->protocolLayer()->setAnswerTimeout(400);
    }
    QTemporaryDir tapeDir;
    QVERIFY(tapeDir.isValid());
    const QString tape = tapeDir.filePath(QStringLiteral("tape.txt"));
    rig.sim->setTapeFile(tape);
    MainStackedWidget& stack = *rig.stack;
    TRequestLock* lock = nullptr;
    if (task == 0)
    {
        stack.targetShiftReport()->slotShiftReport();
        lock = stack.targetShiftReport()->requestLock();
    }
    else
    {
        stack.targetCalculationReport()->slotPrintCalculationReport();
        lock = stack.targetCalculationReport()->requestLock();
    }
    QTRY_VERIFY(!lock->isLocked());
    QTRY_VERIFY(rig.idle());
    QCOMPARE(rig.documentTypes(), QList<quint16>{quint16(documentType)});
    // The document, then the read of its number; the fiscal one has the ФН's number read before
    // it as well, to tell a lost answer by.
    QList<quint8> sent = rig.commands();
    if (task == 1)
    {
        QCOMPARE(sent.value(0), quint8(0x5C));
        QCOMPARE(rig.log(0x5C).first().data, u16(quint16(parameter)));
        sent.removeFirst();
    }
    QCOMPARE(sent.value(0), quint8(0x53));
    if (readFault == 0)
    {
        QCOMPARE(sent, (QList<quint8>{0x53, 0x5C}));
        QCOMPARE(rig.log(0x5C).last().data, u16(quint16(parameter)));
    }
    // What a real register would have printed is on the simulator's paper tape.
    QFile printed(tape);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString paper = QString::fromUtf8(printed.readAll());
    QVERIFY(paper.contains(tapeTitle));
    QTRY_VERIFY(stack.popup()->isVisible());
    if (tapeNumber.isEmpty())
    {
        QCOMPARE(stack.popup()->messageText(), popup);
    }
    else
    {
        // The popup's number is the one on the tape: the shift's, or the ФН's of the report.
        const QRegularExpressionMatch number = QRegularExpression(tapeNumber).match(paper);
        QVERIFY2(number.hasMatch(), qPrintable(paper));
        const QString expected =
            task == 0 ? QStringLiteral("4") : QString::number(rig.sim->state().archive.last().number);
        QCOMPARE(number.captured(1), expected);
        QCOMPARE(stack.popup()->messageText(), popup.arg(expected));
    }
    QVERIFY(!stack.commandDialog()->isVisible());
    // A refused read passes without a box; no answer is told as for any command.
    if (readFault == 2)
    {
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.boxes.first().text.contains(TError::codeLine(0x1011)));
    }
    else
    {
        QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    }
}

// ---- the background ОФД exchange

void TestShellRegsim::ofdExchange()
{
    ErrorBoxes errors;
    OfdServer ofd;
    QVERIFY(ofd.server.isListening());
    Rig rig(Wire::WiFiTcp);
    const QByteArray first = QByteArray::fromHex("0102030405060708090A") + QByteArray("первое сообщение");
    const QByteArray second = QByteArray(300, '\x5A');
    // 01.02.2020 10:00 and 11:30 on the register's clock.
    rig.sim->modifyState(
        [&](regsim::RegisterState& s)
        {
            s.phase = 3;
            s.workModes = 0;
            s.ofdQueue.clear();
            s.ofdQueue << regsim::OfdMessage{123, 1580551200, first}
                       << regsim::OfdMessage{124, 1580556600, second};
        });
    rig.sim->setParameter(61, QByteArray("127.0.0.1"));
    rig.sim->setParameter(62, u16(ofd.server.serverPort()));
    rig.sim->setParameter(63, u16(1));
    rig.sim->setParameter(64, u16(1));

    // Short timers on the task: the reads of the connection give its intervals in register
    // seconds, here 40 ms each.
    QList<QString> notifications;
    QVERIFY(rig.join(true,
                     [&](MainStackedWidget& stack)
                     {
                         TargetReadMessageForOFD* task = stack.targetReadMessageForOFD();
                         task->setSecondLength(40);
                         task->setCollectTime(150);
                         task->setServerWait(3000);
                         connect(task, &TargetReadMessageForOFD::signalOSD, this,
                                 [&](QString& text) { notifications << text; });
                     }));
    MainStackedWidget& stack = *rig.stack;

    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->state().ofdQueue.isEmpty(), 15000);
    QCOMPARE(ofd.received, (QList<QByteArray>{first, second}));
    QTRY_COMPARE(notifications.size(), 2);
    QCOMPARE(notifications.at(0), QStringLiteral("Документ 123 от 01.02.2020 10:00 отправлен на сервер ОФД"));
    QCOMPARE(notifications.at(1), QStringLiteral("Документ 124 от 01.02.2020 11:30 отправлен на сервер ОФД"));
    QVERIFY(stack.popup()->isVisible());
    QCOMPARE(stack.popup()->summaryText(), QStringLiteral("Кассадеск"));
    QCOMPARE(stack.popup()->messageText(), notifications.at(1));
    QVERIFY(stack.popup()->hasIcon());
    // Both tickets went to the register unchanged, as 0xA2 type 0.
    const auto tickets = rig.log(0xA2);
    QCOMPARE(tickets.size(), 2);
    QCOMPARE(tickets.at(0).data, QByteArray::fromHex("00000300AABBCC"));
    // The exchange goes on polling, silently.
    QVERIFY(stack.targetReadMessageForOFD()->isPolling());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// The ФН refuses every ticket (result 288, reason "Неверный CRC."), and the exchange polls every
// 40 ms: the message goes to the server again and again, but the refusal is told once, in the
// popup, with its reason, and no box is shown.
void TestShellRegsim::refusedTicketToldOnce()
{
    ErrorBoxes errors;
    OfdServer ofd;
    QVERIFY(ofd.server.isListening());
    Rig rig(Wire::WiFiTcp);
    rig.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.phase = 3;
            s.workModes = 0;
            s.ofdQueue.clear();
            s.ofdQueue << regsim::OfdMessage{321, 1580551200, QByteArray("сообщение")};
        });
    rig.sim->setParameter(61, QByteArray("127.0.0.1"));
    rig.sim->setParameter(62, u16(ofd.server.serverPort()));
    rig.sim->setParameter(63, u16(1));
    rig.sim->setParameter(64, u16(1));
    regsim::FaultSpec refuse;
    refuse.command = 0xA2;
    refuse.result = 288;
    refuse.resultData = QByteArray::fromHex("010005");
    refuse.times = 0;
    rig.sim->armFault(refuse);

    QStringList notices;
    int refusalsTold = 0;
    QVERIFY(rig.join(true,
                     [&](MainStackedWidget& stack)
                     {
                         TargetReadMessageForOFD* task = stack.targetReadMessageForOFD();
                         connect(task, &TargetReadMessageForOFD::signalTicketRefused, this,
                                 [&](quint16, QByteArray&) { ++refusalsTold; });
                         task->setSecondLength(40);
                         task->setCollectTime(60);
                         task->setServerWait(3000);
                         connect(task, &TargetReadMessageForOFD::signalOSD, this,
                                 [&](QString& text) { notices << text; });
                     }));
    MainStackedWidget& stack = *rig.stack;
    QElapsedTimer clock;
    clock.start();
    // Many polls, each refused: the server gets the message every time.
    QTRY_VERIFY_WITH_TIMEOUT(ofd.received.size() >= 8 && clock.elapsed() >= 5000, 20000);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    QCOMPARE(notices, QStringList()); // no "sent" notice for a refused ticket
    const QString shown = stack.popup()->messageText();
    QVERIFY(stack.popup()->isVisible());
    QVERIFY2(shown.startsWith(QString::fromUtf8("Квитанция ОФД не записана в ФН: ")), qPrintable(shown));
    QCOMPARE(shown.count(QString::fromUtf8("Неверный CRC.")), 1);
    QVERIFY(shown.contains(TError::codeLine(288)));
    QCOMPARE(rig.sim->state().ofdQueue.size(), 1);
    QCOMPARE(refusalsTold, 1);
}

// The connection wizard's scan lets go of the link while the exchange is under way: a
// parameter reading or a poll that completes meanwhile must not start the next step, which
// would only meet "no interface" once the link is gone.
void TestShellRegsim::scanStopsExchange_data()
{
    QTest::addColumn<bool>("polling"); // the scan comes during a poll, else during the first reading
    QTest::newRow("during the parameter reading") << false;
    QTest::newRow("during a poll") << true;
}

void TestShellRegsim::scanStopsExchange()
{
    QFETCH(bool, polling);
    ErrorBoxes errors;
    OfdServer ofd;
    QVERIFY(ofd.server.isListening());
    Rig rig(Wire::WiFiTcp);
    rig.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.ofdQueue.clear();
            s.ofdQueue << regsim::OfdMessage{7, 1580551200, QByteArray("сообщение")};
        });
    rig.sim->setParameter(61, QByteArray("127.0.0.1"));
    rig.sim->setParameter(62, u16(ofd.server.serverPort()));
    rig.sim->setParameter(63, u16(1));
    // Polls 300 ms apart, each longer than the parameter reads but shorter than the interval.
    // The step under way takes a while, so the scan starts in the middle of it.
    rig.sim->setWorkTimeMs(polling ? 0xA1 : 0x5C, polling ? 200 : 40);
    QVERIFY(rig.join(true,
                     [](MainStackedWidget& stack)
                     {
                         stack.targetReadMessageForOFD()->setSecondLength(300);
                         stack.targetReadMessageForOFD()->setCollectTime(100);
                     }));
    MainStackedWidget& stack = *rig.stack;
    TargetReadMessageForOFD* task = stack.targetReadMessageForOFD();
    if (polling)
        QTRY_VERIFY_WITH_TIMEOUT(task->isPolling() && !rig.idle(), 5000);
    else
        QVERIFY(!rig.idle());

    QList<QByteArray> readsDuringScan;
    QList<quint8> commandsDuringScan;
    bool pollingDuringScan = true;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  const int before = rig.sim->commandLog().size();
                  emit wizard->signalBeforeScan(wizard->getTypeInterface());
                  QTest::qWait(500);
                  const auto log = rig.sim->commandLog();
                  for (int i = before; i < log.size(); ++i)
                  {
                      commandsDuringScan << log.at(i).command;
                      if (log.at(i).command == 0x5C)
                          readsDuringScan << log.at(i).data;
                  }
                  pollingDuringScan = task->isPolling();
              });
    QVERIFY2(!readsDuringScan.contains(u16(201)),
             "the fiscalisation result was read after the link was let go");
    // Only the poll already with the register when the scan began.
    QVERIFY(commandsDuringScan.count(0xA1) <= (polling ? 1 : 0));
    QVERIFY(!commandsDuringScan.contains(0xA2));
    QVERIFY(!pollingDuringScan);
    QVERIFY(ofd.received.isEmpty());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The cancelled wizard joins the register again, and the exchange starts anew.
    QCOMPARE(stack.getTypeInterface(), quint8(4));
    rig.sim->setWorkTimeMs(0x5C, 0);
    rig.sim->setWorkTimeMs(0xA1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->state().ofdQueue.isEmpty(), 8000);
    QCOMPARE(ofd.received, QList<QByteArray>{QByteArray("сообщение")});
    QVERIFY(task->isPolling());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// ---- a register that stops answering

void TestShellRegsim::silentRegister_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("Wi-Fi") << Wire::WiFiTcp;
    QTest::newRow("RS-232") << Wire::RS232;
}

void TestShellRegsim::silentRegister()
{
    QFETCH(Wire, wire);
    ErrorBoxes errors;
    Rig rig(wire);
    QVERIFY(rig.join());
    MainStackedWidget& stack = *rig.stack;
    stack.protocolLayer()->setAnswerTimeout(300);
    regsim::FaultSpec mute;
    mute.command = 0x65;
    mute.silent = true;
    rig.sim->armFault(mute);
    QSignalSpy notices(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalNotice);

    TargetTestCR* task = stack.targetTestCR();
    task->slotTest();
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.boxes.first().title, QStringLiteral("Ошибка"));
    QCOMPARE(errors.boxes.first().text,
             QStringLiteral("<h3>ККМ не отвечает.</h3>") + TError::codeLine(0x1011));
    QVERIFY(!stack.commandDialog()->isVisible());
    QTRY_VERIFY(!task->requestLock()->isLocked());
    QVERIFY(!rig.commands().contains(0x65)); // the silent register did not carry it out

    if (wire == Wire::RS232)
    {
        // A serial line stays open whatever its register does: silence past the time-out is
        // taken for a loss, and the register, still on its line, is joined again.
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, 10000);
        QVERIFY(notices.at(0).at(0).toString().contains(QStringLiteral("потеряна (RS-232)")));
        QVERIFY(notices.at(1).at(0).toString().contains(QStringLiteral("восстановлена")));
        QCOMPARE(stack.getTypeInterface(), quint8(1));
        QTRY_VERIFY(rig.idle());
        rig.sim->clearCommandLog();
    }
    // The next command works again.
    task->slotTest();
    QTRY_VERIFY(!task->requestLock()->isLocked());
    QTRY_VERIFY(rig.idle());
    QCOMPARE(rig.commands(), QList<quint8>{0x65});
    QCOMPARE(errors.count(), 1);
    QCOMPARE(notices.count(), wire == Wire::RS232 ? 2 : 0);
}

QTEST_MAIN(TestShellRegsim)
#include "tst_shellregsim.moc"
