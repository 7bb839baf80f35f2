#include "answerlog.h"
#include "errorcodes.h"
#include "framecodec.h"
#include "linkjoin.h"
#include "piecedanswers.h"
#include "ptyresponder.h"
#include "regsimrig.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// Short probe windows keep the suite fast; the responder answers within a few ms, but a loaded
// machine under the sanitizers can hold the simulator's first answer back for tens of them.
constexpr int ProbeDrainMs = 20;
constexpr int ProbeAnswerMs = 250;

QStringList gPorts;

QStringList testPorts()
{
    return gPorts;
}

QByteArray readRequest(quint16 number)
{
    QByteArray data;
    data.append(char(number & 0xFF)).append(char(number >> 8));
    return data;
}
} // namespace

class TestRS232Thread : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimulatedRegister> makeSimulated(const QString& number, int rate)
    {
        // The test lists the lines itself.
        auto reg =
            std::make_unique<SimulatedRegister>(Wire::RS232, number, SimulatedRegister::Line{rate, false});
        if (!reg->ok)
            return nullptr;
        return reg;
    }

    QString model() const { return regsim::RegisterSimulator().state().model; }

    // A bare responder for what the simulator does not do: stream bytes, stop reading, and
    // log the single bytes it is sent.
    std::unique_ptr<PtyResponder> makeRegister(const QByteArray& number)
    {
        auto reg = std::make_unique<PtyResponder>();
        reg->setIdentity(number, "Talvir-01F");
        if (!reg->start())
            return nullptr;
        return reg;
    }

    // The layer joined through the link to a simulated register on a pty.
    struct JoinedLink
    {
        std::unique_ptr<SimulatedRegister> reg;
        RS232Thread link;
        TCommonProtocolLayer layer;
        AnswerLog answers;
        ~JoinedLink() { link.stop(); }
    };
    // Null when the link did not connect.
    std::unique_ptr<JoinedLink> joinSimulated(int rate)
    {
        auto joined = std::make_unique<JoinedLink>();
        joined->reg = makeSimulated("00004321", rate);
        if (!joined->reg)
            return nullptr;
        gPorts = QStringList{joined->reg->path()};
        joined->link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        if (joined->link.connectToDevice("00004321") != 0)
            return nullptr;
        joined->layer.setAnswerTimeout(3000);
        joinLink(joined->layer, joined->link);
        joined->answers.attach(joined->layer);
        return joined;
    }

    // The link joined to a bare responder on a pty; null when it did not connect.
    struct JoinedResponder
    {
        std::unique_ptr<PtyResponder> reg;
        RS232Thread link;
    };
    std::unique_ptr<JoinedResponder> joinResponder()
    {
        auto joined = std::make_unique<JoinedResponder>();
        joined->reg = makeRegister("00004321");
        if (!joined->reg)
            return nullptr;
        gPorts = QStringList{joined->reg->slavePath()};
        joined->link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        if (joined->link.connectToDevice("00004321") != 0)
            return nullptr;
        return joined;
    }

private slots:
    void init()
    {
        gPorts.clear();
        RS232Thread::setPortListProvider(&testPorts);
    }
    void cleanupTestCase() { RS232Thread::setPortListProvider(nullptr); }

    void findsRegisterAtItsRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("ratesTriedBefore");
        QTest::addColumn<int>("baudIndex");
        QTest::newRow("115200") << 115200 << 0 << 0;
        QTest::newRow("57600") << 57600 << 1 << 1;
        QTest::newRow("9600") << 9600 << 3 << 3;
    }
    void findsRegisterAtItsRate()
    {
        QFETCH(int, rate);
        QFETCH(int, ratesTriedBefore);
        QFETCH(int, baudIndex);
        auto reg = makeSimulated("00001234", rate);
        QVERIFY(reg);
        gPorts = QStringList{reg->path()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.findDevices(), 3);
        QCOMPARE(link.getDeviceInfo(0), reg->path());
        QCOMPARE(link.getDeviceInfo(1), model());
        QCOMPARE(link.getDeviceInfo(2), QString("00001234"));
        QCOMPARE(link.getDeviceInfo(3), QString());
        // The faster rates were tried first and lost on the line (a lone 0x05 and the
        // 6-byte request at each); once found, the slower rates of the port are not tried.
        QCOMPARE(reg->pty->droppedByteCount(), ratesTriedBefore * 7);
        QCOMPARE(reg->identifications(), 1);
        QVERIFY(!link.isOpen());

        QCOMPARE(link.connectToDevice("00001234"), 0);
        QCOMPARE(link.getBaudRateIndex(), baudIndex);
    }

    void damagedOrLateAnswerIsNoRegister_data()
    {
        QTest::addColumn<bool>("badCrc");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("bad CRC") << true << -1 << 0;
        QTest::newRow("result code") << false << 15 << 0;
        QTest::newRow("after the window") << false << -1 << ProbeAnswerMs + 150;
    }
    void damagedOrLateAnswerIsNoRegister()
    {
        QFETCH(bool, badCrc);
        QFETCH(int, result);
        QFETCH(int, delayMs);
        auto reg = makeSimulated("00001234", 57600);
        QVERIFY(reg);
        regsim::FaultSpec fault;
        fault.command = 0x45;
        fault.badCrc = badCrc;
        fault.result = result;
        fault.delayMs = delayMs;
        fault.times = 0;
        reg->core.armFault(fault);
        gPorts = QStringList{reg->path()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.findDevices(), 0);
        QCOMPARE(link.getDeviceCount(), 0);
        QVERIFY(!link.isOpen());
        QCOMPARE(link.connectToDevice("00001234"), -1);
        QVERIFY(!link.isOpen());
    }

    // Lines the system does not list (a pseudo-terminal, a converter's own node) are named in
    // the environment, separated as in PATH, after the system's own; each once.
    void portsNamedInTheEnvironmentAreListed_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("one") << "/dev/pts/77" << QStringList{"/dev/pts/77"};
        QTest::newRow("two, an empty entry and a repeat")
            << "/dev/pts/77::/tmp/line:/dev/pts/77" << QStringList{"/dev/pts/77", "/tmp/line"};
        QTest::newRow("none") << "" << QStringList{};
    }
    void portsNamedInTheEnvironmentAreListed()
    {
        QFETCH(QString, named);
        QFETCH(QStringList, added);
        qunsetenv("KD_EXTRA_SERIAL_PORTS");
        const QStringList system = RS232Thread::systemPortNames();
        qputenv("KD_EXTRA_SERIAL_PORTS", named.toLocal8Bit());
        const QStringList listed = RS232Thread::systemPortNames();
        qunsetenv("KD_EXTRA_SERIAL_PORTS");
        QCOMPARE(listed, system + added);
    }

    // Such a line is scanned and joined like any other.
    void registerOnANamedPortIsJoined()
    {
        auto reg = makeSimulated("00001234", 115200);
        QVERIFY(reg);
        qputenv("KD_EXTRA_SERIAL_PORTS", QFile::encodeName(reg->path()));
        // Only the named line is tried: the system's own ports are nobody's test bench.
        RS232Thread::setPortListProvider([path = reg->path()]()
                                         { return RS232Thread::systemPortNames().filter(path); });
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        const int joined = link.connectToDevice("00001234");
        qunsetenv("KD_EXTRA_SERIAL_PORTS");
        QCOMPARE(joined, 0);
        QCOMPARE(link.getDeviceInfo(0), reg->path());
        link.stop();
    }

    void twoRegistersAndConnectByNumber()
    {
        auto first = makeSimulated("00000111", 57600);
        auto second = makeSimulated("00000222", 115200);
        QVERIFY(first && second);
        gPorts = QStringList{first->path(), QStringLiteral("/nonexistent/ttyX"), second->path()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.findDevices(), 6);
        const QStringList expected{first->path(), model(), "00000111", second->path(), model(), "00000222"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(link.getDeviceInfo(i), expected.at(i));

        // A number nobody answers with: not found, and the list from the scan stays.
        QCOMPARE(link.connectToDevice("00000999"), -1);
        QCOMPARE(link.getDeviceCount(), 6);
        QVERIFY(!link.isOpen());
        QVERIFY(!link.isRunning());

        QCOMPARE(link.connectToDevice("00000222"), 0);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
        QCOMPARE(link.getDeviceCount(), 3);
        QCOMPARE(link.getDeviceInfo(0), second->path());
        QCOMPARE(link.getDeviceID(), QString("00000222"));
        QCOMPARE(link.getBaudRateIndex(), 0);

        QCOMPARE(link.connectToDevice("00000111"), 0);
        QCOMPARE(link.getDeviceInfo(0), first->path());
        QCOMPARE(link.getBaudRateIndex(), 1);

        link.stop();
        QTRY_VERIFY(!link.isOpen());
        QTRY_VERIFY(!link.isRunning());
        QVERIFY(link.getDeviceID().isEmpty());
    }

    // Connected again (a rejoin after a loss), the link asks the port and rate it found the
    // register on first: the other ports and the faster rates are not waited out before it.
    void connectAgainTriesTheLastPortAndRateFirst()
    {
        auto other = makeSimulated("00000111", 115200);
        auto reg = makeSimulated("00000222", 9600);
        QVERIFY(other && reg);
        gPorts = QStringList{other->path(), reg->path()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00000222"), 0);
        QCOMPARE(link.getBaudRateIndex(), 3);
        link.stop();
        QTRY_VERIFY(!link.isRunning());
        const int otherAsked = other->registerCore()->commandLog().size();
        const int droppedBefore = reg->pty->droppedByteCount();
        QVERIFY(otherAsked > 0);
        QVERIFY(droppedBefore > 0);

        QCOMPARE(link.connectToDevice("00000222"), 0);
        QCOMPARE(link.getDeviceInfo(0), reg->path());
        QCOMPARE(other->registerCore()->commandLog().size(), otherAsked);
        QCOMPARE(reg->pty->droppedByteCount(), droppedBefore);
        link.stop();
    }

    void layerReadsParametersThroughTheLink()
    {
        const auto joined = joinSimulated(57600);
        QVERIFY(joined);
        TCommonProtocolLayer& layer = joined->layer;
        const AnswerLog& answers = joined->answers;
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);

        // Queued back to back: the layer hands the next on when the one before is answered.
        QByteArray req10 = readRequest(10);
        QByteArray req9999 = readRequest(9999);
        layer.slotCommand(0x5C, req10, 0);
        layer.slotCommand(0x5C, req9999, 0);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 3, 5000);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(answers.results.at(0), quint16(0));
        QVERIFY(answers.results.at(1) != 0); // no such parameter
        QCOMPARE(answers.data.at(0), QByteArray::fromHex("0a000800") + "00004321");
        QCOMPARE(answers.data.at(2), QByteArray::fromHex("0a000800") + "00004321");
    }

    // A serial driver hands a frame over in pieces of a few bytes, about one a millisecond at
    // 115,200 baud: the window's thread is woken once a frame, not once a piece, and every answer
    // still comes whole and in order.
    void frameInPiecesReachesTheWindowOnce()
    {
        const auto joined = joinSimulated(115200);
        QVERIFY(joined);
        checkAnswersInPieces(
            joined->layer, joined->answers, joined->link,
            [&] { joined->reg->registerCore()->setLinePieceBytes(11); }, "RS232Thread");
    }

    void pauseAndContinue()
    {
        const auto joined = joinSimulated(115200);
        QVERIFY(joined);
        regsim::FaultSpec fault;
        fault.command = 0x5C;
        fault.pause = true;
        fault.pauseStatus = 0x21;
        joined->reg->core.armFault(fault);
        TCommonProtocolLayer& layer = joined->layer;
        const AnswerLog& answers = joined->answers;
        QSignalSpy paused(&layer, &TCommonProtocolLayer::sendErrorExecuted);
        QByteArray req10 = readRequest(10);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(paused.size(), 1, 5000);
        QCOMPARE(paused.at(0).at(0).value<quint8>(), quint8(0x21));
        QCOMPARE(answers.results.size(), 0);
        emit layer.sendSetConfirmation(Frame::Continue, 2);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 1, 5000);
        QCOMPARE(answers.data.at(0), QByteArray::fromHex("0a000800") + "00004321");
    }

    void confirmationReplacesPendingFrame()
    {
        auto reg = makeRegister("00004321");
        QVERIFY(reg);
        RS232Thread link;
        // The port open without the loop, so the pending frame can be looked at.
        link.setPort(reg->slavePath());
        QVERIFY(link.isOpen());
        QByteArray frame = QByteArray::fromHex("020500") + char(0x5C) + QByteArray::fromHex("0a00");
        QCOMPARE(link.slotFullCommand(frame), 0);
        link.slotSetConfirmation(Frame::Continue, 2);
        QCOMPARE(link.writeCommand(), 1);
        QTRY_COMPARE(reg->loneBytes(), QByteArray(1, char(Frame::Continue)));
        QTest::qWait(50);
        QCOMPARE(reg->answeredCommands(), 0);
    }

    // Let go, the link withdraws a command frame it has not begun to write, and only such a
    // frame: one written, with a confirmation byte pending behind it, may have reached the register.
    void onlyAnUnwrittenFrameIsWithdrawn()
    {
        auto reg = makeRegister("00004321");
        QVERIFY(reg);
        RS232Thread link;
        // The port open without the loop, so the writes happen where the test says.
        link.setPort(reg->slavePath());
        QVERIFY(link.isOpen());
        QByteArray data = readRequest(10);
        QByteArray frame = buildCommandFrame(0x5C, data);
        QCOMPARE(link.slotFullCommand(frame), 0);
        QVERIFY(link.withdrawCommand());
        QCOMPARE(link.writeCommand(), 0);

        QCOMPARE(link.slotFullCommand(frame), 0);
        QCOMPARE(link.writeCommand(), frame.size());
        QVERIFY(!link.withdrawCommand());
        link.slotSetConfirmation(Frame::Continue, 2);
        QVERIFY(!link.withdrawCommand());
        // The written one reached the register (the withdrawn one wrote nothing above).
        QTRY_COMPARE(reg->answeredCommands(), 1);
    }

    void baudRateChangeDuringTrafficLosesNoByte()
    {
        const auto joined = joinResponder();
        QVERIFY(joined);
        PtyResponder* const reg = joined->reg.get();
        RS232Thread& link = joined->link;

        QByteArray received;
        connect(&link, &RS232Thread::sendGetAnswer, this,
                [&received](QByteArray qba) { received.append(qba); });
        constexpr int Count = 60000;
        reg->startStream(Count);
        int index = 0;
        while (!reg->streamDone())
        {
            link.setBaudRateByIndex(index);
            QCOMPARE(link.getBaudRateIndex(), index);
            // The loop goes on once the rate has changed: not the old loop still on its way out.
            QTRY_VERIFY(!link.isEnding() && link.isRunning());
            index = (index + 1) % 4;
            QTest::qWait(5);
        }
        QTRY_COMPARE(received.size(), Count);
        for (int i = 0; i < Count; ++i)
        {
            if (quint8(received[i]) != quint8(i % 251))
                QFAIL(qPrintable(QString("byte %1 out of order").arg(i)));
        }
    }

    // A frame whose rest never comes (its length announces a thousand bytes, some tens come): the
    // link, asleep through the rest's line time, finds nothing more and hands up what came once
    // the gap has passed, whole and once; the next frame is read as before.
    void cutFrameHandedUpAfterTheGap_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one piece") << 40;
        QTest::newRow("three pieces") << 150;
    }
    void cutFrameHandedUpAfterTheGap()
    {
        QFETCH(int, count);
        const auto joined = joinResponder();
        QVERIFY(joined);
        PtyResponder* const reg = joined->reg.get();
        RS232Thread& link = joined->link;
        QSignalSpy reads(&link, &RS232Thread::sendGetAnswer);
        // Bytes i % 251: 0x02 at the third opens a frame of 0x0403 bytes.
        reg->startStream(count);
        QTRY_COMPARE(reads.count(), 1);
        QByteArray expected;
        for (int i = 0; i < count; ++i)
            expected.append(char(i % 251));
        QCOMPARE(reads.at(0).at(0).toByteArray(), expected);

        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        reg->setParameter(10, "00004321");
        QByteArray req10 = readRequest(10);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 1, 5000);
        QCOMPARE(answers.results.at(0), quint16(0));
        QCOMPARE(answers.data.at(0), QByteArray::fromHex("0a000800") + "00004321");
        link.stop();
    }

    void backedUpFrameGoesOnWholeAfterRateChange()
    {
        const auto joined = joinResponder();
        QVERIFY(joined);
        PtyResponder* const reg = joined->reg.get();
        RS232Thread& link = joined->link;
        const int before = reg->answeredCommands();

        // The line backs up half-way through a long frame; the rate changes meanwhile.
        reg->setReading(false);
        QSignalSpy started(&link, &RS232Thread::sendStartCommunication);
        QSignalSpy sent(&link, &RS232Thread::sendCommandIsSend);
        QByteArray data(Frame::MaxCommandData, 'x');
        QByteArray frame = buildCommandFrame(0x57, data);
        QCOMPARE(link.slotFullCommand(frame), 0);
        QTRY_VERIFY(started.size() >= 1);
        QTest::qWait(100);
        link.setBaudRateByIndex(2);
        QTRY_VERIFY(link.isRunning());
        reg->setReading(true);

        // The rest follows the part already written: the register sees one whole frame.
        QTRY_COMPARE_WITH_TIMEOUT(reg->answeredCommands(), before + 1, 10000);
        QTRY_VERIFY(sent.size() >= 1);
        QCOMPARE(link.getBaudRateIndex(), 2);
    }

    void baudIndexOutsideTheListIsIgnored_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("negative") << -1;
        QTest::newRow("past the list") << 4;
    }
    void baudIndexOutsideTheListIsIgnored()
    {
        QFETCH(int, index);
        auto reg = makeSimulated("00004321", 19200);
        QVERIFY(reg);
        gPorts = QStringList{reg->path()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00004321"), 0);
        link.setBaudRateByIndex(index);
        QCOMPARE(link.getBaudRateIndex(), 2);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
    }

    void findDevicesOnConnectedLinkReconnects()
    {
        auto first = makeSimulated("00000111", 57600);
        auto second = makeSimulated("00000222", 9600);
        QVERIFY(first && second);
        gPorts = QStringList{first->path(), second->path()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00000111"), 0);

        QCOMPARE(link.findDevices(), 6);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
        QCOMPARE(link.portName(), first->path());
        QCOMPARE(link.getBaudRateIndex(), 1);
        QCOMPARE(link.getDeviceID(), QString("00000111"));

        // And the connection still carries commands.
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        joinLink(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QByteArray req10 = readRequest(10);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.data.size(), 1, 5000);
        QCOMPARE(answers.data.at(0), QByteArray::fromHex("0a000800") + "00000111");
    }

    void refusedFrameEndsAsNoAnswer()
    {
        auto reg = makeRegister("00004321");
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        link.setWriteGiveUp(300);
        QCOMPARE(link.connectToDevice("00004321"), 0);

        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(500);
        joinLink(layer, link);
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
        // The register stops reading: the line fills up and the port refuses the frame.
        reg->setReading(false);
        QByteArray big(Frame::MaxCommandData, 'x');
        layer.slotCommand(0x57, big, 0);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::NoAnswer);
        QVERIFY(link.isRunning());
    }

    void stopEndsAStuckWrite()
    {
        auto reg = makeRegister("00004321");
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        // Long enough that only the stop flag can end the write within the test.
        link.setWriteGiveUp(120000);
        QCOMPARE(link.connectToDevice("00004321"), 0);
        reg->setReading(false);
        QSignalSpy started(&link, &RS232Thread::sendStartCommunication);
        QByteArray frame(Frame::MaxCommandData + 9, 'x');
        QCOMPARE(link.slotFullCommand(frame), 0);
        QTRY_VERIFY(started.size() >= 1);
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        link.stop();
        QTRY_VERIFY(!link.isRunning());
        QVERIFY(clock.elapsed() < 60000);
    }

    // The register's line is ours alone while connected: a second open (another program, or
    // another copy of this one) is refused as busy, and the link that finds its port held says
    // which. Once the link lets go, the line opens again.
    void connectedPortIsHeldExclusively()
    {
        auto reg = makeSimulated("00001234", 115200);
        QVERIFY(reg);
        gPorts = QStringList{reg->path()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00001234"), 0);

        TSerialPort other;
        other.setPortName(reg->path());
        QVERIFY(!other.open());
        QVERIFY(other.isBusy());

        RS232Thread second;
        second.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(second.connectToDevice("00001234"), -1);
        QCOMPARE(second.busyPorts(), QStringList{reg->path()});

        link.stop();
        QTRY_VERIFY(!link.isOpen());
        QVERIFY(other.open());
        QVERIFY(!other.isBusy());
        other.close();
        QCOMPARE(second.connectToDevice("00001234"), 0);
        QVERIFY(second.busyPorts().isEmpty());
    }

    void frameForClosedPortIsRefused()
    {
        RS232Thread link;
        QByteArray frame = QByteArray::fromHex("020300458dad");
        QCOMPARE(link.slotFullCommand(frame), -1);
        QCOMPARE(link.writeCommand(), -1);
        link.stop();
        QTRY_VERIFY(!link.isRunning());
    }
};

QTEST_MAIN(TestRS232Thread)
#include "tst_rs232thread.moc"
