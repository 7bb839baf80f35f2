// A register that falls silent under a joined link, in the page stack against the simulator: the
// command handed on after the silent one's time-out, while the loss is being taken, ends by what
// the link wrote (the simulator's command log tells) and by whether it may change the register; a
// report whose read of the ФН was cut so is not told of unknown end and goes once at the next
// press; a person's command queued behind the silent one shows that it waits from the click;
// RS-232 silence is a loss, and the register back at another rate on the same line is joined again.

#include "../stackconnect.h"
#include "connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"

#include "errorcodes.h"
#include "targetcalculationreport.h"
#include "targetreadmessageforofd.h"
#include "tdialogcommandisexecuted.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace
{

QByteArray parameterRequest(quint16 number)
{
    QByteArray request(2, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(request.data()));
    return request;
}

// The register keeps silent on one read of this parameter.
void muteOneRead(regsim::RegisterSimulator& sim, quint16 number)
{
    regsim::FaultSpec mute;
    mute.command = 0x5C;
    mute.parameter = number;
    mute.silent = true;
    mute.times = 1;
    sim.armFault(mute);
}

bool reached(regsim::RegisterSimulator& sim, quint8 command, const QByteArray& data)
{
    for (const auto& entry : sim.commandLog())
        if (entry.command == command && entry.data == data)
            return true;
    return false;
}

// Joins the saved register as at start: true once its link is joined.
bool joinSaved(MainStackedWidget& stack, const SimulatedRegister& reg)
{
    store().setValue("interface", uint(interfaceType(reg.wire)));
    store().setValue("ID", QStringLiteral("00000042"));
    aim(stack, reg);
    return startInterface(stack) && stack.getTypeInterface() == interfaceType(reg.wire);
}

} // namespace

class TestSilentRegister : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void commandHandedOnAtASilentLossEndsByWhatWasWritten_data();
    void commandHandedOnAtASilentLossEndsByWhatWasWritten();
    void reportWhoseReadWasCutIsSentAtTheNextPress();
    void queuedCommandShowsItsWaitFromTheClick_data();
    void queuedCommandShowsItsWaitFromTheClick();
    void silentSerialRegisterIsFoundAgainAtAnotherRate();

private:
    QTemporaryDir tmp;
};

void TestSilentRegister::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestSilentRegister::init()
{
    store().clear();
    store().setValue("Update", 1);
}

void TestSilentRegister::commandHandedOnAtASilentLossEndsByWhatWasWritten_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("changes");
    // A parameter written with the value it holds.
    QTest::newRow("a parameter write") << 0x57 << QByteArray("\x0D\x00\x02\x00\x01\x00", 6) << true;
    QTest::newRow("a parameter read") << 0x5C << parameterRequest(13) << false;
}

// Over UDP a silent register is taken for gone at its command's time-out. The command queued
// behind the silent one is handed to the link at that moment, while the loss is being taken: its
// frame goes out or it does not, depending on which thread is first. Repeated until both have
// happened: a command that may change the register and whose frame reached it is never told that
// it was not carried out (1030H, 1032H), only that its end is unknown; one that never went out is
// told 1030H; a read changed nothing either way and is told 1030H.
void TestSilentRegister::commandHandedOnAtASilentLossEndsByWhatWasWritten()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(bool, changes);
    SimulatedRegister reg(Wire::WiFiUdp, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    regsim::RegisterSimulator& sim = *reg.registerCore();
    sim.setWorkTimeMs(-1, 0);
    // Lives on the link's thread, whose loop serves its events; gone after the stack's links.
    std::unique_ptr<QObject> onLinkThread(new QObject);
    MainStackedWidget stack;
    ErrorBoxes errors;
    QVERIFY(joinSaved(stack, reg));
    TCommonProtocolLayer* layer = stack.protocolLayer();
    layer->setAnswerTimeout(300);

    QList<quint16> ends;
    connect(layer, &TCommonProtocolLayer::signalError, this, [&ends](quint16 code) { ends << code; });
    QList<quint8> answered;
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, this,
            [&answered](quint8 command, quint16, quint16, quint8, QByteArray&) { answered << command; });
    // Either thread may be first. To have both happen within a few runs, one of them is held
    // back a little: the window's thread after the link has taken the frame handed on (the
    // link's thread then writes it before the loss), or the link's thread, from the time-out on,
    // in an event of its own (the loss then comes before it writes).
    int holdMicroseconds = 0;
    bool stallLink = false;
    const QByteArray queuedRequest = data;
    auto holdAfterHandOn = [&holdMicroseconds, &queuedRequest](QByteArray& frame)
    {
        if (!frame.contains(queuedRequest))
            return;
        QElapsedTimer held;
        held.start();
        while (held.nsecsElapsed() < qint64(holdMicroseconds) * 1000)
        {
        }
    };
    onLinkThread->moveToThread(stack.interfaceSwitcher()->wifiThread());
    QObject* const linkThreadObject = onLinkThread.get();
    connect(layer, &TCommonProtocolLayer::signalAnswerTimedOut, this,
            [&stallLink, linkThreadObject]()
            {
                if (stallLink)
                    QMetaObject::invokeMethod(
                        linkThreadObject, []() { QThread::msleep(50); }, Qt::QueuedConnection);
            });

    int written = 0;
    int withheld = 0;
    QStringList runs;
    for (int run = 0; run < 40 && (written == 0 || withheld == 0); ++run)
    {
        QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(4), 15000);
        QTRY_VERIFY(!layer->isBusy() && layer->queuedFrames() == 0);
        // Behind the link's own connection, which each join makes anew.
        const QMetaObject::Connection hold =
            connect(layer, &TCommonProtocolLayer::sendFullCommand, this, holdAfterHandOn);
        stallLink = run % 2 == 0;
        holdMicroseconds = stallLink ? 0 : 5000;
        sim.clearCommandLog();
        muteOneRead(sim, 12);
        ends.clear();
        answered.clear();

        QByteArray silent = parameterRequest(12);
        layer->slotCommand(0x5C, silent, 0);
        QByteArray queued = queuedRequest;
        layer->slotCommand(quint8(command), queued, 1);
        QCOMPARE(layer->queuedFrames(), 1);
        // The silent one ends with its time-out, the queued one with the loss (or its answer).
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() >= 2 || (ends.size() == 1 && !answered.isEmpty()), 5000);
        disconnect(hold);
        stallLink = false;
        QCOMPARE(ends.first(), ErrorCode::NoAnswer);
        // Looked for again and joined: what reached the register is in its log by then, before the
        // answer to the rejoin's own question.
        QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(4), 15000);
        QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));

        const bool carriedOut = reached(sim, quint8(command), data);
        const quint16 end = ends.size() >= 2 ? ends.at(1) : quint16(0);
        runs << QStringLiteral("%1: %2, told %3H")
                    .arg(holdMicroseconds > 0 ? QStringLiteral("window held") : QStringLiteral("link held"))
                    .arg(carriedOut ? QStringLiteral("carried out") : QStringLiteral("not carried out"))
                    .arg(end, 4, 16, QLatin1Char('0'));
        if (carriedOut)
        {
            ++written;
            // Its answer, or an end that says nothing of whether it was carried out; a read's
            // says what the person can do: wait for the connection.
            if (changes)
                QVERIFY2(end == 0 || (end >= 0x1000 && end != ErrorCode::ConnectionRestoring &&
                                      end != ErrorCode::RegisterNotConnected),
                         qPrintable(runs.join(QStringLiteral("; "))));
            else
                QVERIFY2(end == 0 || end == ErrorCode::ConnectionRestoring,
                         qPrintable(runs.join(QStringLiteral("; "))));
        }
        else
        {
            ++withheld;
            QVERIFY2(end == ErrorCode::ConnectionRestoring, qPrintable(runs.join(QStringLiteral("; "))));
        }
    }
    QVERIFY2(written > 0 && withheld > 0, qPrintable(runs.join(QStringLiteral("; "))));
    qInfo().noquote() << runs.join(QStringLiteral("; "));
}

// The ОФД poll meets a silent register over UDP and the report on settlements is clicked while it
// waits: the report's read of the ФН, queued behind the poll, is handed on at the poll's time-out
// while the loss is being taken. The read changed nothing and the report never went: the person is
// told that the link is being restored (with the register's name and the wizard), not that a
// command's end is unknown, and nothing is held against the next press, which sends the report
// once the register is back, once.
void TestSilentRegister::reportWhoseReadWasCutIsSentAtTheNextPress()
{
    SimulatedRegister reg(Wire::WiFiUdp, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    regsim::RegisterSimulator& sim = *reg.registerCore();
    MainStackedWidget stack;
    ErrorBoxes errors;
    QVERIFY(joinSaved(stack, reg));
    TCommonProtocolLayer* layer = stack.protocolLayer();
    layer->setAnswerTimeout(1000);
    QSignalSpy information(&stack, &MainStackedWidget::signalInformation);
    auto reports = [&sim]()
    {
        int count = 0;
        for (const auto& entry : sim.documentLog())
            count += entry.documentType == 23 ? 1 : 0;
        return count;
    };

    regsim::FaultSpec mute;
    mute.command = 0xA1;
    mute.silent = true;
    sim.armFault(mute);
    stack.targetReadMessageForOFD()->slotReadMessageForOFD();
    QTRY_VERIFY(layer->isTimerActive());
    TargetCalculationReport* report = stack.targetCalculationReport();
    report->slotPrintCalculationReport();
    QCOMPARE(layer->queuedFrames(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(!report->requestLock()->isLocked(), 10000);
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    QCOMPARE(errors.countOf(ErrorCode::LostAfterSending), 0);
    QCOMPARE(errors.countOf(ErrorCode::ConnectionRestoring), 1);
    const TError::Box box = errors.boxes.first();
    QVERIFY2(box.text.contains(QStringLiteral("Связь с ККТ 00000042 (Wi-Fi) потеряна. Команда не выполнена")),
             qPrintable(box.text));
    QCOMPARE(box.actionText, QStringLiteral("Открыть мастер подключения"));
    QVERIFY(!report->outcome()->isUnknown());
    QCOMPARE(information.count(), 0);
    QCOMPARE(reports(), 0);

    // Back: the next press sends the report, once, and tells nothing of an earlier one.
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(4), 15000);
    layer->setAnswerTimeout(20000);
    report->slotPrintCalculationReport();
    QTRY_VERIFY_WITH_TIMEOUT(!report->requestLock()->isLocked(), 10000);
    QCOMPARE(reports(), 1);
    QCOMPARE(information.count(), 0);
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
}

void TestSilentRegister::queuedCommandShowsItsWaitFromTheClick_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("Wi-Fi TCP") << Wire::WiFiTcp;
    QTest::newRow("Wi-Fi UDP") << Wire::WiFiUdp;
    QTest::newRow("RS-232") << Wire::RS232;
}

// A background command is with a register that keeps silent; the person's command clicked
// meanwhile waits behind it. «Выполнение» is up from the click and stays for the whole wait,
// though its own spell of silence is far shorter.
void TestSilentRegister::queuedCommandShowsItsWaitFromTheClick()
{
    QFETCH(Wire, wire);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    MainStackedWidget stack;
    ErrorBoxes errors;
    QVERIFY(joinSaved(stack, reg));
    TCommonProtocolLayer* layer = stack.protocolLayer();
    layer->setAnswerTimeout(1500);
    TDialogCommandIsExecuted* dialog = stack.commandDialog();
    dialog->setTimeoutInterval(200);
    muteOneRead(*reg.registerCore(), 12);

    QByteArray background = parameterRequest(12);
    layer->slotCommand(0x5C, background, 0);
    QTRY_VERIFY(layer->isTimerActive());
    QVERIFY(!dialog->isVisible());

    QSignalSpy closed(dialog, &QDialog::finished);
    bool shownAtTimeOut = false;
    connect(layer, &TCommonProtocolLayer::signalAnswerTimedOut, this,
            [&]() { shownAtTimeOut = dialog->isVisible() && closed.isEmpty(); });
    QByteArray clicked = parameterRequest(10);
    layer->slotCommand(0x5C, clicked, 1);
    QCOMPARE(layer->queuedFrames(), 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Выполнение"));
    QTRY_VERIFY_WITH_TIMEOUT(!layer->isBusy() && layer->queuedFrames() == 0, 10000);
    QVERIFY2(shownAtTimeOut, "the wait behind the silent command was not shown the whole time");
    // And it goes once the command has ended.
    QTRY_VERIFY(!dialog->isVisible());
}

// The register on a serial line is switched off and comes back at another rate on the same line:
// its silence past the time-out is taken for a loss, the person is told as for other losses, the
// line is tried at its rates, and the register is joined again and answers.
void TestSilentRegister::silentSerialRegisterIsFoundAgainAtAnotherRate()
{
    SimulatedRegister reg(Wire::RS232, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    MainStackedWidget stack;
    ErrorBoxes errors;
    QVERIFY(joinSaved(stack, reg));
    QCOMPARE(stack.interfaceSwitcher()->rs232Thread()->getBaudRateIndex(), 0);
    TCommonProtocolLayer* layer = stack.protocolLayer();
    layer->setAnswerTimeout(500);
    QSignalSpy notices(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalNotice);

    // Off, and back at 19200 baud: nothing gets through at the rate the link holds.
    reg.pty->setBaudRate(19200);
    QByteArray request = parameterRequest(10);
    layer->slotCommand(0x5C, request, 1);
    QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(ErrorCode::NoAnswer), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 2000);
    QVERIFY2(
        notices.at(0).at(0).toString().contains(QStringLiteral("Связь с ККТ 00000042 потеряна (RS-232)")),
        qPrintable(notices.at(0).at(0).toString()));

    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(1), 20000);
    QTRY_COMPARE(notices.count(), 2);
    QVERIFY(notices.at(1).at(0).toString().contains(QStringLiteral("восстановлена")));
    QCOMPARE(stack.interfaceSwitcher()->rs232Thread()->getBaudRateIndex(), 2);
    QCOMPARE(stack.interfaceSwitcher()->rs232Thread()->portName(), reg.path());
    layer->setAnswerTimeout(20000);
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
    QCOMPARE(errors.count(), 1);
}

QTEST_MAIN(TestSilentRegister)
#include "tst_silentregister.moc"
