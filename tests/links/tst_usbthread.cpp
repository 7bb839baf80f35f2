// The USB link against the stand-in libusb-0.1, which the link loads by name through the
// library path; each plugged-in device is a simulated register.

#include "answerlog.h"
#include "errorcodes.h"
#include "frameparser.h"
#include "inboxposts.h"
#include "layerharness.h"
#include "linkjoin.h"
#include "piecedanswers.h"
#include "registersimulator.h"
#include "tcommonprotocollayer.h"
#include "tdevicechangenotifier.h"
#include "threadwakes.h"
#include "usbsocketserver.h"
#include "usbstubcontrols.h"
#include "usbthread.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace
{
QByteArray parameter10(const QByteArray& number)
{
    return QByteArray::fromHex("0a00") + char(number.size()) + char(0) + number;
}

QString toText(const QVector<int>& numbers)
{
    QStringList texts;
    for (int n : numbers)
        texts << QString::number(n);
    return texts.join(QLatin1Char(' '));
}
} // namespace

// The link's thread's wake-ups a frame in pieces: as on the other links, and the polls for its first
// bytes besides (one or two: the library has nothing to wait on).
constexpr int UsbLinkWakesAFrame = LinkWakesAFrame + 2;
// Status requests an exchange on a paced line: the pass of the write, a poll or two for the first
// bytes and the pass after the frame; none between its pieces (some 12 when each poll asked).
constexpr int StatusRequestsAnExchange = 4;

class TestUSBThread : public QObject
{
    Q_OBJECT
    UsbStubControls stub;
    QString model;

    void makeLink(USBThread& link) { link.setProbeWaits(10, 2000); }

private slots:
    void initTestCase()
    {
        // Loads the stand-in by name, as the program does, before the controls are looked up.
        TLibraryUSB library;
        const QString missing = stub.load();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
        QVERIFY(TLibraryUSB::isComplete());
        model = regsim::RegisterSimulator().state().model;
    }
    void init() { stub.reset(); }
    void cleanupTestCase() { stub.resetIfLoaded(); }

    void scanFindsRegisters()
    {
        USBThread link;
        makeLink(link);
        QCOMPARE(link.findDevices(), 0);
        stub.addDevice("00000111");
        QCOMPARE(link.findDevices(), 3);
        QCOMPARE(link.getDeviceInfo(0), QString("001"));
        QCOMPARE(link.getDeviceInfo(1), model);
        QCOMPARE(link.getDeviceInfo(2), QString("00000111"));
        stub.addDevice("00000222");
        QCOMPARE(link.findDevices(), 6);
        QCOMPARE(link.getDeviceInfo(3), QString("001"));
        QCOMPARE(link.getDeviceInfo(5), QString("00000222"));
        QVERIFY(!link.isOpen());
        QCOMPARE(stub.openHandles(0), 0);
        QCOMPARE(stub.openHandles(1), 0);
    }

    void idleLinkLooksSeldom_data()
    {
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // Looks over 11.5 s: at 1 s, then every 2 s (up to 6), or only the one at 1 s.
        QTest::newRow("device changes not told") << false << 3 << 6;
        QTest::newRow("device changes told") << true << 1 << 1;
    }

    // Connected with nothing asked, the loop asks the register's status once, looks again a
    // second later and then only now and then that it is still there: every 2 s, its look being
    // all that finds the register gone, or every 30 s where every device change is told (the
    // notice has the link look at once). No steps in between: each look is a wake-up or two of
    // the link's thread. Here the register has no device node, so each look is a status request.
    void idleLinkLooksSeldom()
    {
        QFETCH(bool, told);
        QFETCH(int, fewest);
        QFETCH(int, most);
        stub.addDevice("00000111");
        QCOMPARE(stub.setNode(0, 0), 0);
        USBThread link;
        makeLink(link);
        link.setDeviceChangesTold(told);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000111")), 0);
        // The loop's first look (the probe's status requests carry the abort code).
        auto looked = [this]() { return stub.wValues(0).count(0); };
        QTRY_VERIFY_WITH_TIMEOUT(looked() >= 1, 5000);
        const int first = looked();
        QTest::qWait(11500);
        const int looks = looked() - first;
        QVERIFY2(looks >= fewest && looks <= most, qPrintable(QString::number(looks)));
        link.stop();
    }

    void idleLinkSleepsBetweenTransfers_data()
    {
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("most");
        // A look every 2 s at the register's device node, each the timer's wake-up only: at most
        // one wake-up a second, and the register pulled out is found gone all the same.
        QTest::newRow("device changes not told") << false << 9;
        // As the program runs over the simulator's socket, whose bus watch tells every change:
        // no look in the window at all.
        QTest::newRow("device changes told") << true << 6;
    }

    // The same over the simulator's socket, where every transfer is a wait of the link's thread
    // as on a real bus: with nothing asked, nothing due and nothing pending in the register the
    // loop only looks that the register is still there, and only at the watch's pace. Not told of
    // device changes (no udev daemon, no bus watch), it wakes at most once a second and still
    // finds the register pulled out.
    void idleLinkSleepsBetweenTransfers()
    {
        QFETCH(bool, told);
        QFETCH(int, most);
        QTemporaryDir dir;
        regsim::RegisterSimulator sim;
        sim.setFactoryNumber(QStringLiteral("00000777"));
        auto server = std::make_unique<regsim::UsbSocketServer>(&sim);
        QString error;
        QVERIFY2(server->start(dir.filePath(QStringLiteral("usb")), &error), qPrintable(error));
        qputenv("REGSIM_USB_SOCKET", QFile::encodeName(server->socketPath()));
        const auto unset = qScopeGuard([] { qunsetenv("REGSIM_USB_SOCKET"); });
        USBThread link;
        makeLink(link);
        link.setDeviceChangesTold(told);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000777")), 0);
        // The loop slows down to its idle pace first.
        QTest::qWait(2500);
        const qint64 before = threadWakes("USBThread");
        QVERIFY(before >= 0);
        QTest::qWait(9000);
        const qint64 wakes = threadWakes("USBThread") - before;
        qInfo() << "the link's thread woke" << wakes << "times in 9 s";
        // Not told, its looks are what finds a loss: the register's status was asked meanwhile.
        if (!told)
            QVERIFY(wakes >= 1);
        QVERIFY2(wakes <= most, qPrintable(QString::number(wakes)));
        // Still serving: asked, the loop looks on the bus at once. Heard on this thread: the loop
        // tells it from its own.
        QObject here;
        int presence = -1;
        int lost = 0;
        connect(
            &link, &USBThread::sendDevicePresence, &here, [&presence](int found) { presence = found; },
            Qt::QueuedConnection);
        connect(
            &link, &USBThread::sendConnectionLost, &here, [&lost] { ++lost; }, Qt::QueuedConnection);
        link.checkPresence();
        QTRY_COMPARE_WITH_TIMEOUT(presence, 1, 5000);
        if (!told)
        {
            // Pulled out: the next look, at most 2 s on, finds it gone.
            server.reset();
            QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 8000);
        }
        link.stop();
    }

    // The register hands its answer over as its line brings it, a few bytes a millisecond at
    // 115,200 baud: the window's thread is woken once a frame, not once a piece, and every answer
    // still comes whole and in order.
    void frameInPiecesReachesTheWindowOnce()
    {
        QTemporaryDir dir;
        regsim::RegisterSimulator sim;
        sim.setFactoryNumber(QStringLiteral("00000779"));
        regsim::UsbSocketServer server(&sim);
        QString error;
        QVERIFY2(server.start(dir.filePath(QStringLiteral("usb")), &error), qPrintable(error));
        qputenv("REGSIM_USB_SOCKET", QFile::encodeName(server.socketPath()));
        const auto unset = qScopeGuard([] { qunsetenv("REGSIM_USB_SOCKET"); });
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000779")), 0);
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        checkAnswersInPieces(layer, answers, link, [&] { sim.setLinePieceBytes(11); });
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    // An answer in pieces costs the link's thread a few wake-ups a frame, not one or more a piece:
    // it sleeps through the rest of a frame it has begun for as long as the rest takes at the pace
    // its pieces come. Nor is the register asked its status while a frame comes: the answer under
    // way tells all that the status would.
    void frameInPiecesWakesTheLinkSeldom()
    {
        stub.addDevice("00000111");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000111")), 0);
        TCommonProtocolLayer layer;
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        const int before = stub.wValues(0).size();
        checkAnswersInPieces(
            layer, answers, link, [this] { stub.sim(0)->setLinePieceBytes(11); }, "USBThread",
            UsbLinkWakesAFrame);
        // Six exchanges: one read whole, five in pieces.
        const int asked = stub.wValues(0).size() - before;
        QVERIFY2(asked <= 6 * StatusRequestsAnExchange, qPrintable(QString::number(asked)));
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    // An exchange on a paced line costs the transfers the register's USB protocol needs: the
    // write, and a status request and a count request before each read, in that order. The first
    // bytes of an answer are waited for at the pace the register answered the frames before, not
    // asked for from the first millisecond on while the answer is still on the line. Counted, not
    // timed: a loop held back by a busy machine asks less, not more.
    void pacedExchangeAsksWhatTheProtocolNeeds()
    {
        stub.addDevice("00000111");
        stub.sim(0)->setLinePieceBytes(11);
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000111")), 0);
        LayerHarness rig;
        joinLink(rig.layer, link);
        QByteArray req10 = QByteArray::fromHex("0a00");
        // One after the other, as a page's reads go: each sent once the one before is answered.
        auto exchanges = [&](int count)
        {
            const int before = rig.answers.size();
            for (int i = 0; i < count; ++i)
                rig.layer.slotCommand(0x5C, req10, 0);
            return QTest::qWaitFor([&] { return rig.answers.size() == before + count; }, 10000);
        };
        // The register's pace is learnt from the first answers.
        QVERIFY(exchanges(3));
        const UsbStubControls::Transfers start = stub.transfersOf(0);
        constexpr int Exchanges = 12;
        QVERIFY(exchanges(Exchanges));
        const UsbStubControls::Transfers asked = stub.transfersOf(0) - start;
        QVERIFY(rig.errors.isEmpty());
        for (const LayerAnswer& answer : qAsConst(rig.answers))
            QCOMPARE(answer.data, parameter10("00000111"));
        const QString seen = QStringLiteral("%1 exchanges: %2 writes, %3 status requests, %4 count "
                                            "requests, %5 reads")
                                 .arg(Exchanges)
                                 .arg(asked.writes)
                                 .arg(asked.status)
                                 .arg(asked.counts)
                                 .arg(asked.reads);
        QCOMPARE(asked.writes, Exchanges);
        QVERIFY2(asked.reads >= Exchanges, qPrintable(seen));
        // A count request finds bytes to read, but for the exchanges whose answer came late: on a
        // loaded machine up to two in three (the old loop asked twice a read and more).
        QVERIFY2(asked.counts <= asked.reads + 2 * Exchanges / 3, qPrintable(seen));
        // A status request before each read, and one after the answer that finds the register idle.
        QVERIFY2(asked.status <= asked.reads + Exchanges + 2 * Exchanges / 3, qPrintable(seen));
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    // The report of a frame written (sent, with what the register's status tells alongside) waits
    // for the answer's first bytes when they come within moments, as on the other links: the
    // window's thread is woken once an exchange, not once for the report and once more for the
    // answer. An answer the register works on for a while does not hold the report back: it goes
    // ahead on its own, and the layer's answer clock runs from it. Either way it comes first.
    void reportOfTheWriteGoesWithTheAnswer_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::addColumn<bool>("together");
        QTest::newRow("answer within moments") << 0 << true;
        QTest::newRow("answer after a while") << 150 << false;
    }
    void reportOfTheWriteGoesWithTheAnswer()
    {
        QFETCH(int, workMs);
        QFETCH(bool, together);
        stub.addDevice("00000111");
        regsim::RegisterSimulator* sim = stub.sim(0);
        sim->setLinePieceBytes(11);
        sim->setWorkTimeMs(0x5C, workMs);
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000111")), 0);
        LayerHarness rig;
        joinLink(rig.layer, link);
        InboxPosts posts(link);
        // The call that carried each report and each answer's first bytes, in the order told.
        QVector<int> reportedIn;
        QVector<int> answeredIn;
        QObject here;
        connect(&link, &USBThread::sendCommandIsSend, &here, [&] { reportedIn.append(posts.count()); });
        connect(&link, &USBThread::sendGetAnswer, &here,
                [&]
                {
                    if (answeredIn.size() < reportedIn.size())
                        answeredIn.append(posts.count());
                });
        constexpr int Exchanges = 10;
        QByteArray req10 = QByteArray::fromHex("0a00");
        for (int i = 0; i < Exchanges; ++i)
            rig.layer.slotCommand(0x5C, req10, 0);
        // Waited for in an event loop, as the window waits: every call wakes it at once (a test's
        // wait looks only every few milliseconds, and would join what came meanwhile).
        QEventLoop window;
        connect(&rig.layer, &TCommonProtocolLayer::sendResponseToCommand, &window,
                [&]
                {
                    if (rig.answers.size() >= Exchanges)
                        window.quit();
                });
        QTimer::singleShot(10000, &window, &QEventLoop::quit);
        window.exec();
        QCOMPARE(rig.answers.size(), Exchanges);
        QVERIFY(rig.errors.isEmpty());
        for (const LayerAnswer& answer : qAsConst(rig.answers))
        {
            QCOMPARE(answer.result, quint16(0));
            QCOMPARE(answer.data, parameter10("00000111"));
        }
        // One report an exchange, each before its answer.
        QCOMPARE(reportedIn.size(), Exchanges);
        QCOMPARE(answeredIn.size(), Exchanges);
        const QString seen =
            QStringLiteral("%1 calls to the window; the reports came in %2, the answers in %3")
                .arg(posts.count())
                .arg(toText(reportedIn), toText(answeredIn));
        for (int i = 0; i < Exchanges; ++i)
            QVERIFY2(reportedIn.at(i) <= answeredIn.at(i), qPrintable(seen));
        if (together)
        {
            // One call an exchange; a machine that holds the link's thread back now and then may
            // part a report from its answer.
            QVERIFY2(posts.count() <= Exchanges + Exchanges / 5, qPrintable(seen));
        }
        else
        {
            for (int i = 0; i < Exchanges; ++i)
                QVERIFY2(reportedIn.at(i) < answeredIn.at(i), qPrintable(seen));
        }
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    // The simulator's USB side goes away while the link is idle: its bus watch tells it (no udev
    // event comes for a socket), and the link, asked to look on the bus as the program asks it
    // on every device change, tells the loss, all within a second.
    void lossOverTheSocketIsToldWithinASecond()
    {
        QTemporaryDir dir;
        regsim::RegisterSimulator sim;
        sim.setFactoryNumber(QStringLiteral("00000778"));
        auto server = std::make_unique<regsim::UsbSocketServer>(&sim);
        QString error;
        QVERIFY2(server->start(dir.filePath(QStringLiteral("usb")), &error), qPrintable(error));
        const QByteArray path = QFile::encodeName(server->socketPath());
        qputenv("REGSIM_USB_SOCKET", path);
        qputenv("KD_USB_BUS_SOCKET", path);
        const auto unset = qScopeGuard(
            []
            {
                qunsetenv("REGSIM_USB_SOCKET");
                qunsetenv("KD_USB_BUS_SOCKET");
            });
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000778")), 0);
        TDeviceChangeNotifier notifier;
        notifier.start();
        connect(&notifier, &TDeviceChangeNotifier::deviceNodesChanged, &link, &USBThread::checkPresence);
        QObject receiver;
        int lost = 0;
        connect(&link, &USBThread::sendConnectionLost, &receiver, [&lost]() { ++lost; });
        // Idle long enough to poll at its slowest.
        QTest::qWait(2500);
        QCOMPARE(lost, 0);

        QElapsedTimer clock;
        clock.start();
        server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 10000);
        QVERIFY2(clock.elapsed() <= 1000,
                 qPrintable(QStringLiteral("told after %1 ms").arg(clock.elapsed())));
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    void lossWithoutNoticeIsToldWithinSeconds_data()
    {
        QTest::addColumn<bool>("node");
        QTest::addColumn<int>("looksFirst");
        // The first look is the loop's status request; a node is looked at without one.
        QTest::newRow("device node looked at") << true << 1;
        QTest::newRow("status requested (no device node)") << false << 2;
    }

    // A register pulled out while the link is idle and no device change is told (no udev daemon,
    // the stand-in's bus): the quiet link's own look finds it gone, within a few seconds, not at
    // the layer's answer time-out. Pulled just after a look, the worst moment.
    void lossWithoutNoticeIsToldWithinSeconds()
    {
        QFETCH(bool, node);
        QFETCH(int, looksFirst);
        stub.addDevice("00000111");
        QCOMPARE(stub.setNode(0, node ? 1 : 0), 0);
        USBThread link;
        makeLink(link);
        link.setDeviceChangesTold(false);
        // Heard on this thread: the loop tells it from its own.
        QObject here;
        int lost = 0;
        connect(
            &link, &USBThread::sendConnectionLost, &here, [&lost] { ++lost; }, Qt::QueuedConnection);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000111")), 0);
        // The loop's first look, and without a node the one a second later (the probe's requests
        // carry the abort code); the register leaves right after it.
        QTRY_VERIFY_WITH_TIMEOUT(stub.wValues(0).count(0) >= looksFirst, 5000);
        QElapsedTimer clock;
        clock.start();
        stub.unplug(0);
        QTRY_VERIFY_WITH_TIMEOUT(lost > 0, 8000);
        QVERIFY2(clock.elapsed() <= 8000,
                 qPrintable(QStringLiteral("told after %1 ms").arg(clock.elapsed())));
        QCOMPARE(lost, 1);
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    void scanSkipsTheBootLoader()
    {
        // The register's boot loader keeps its ids; only its DFU-mode interface tells it apart.
        // Here it still answers like a register, so a probe that reached it would list it.
        USBThread link;
        makeLink(link);
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        QCOMPARE(stub.setDfuMode(1, 1), 0);
        QCOMPARE(link.findDevices(), 3);
        QCOMPARE(link.getDeviceInfo(2), QString("00000111"));
        QVERIFY(link.connectToDevice(QStringLiteral("00000222")) != 0);
        QCOMPARE(stub.openHandles(1), 0);
        QCOMPARE(stub.setDfuMode(1, 0), 0);
        QCOMPARE(link.findDevices(), 6);
    }

    void probeNeedsAWholeCheckedAnswer_data()
    {
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<bool>("badCrc");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("found");
        // The answer ready in small pieces is still read whole.
        QTest::newRow("in pieces") << 7 << false << -1 << true;
        QTest::newRow("damaged") << 0 << true << -1 << false;
        QTest::newRow("refused") << 0 << false << 15 << false;
    }
    void probeNeedsAWholeCheckedAnswer()
    {
        QFETCH(int, chunkSize);
        QFETCH(bool, badCrc);
        QFETCH(int, result);
        QFETCH(bool, found);
        stub.addDevice("00000111");
        regsim::FaultSpec fault;
        fault.command = 0x45;
        fault.chunkSize = chunkSize;
        fault.chunkGapMs = 5;
        fault.badCrc = badCrc;
        fault.result = result;
        fault.times = 0;
        stub.sim(0)->armFault(fault);

        USBThread link;
        makeLink(link);
        QCOMPARE(link.findDevices(), found ? 3 : 0);
        if (found)
            QCOMPARE(link.getDeviceInfo(2), QString("00000111"));
        QCOMPARE(link.connectToDevice("00000111"), found ? 0 : -1);
        QCOMPARE(link.isOpen(), found);
    }

    // A link told to rejoin after a loss looks for the register it lost by itself, on its own
    // thread: back on the bus, it is opened again and carries frames as before; a stop while it is
    // still away ends the looking at once.
    void lostRegisterRejoinedByTheLink()
    {
        stub.addDevice("00000111");
        USBThread link;
        makeLink(link);
        link.setRejoinAfterLoss(true);
        QObject here;
        int lost = 0;
        int restored = 0;
        connect(
            &link, &USBThread::sendConnectionLost, &here, [&lost] { ++lost; }, Qt::QueuedConnection);
        connect(
            &link, &USBThread::sendConnectionRestored, &here, [&restored] { ++restored; },
            Qt::QueuedConnection);
        QCOMPARE(link.connectToDevice(QStringLiteral("00000111")), 0);

        stub.unplug(0);
        link.checkPresence();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(int(link.runMode()), int(TInterfaceThread::RunRejoin), 5000);
        QCOMPARE(restored, 0);
        stub.replug(0);
        QTRY_COMPARE_WITH_TIMEOUT(restored, 1, 10000);
        QCOMPARE(int(link.runMode()), int(TInterfaceThread::RunWork));
        QVERIFY(link.isOpen());
        QCOMPARE(link.getDeviceID(), QStringLiteral("00000111"));

        QCOMPARE(readNumber(link), parameter10("00000111"));

        // Lost again and still away: a stop ends the looking.
        stub.unplug(0);
        link.checkPresence();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(int(link.runMode()), int(TInterfaceThread::RunRejoin), 5000);
        link.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!link.isRunning(), 2000);
        QCOMPARE(restored, 1);
    }

    void connectAndRoundTrip()
    {
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.findDevices(), 6);
        QCOMPARE(link.connectToDevice("00000999"), -1);
        QCOMPARE(link.getDeviceCount(), 6);
        QVERIFY(!link.isOpen());

        QCOMPARE(link.connectToDevice("00000222"), 0);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
        QCOMPARE(link.getDeviceID(), QString("00000222"));
        QCOMPARE(link.getDeviceCount(), 3);
        QCOMPARE(link.getDeviceInfo(2), QString("00000222"));

        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
        QByteArray req10 = QByteArray::fromHex("0a00");
        QByteArray req9999 = QByteArray::fromHex("0f27");
        layer.slotCommand(0x5C, req10, 0);
        layer.slotCommand(0x5C, req9999, 0);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 3, 5000);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(answers.results.at(0), quint16(0));
        QVERIFY(answers.results.at(1) != 0);
        QCOMPARE(answers.data.at(0), parameter10("00000222"));
        QCOMPARE(answers.data.at(2), parameter10("00000222"));

        // Connecting elsewhere first ends the loop on the old handle.
        QCOMPARE(link.connectToDevice("00000111"), 0);
        QCOMPARE(stub.openHandles(1), 0);
        QCOMPARE(stub.openHandles(0), 1);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 4, 5000);
        QCOMPARE(answers.data.at(3), parameter10("00000111"));

        link.stop();
        QTRY_VERIFY(!link.isRunning());
        QTRY_COMPARE(stub.openHandles(0), 0);
    }

    void reconnectWhileConnected()
    {
        stub.addDevice("00000111");
        USBThread link;
        makeLink(link);
        // The spy hears the loop's own thread: made before any loop starts, so that what it
        // records there comes before the waits that end each loop.
        QSignalSpy loopEnded(&link, &QThread::finished);
        QCOMPARE(link.connectToDevice("00000111"), 0);
        QCOMPARE(loopEnded.size(), 0);
        // Each connect ends the running loop before the open closes its handle and probes
        // the register, so the loop neither uses a closed handle nor takes the probe's answer.
        for (int i = 0; i < 10; ++i)
        {
            QCOMPARE(link.connectToDevice("00000111"), 0);
            QCOMPARE(loopEnded.size(), i + 1);
            QVERIFY(link.isRunning());
            QCOMPARE(stub.openHandles(0), 1);
        }
    }

    void pauseAndContinue()
    {
        stub.addDevice("00000111");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice("00000111"), 0);
        regsim::FaultSpec fault;
        fault.command = 0x5C;
        fault.pause = true;
        fault.pauseStatus = 0x21;
        stub.sim(0)->armFault(fault);

        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QSignalSpy paused(&layer, &TCommonProtocolLayer::sendErrorExecuted);
        QByteArray req10 = QByteArray::fromHex("0a00");
        layer.slotCommand(0x5C, req10, 0);
        QTRY_VERIFY_WITH_TIMEOUT(paused.size() >= 1, 5000);
        QCOMPARE(paused.at(0).at(0).value<quint8>(), quint8(0x21));
        QCOMPARE(answers.results.size(), 0);

        const int before = stub.wValues(0).size();
        emit layer.sendSetConfirmation(Frame::Continue, 2);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 1, 5000);
        QCOMPARE(answers.data.at(0), parameter10("00000111"));
        QTRY_VERIFY(stub.wValues(0).size() >= before + 2);
        // The first status request after the answer to the pause carries it, the next none.
        const QVector<int> after = stub.wValues(0).mid(before);
        const int at = after.indexOf(0x04);
        QVERIFY(at >= 0);
        QCOMPARE(after.count(0x04), 1);
        QCOMPARE(after.mid(0, at), QVector<int>(at, 0));
        QTRY_VERIFY(stub.wValues(0).size() > before + at + 1);
        QCOMPARE(stub.wValues(0).at(before + at + 1), 0);
    }

    void workingRegisterKeepsTheCommandAlive()
    {
        stub.addDevice("00000111");
        // Longer than the layer waits for a sign of life; the status requests report "working".
        stub.sim(0)->setWorkTimeMs(0x5C, 900);
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice("00000111"), 0);
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(300);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
        QSignalSpy working(&link, &USBThread::sendCommandIsExecuted);
        QByteArray req10 = QByteArray::fromHex("0a00");
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 1, 5000);
        QVERIFY(working.size() > 1);
        QCOMPARE(errors.size(), 0);
    }

    // Whether the loop has found the register gone before the frame comes (its status poll) or
    // finds it by the frame's own write, the layer's answer clock runs and the command ends.
    void frameForUnpluggedRegisterEndsAsNoAnswer_data()
    {
        QTest::addColumn<bool>("lossToldFirst");
        QTest::newRow("found by the write") << false;
        QTest::newRow("loss told before the frame") << true;
    }
    void frameForUnpluggedRegisterEndsAsNoAnswer()
    {
        QFETCH(bool, lossToldFirst);
        stub.addDevice("00000111");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice("00000111"), 0);
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(300);
        joinLink(layer, link);
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
        int lost = 0;
        QObject receiver;
        connect(&link, &USBThread::sendConnectionLost, &receiver, [&lost]() { ++lost; });
        stub.unplug(0);
        if (lossToldFirst)
            QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 5000);
        QByteArray req10 = QByteArray::fromHex("0a00");
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 5000);
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::NoAnswer);
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    void unplugAndPresence()
    {
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice("00000111"), 0);
        // Asked of the link's thread, which scans the bus between two passes and reports back.
        // Connected before the receiver below, so it has run when an answer is taken.
        std::atomic<QThread*> answeredOn{nullptr};
        connect(
            &link, &USBThread::sendDevicePresence, this,
            [&answeredOn]() { answeredOn = QThread::currentThread(); }, Qt::DirectConnection);
        // Taken on this thread, where the test reads them (a spy would be filled on the link's).
        QVector<int> presence;
        QObject receiver;
        connect(&link, &USBThread::sendDevicePresence, &receiver,
                [&presence](int present) { presence.append(present); });
        auto check = [&]()
        {
            presence.clear();
            link.checkPresence();
            return QTest::qWaitFor([&presence]() { return !presence.isEmpty(); }, 5000) ? presence.first()
                                                                                        : -100;
        };
        QCOMPARE(check(), 1);
        QCOMPARE(answeredOn.load(), static_cast<QThread*>(&link));
        // Another register leaving does not matter.
        stub.unplug(1);
        QCOMPARE(check(), 1);
        // Gone, whether the scan or a failed transfer tells it first.
        stub.unplug(0);
        QCOMPARE(check(), 0);
        // Gone: the loop polls no more and waits to be stopped.
        QVERIFY(link.isRunning());
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }

    void registerWithoutSerialStringIsKept()
    {
        stub.addDevice("00000111");
        // No serial string; the register still has its factory number.
        stub.addDevice("");
        stub.sim(1)->setFactoryNumber("00000777");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice("00000111"), 0);
        QCOMPARE(link.connectToDevice("00000777"), 0);
        // Its own strings, not those of the register opened before.
        QCOMPARE(link.getDeviceCount(), 3);
        QCOMPARE(link.getDeviceInfo(2), QString("00000777"));
        QCOMPARE(link.isDevicePresent(), 1);
        stub.unplug(1);
        QCOMPARE(link.isDevicePresent(), 0);
    }

    void findDevicesOnConnectedLinkReconnects()
    {
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        USBThread link;
        makeLink(link);
        QCOMPARE(link.connectToDevice("00000222"), 0);
        QCOMPARE(link.findDevices(), 6);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
        QCOMPARE(link.getDeviceID(), QString("00000222"));
        QCOMPARE(stub.openHandles(0), 0);
        QCOMPARE(stub.openHandles(1), 1);

        QCOMPARE(readNumber(link), parameter10("00000222"));
    }

private:
    // What a read of parameter 10 through a layer joined to the link brings: the number the
    // register keeps (empty when no answer came).
    static QByteArray readNumber(USBThread& link)
    {
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QByteArray req10 = QByteArray::fromHex("0a00");
        layer.slotCommand(0x5C, req10, 0);
        const bool answered = QTest::qWaitFor([&answers]() { return !answers.results.isEmpty(); }, 5000);
        partLink(layer, link);
        return answered ? answers.data.value(0) : QByteArray();
    }
};

QTEST_MAIN(TestUSBThread)
#include "tst_usbthread.moc"
