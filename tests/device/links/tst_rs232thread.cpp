/*
 * Tests the RS-232 link against simulated registers on pseudo-terminals: scanning ports and rates,
 * connecting by number, carrying frames and confirmation bytes, and stopping. A test puts the
 * slave paths of its registers into gPorts, which the link reads through the port list provider
 * instead of the system's ports. Some tests drive the link directly; others wire a protocol layer
 * to it and watch answers or errors come back through the event loop. The registers are declared
 * before the link, so the link is destroyed while its port still exists.
 */
#include "errorcodes.h"
#include "framecodec.h"
#include "ptyresponder.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets the fault be a column of a data table, for addColumn and QFETCH.
Q_DECLARE_METATYPE(PtyResponder::AnswerFault)

namespace
{
// Short probe windows keep the suite fast; the responder answers within a few ms.
constexpr int ProbeDrainMs = 20;
// With the drain time before it, one rate costs about 100 ms when nobody answers.
constexpr int ProbeAnswerMs = 80;

// testPorts() is a plain function without captures, so the list it returns has to live outside the
// test object. init() empties it, which keeps a port of an earlier test out of the next scan.
QStringList gPorts;

QStringList testPorts()
{
    return gPorts;
}

// The layer and the link wired as the interface switch wires them.
void wire(TCommonProtocolLayer& layer, RS232Thread& link)
{
    // Frames and confirmation bytes go down to the link; received bytes and the notice that a
    // command was sent come back up.
    QObject::connect(&layer, &TCommonProtocolLayer::sendFullCommand, &link, &RS232Thread::slotFullCommand);
    QObject::connect(&layer, &TCommonProtocolLayer::sendSetConfirmation, &link, &RS232Thread::slotSetConfirmation);
    QObject::connect(&link, &RS232Thread::sendGetAnswer, &layer, &TCommonProtocolLayer::slotGetAnswer);
    QObject::connect(&link, &RS232Thread::sendCommandIsSend, &layer, &TCommonProtocolLayer::slotCommandIsSend);
}

// Answers as the command objects see them (the signal passes the data by reference).
struct AnswerLog
{
    QVector<quint16> results;
    QVector<QByteArray> data;
    void attach(TCommonProtocolLayer& layer)
    {
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &layer,
                         [this](quint8, quint16, quint16 result, quint8, QByteArray& answer) {
                             // Both lists grow together, so one index names the result and the
                             // data of the same answer.
                             results.append(result);
                             data.append(answer);
                         });
    }
};

// The data of a parameter read: the number with its low byte first, so 10 becomes 0a 00 and 99
// becomes 63 00.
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
    // Starts a register that accepts the given rates, or returns null if it cannot start, which
    // the callers check. Parameter 10 holds the register's own number, so reading it tells which
    // register is at the other end. Tests to which the rate does not matter pass an empty set.
    std::unique_ptr<PtyResponder> makeRegister(const QByteArray& number, const QSet<int>& rates)
    {
        auto reg = std::make_unique<PtyResponder>();
        reg->setIdentity(number, "Talvir-01F");
        reg->setAcceptedRates(rates);
        reg->setParameter(10, number);
        if (!reg->start())
            return nullptr;
        return reg;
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
        QTest::addColumn<QSet<int>>("rates");
        QTest::addColumn<QVector<int>>("triedRates");
        QTest::addColumn<int>("baudIndex");
        QTest::newRow("first rate") << QSet<int>{115200} << QVector<int>{115200} << 0;
        QTest::newRow("second rate") << QSet<int>{57600} << QVector<int>{115200, 57600} << 1;
        // Rates are tried from the fastest down: a register that takes only 9600 is asked at
        // 115200, 57600 and 19200 first, and ends at index 3.
        QTest::newRow("last rate") << QSet<int>{9600} << QVector<int>{115200, 57600, 19200, 9600} << 3;
    }
    void findsRegisterAtItsRate()
    {
        QFETCH(QSet<int>, rates);
        QFETCH(QVector<int>, triedRates);
        QFETCH(int, baudIndex);
        auto reg = makeRegister("00001234", rates);
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        // The result counts strings, not registers: port, model and number for each one found, so
        // one register gives 3. An index past the end, as 3 is below, gives an empty string.
        QCOMPARE(link.findDevices(), 3);
        QCOMPARE(link.getDeviceInfo(0), reg->slavePath());
        QCOMPARE(link.getDeviceInfo(1), QString("Talvir-01F"));
        QCOMPARE(link.getDeviceInfo(2), QString("00001234"));
        QCOMPARE(link.getDeviceInfo(3), QString());
        // Found at its rate; the slower rates of that port are not tried.
        QCOMPARE(reg->identificationRates(), triedRates);
        // The scan closes the port it probed when there was no connection before it.
        QVERIFY(!link.isOpen());

        QCOMPARE(link.connectToDevice("00001234"), 0);
        QCOMPARE(link.getBaudRateIndex(), baudIndex);
    }

    void damagedOrLateAnswerIsNoRegister_data()
    {
        QTest::addColumn<PtyResponder::AnswerFault>("fault");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("bad CRC") << PtyResponder::AnswerBadCrc << 0;
        QTest::newRow("result code") << PtyResponder::AnswerResultCode << 0;
        // Late enough that the answer also misses the windows of the slower rates that follow.
        QTest::newRow("after the window") << PtyResponder::AnswerGood << 4 * (ProbeDrainMs + ProbeAnswerMs) + 200;
    }
    void damagedOrLateAnswerIsNoRegister()
    {
        QFETCH(PtyResponder::AnswerFault, fault);
        QFETCH(int, delayMs);
        auto reg = makeRegister("00001234", {57600});
        QVERIFY(reg);
        reg->setAnswerFault(fault);
        reg->setAnswerDelayMs(delayMs);
        gPorts = QStringList{reg->slavePath()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.findDevices(), 0);
        QCOMPARE(link.getDeviceCount(), 0);
        QVERIFY(!link.isOpen());
        // The late row makes no second scan, because the answer to the first one could still
        // arrive while that runs.
        if (delayMs == 0)
        {
            QCOMPARE(link.connectToDevice("00001234"), -1);
            QVERIFY(!link.isOpen());
        }
    }

    void twoRegistersAndConnectByNumber()
    {
        auto first = makeRegister("00000111", {57600});
        auto second = makeRegister("00000222", {115200});
        QVERIFY(first && second);
        // The path in the middle cannot be opened; it must neither end the scan nor leave an
        // entry, so the second register is still found and the result is 6.
        gPorts = QStringList{first->slavePath(), QStringLiteral("/nonexistent/ttyX"), second->slavePath()};

        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.findDevices(), 6);
        const QStringList expected{first->slavePath(), "Talvir-01F", "00000111",
                                   second->slavePath(), "Talvir-01F", "00000222"};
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
        // A successful connect cuts the list down to the three strings of the connected register,
        // whereas the failed one above left all six.
        QCOMPARE(link.getDeviceCount(), 3);
        QCOMPARE(link.getDeviceInfo(0), second->slavePath());
        QCOMPARE(link.getDeviceID(), QString("00000222"));
        QCOMPARE(link.getBaudRateIndex(), 0);

        // Asked while the link is still connected to the other register: it has to leave that
        // port, scan again and settle at 57600, index 1.
        QCOMPARE(link.connectToDevice("00000111"), 0);
        QCOMPARE(link.getDeviceInfo(0), first->slavePath());
        QCOMPARE(link.getBaudRateIndex(), 1);

        // Stopping ends the thread, closes the port and also forgets the device number.
        link.stop();
        QVERIFY(!link.isOpen());
        QVERIFY(!link.isRunning());
        QVERIFY(link.getDeviceID().isEmpty());
    }

    void layerReadsParametersThroughTheLink()
    {
        auto reg = makeRegister("00004321", {57600});
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00004321"), 0);

        // Declared after the link, the layer is destroyed first, and its connections to the still
        // running link go with it.
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        wire(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);

        // Queued back to back: the layer hands the second on when the first is answered.
        QByteArray req10 = readRequest(10);
        QByteArray req99 = readRequest(99);
        layer.slotCommand(0x5C, req10, 0);
        layer.slotCommand(0x5C, req99, 0);
        layer.slotCommand(0x5C, req10, 0);
        // Waiting this way keeps the event loop turning, which the layer needs to receive answers
        // and send the next command.
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 3, 5000);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(answers.results, (QVector<quint16>{0, 2, 0})); // 99 is refused by the register
        // The answer repeats the number (0a00 is 10), then gives the length (0800 is 8) and the
        // eight digits of the value.
        QCOMPARE(answers.data.at(0), QByteArray::fromHex("0a000800") + "00004321");
        QCOMPARE(answers.data.at(2), QByteArray::fromHex("0a000800") + "00004321");
    }

    void confirmationByteIsWritten()
    {
        auto reg = makeRegister("00004321", {});
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00004321"), 0);
        // Single bytes may have reached the register while it was being probed, so only those
        // after this point are compared.
        const int before = reg->loneBytes().size();
        link.slotSetConfirmation(0x04, 2);
        QTRY_COMPARE(reg->loneBytes().mid(before), QByteArray(1, char(0x04)));
    }

    void confirmationReplacesPendingFrame()
    {
        auto reg = makeRegister("00004321", {});
        QVERIFY(reg);
        RS232Thread link;
        // The port open without the loop, so the pending frame can be looked at.
        link.setPort(reg->slavePath());
        QVERIFY(link.isOpen());
        QByteArray frame = QByteArray::fromHex("020500") + char(0x5C) + QByteArray::fromHex("0a00");
        QCOMPARE(link.slotFullCommand(frame), 0);
        // The confirmation takes the place of the frame that waits to be written, so the one write
        // below must send the byte 0x04 and nothing of the frame.
        link.slotSetConfirmation(0x04, 2);
        QCOMPARE(link.writeCommand(), 1);
        QTRY_COMPARE(reg->loneBytes(), QByteArray(1, char(0x04)));
        // Gives a frame that went out after all the time to reach the register and be counted.
        QTest::qWait(50);
        QCOMPARE(reg->answeredCommands(), 0);
    }

    // Switches the rate over and over while the register streams, and checks that every byte
    // arrives once and in order.
    void baudRateChangeDuringTrafficLosesNoByte()
    {
        auto reg = makeRegister("00004321", {});
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00004321"), 0);

        QByteArray received;
        // With the test object as context the lambda runs in the test's thread, so the buffer
        // needs no lock.
        connect(&link, &RS232Thread::sendGetAnswer, this, [&received](QByteArray qba) { received.append(qba); });
        constexpr int Count = 60000;
        reg->startStream(Count);
        int index = 0;
        while (!reg->streamDone())
        {
            link.setBaudRateByIndex(index);
            QCOMPARE(link.getBaudRateIndex(), index);
            QVERIFY(link.isRunning());
            // Goes through indexes 0 to 3 and round again, so each further pass really changes the
            // rate.
            index = (index + 1) % 4;
            QTest::qWait(5);
        }
        // The stream's end only says that the register is done; the last bytes may still be on
        // their way to the buffer.
        QTRY_COMPARE(received.size(), Count);
        for (int i = 0; i < Count; ++i)
        {
            // The stream counts 0 to 250 and starts again, so a lost byte shifts all that follow:
            // without byte 300, position 300 would hold 50 instead of 49.
            if (quint8(received[i]) != quint8(i % 251))
                QFAIL(qPrintable(QString("byte %1 out of order").arg(i)));
        }
    }

    void baudIndexOutsideTheListIsIgnored_data()
    {
        QTest::addColumn<int>("index");
        // Valid indexes run from 0 to 3, so -1 and 4 are the nearest ones outside on either side.
        QTest::newRow("negative") << -1;
        QTest::newRow("past the list") << 4;
    }
    void baudIndexOutsideTheListIsIgnored()
    {
        QFETCH(int, index);
        auto reg = makeRegister("00004321", {19200});
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00004321"), 0);
        link.setBaudRateByIndex(index);
        // Index 2 is 19200, the only rate this register takes; a bad index must leave the rate,
        // the port and the thread as they were.
        QCOMPARE(link.getBaudRateIndex(), 2);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
    }

    void findDevicesOnConnectedLinkReconnects()
    {
        auto first = makeRegister("00000111", {57600});
        auto second = makeRegister("00000222", {9600});
        QVERIFY(first && second);
        gPorts = QStringList{first->slavePath(), second->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        QCOMPARE(link.connectToDevice("00000111"), 0);

        // The scan covers both ports although the link is in use, then returns to the register it
        // was connected to, at the same port and rate. The list now holds both registers, not just
        // the connected one.
        QCOMPARE(link.findDevices(), 6);
        QVERIFY(link.isOpen());
        QVERIFY(link.isRunning());
        QCOMPARE(link.portName(), first->slavePath());
        QCOMPARE(link.getBaudRateIndex(), 1);
        QCOMPARE(link.getDeviceID(), QString("00000111"));

        // And the connection still carries commands.
        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(3000);
        wire(layer, link);
        AnswerLog answers;
        answers.attach(layer);
        QByteArray req10 = readRequest(10);
        layer.slotCommand(0x5C, req10, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.data.size(), 1, 5000);
        // The second register would have answered with 00000222, so this also shows who is on the
        // line.
        QCOMPARE(answers.data.at(0), QByteArray::fromHex("0a000800") + "00000111");
    }

    void refusedFrameEndsAsNoAnswer()
    {
        auto reg = makeRegister("00004321", {});
        QVERIFY(reg);
        gPorts = QStringList{reg->slavePath()};
        RS232Thread link;
        link.setProbeWaits(ProbeDrainMs, ProbeAnswerMs);
        // The write gives up after 300 ms, before the layer's answer timeout of 500 ms set below.
        link.setWriteGiveUp(300);
        QCOMPARE(link.connectToDevice("00004321"), 0);

        TCommonProtocolLayer layer;
        layer.setAnswerTimeout(500);
        wire(layer, link);
        QSignalSpy errors(&layer, &TCommonProtocolLayer::signalError);
        // The register stops reading: the line fills up and the port refuses the frame.
        reg->setReading(false);
        QByteArray big(Frame::MaxCommandData, 'x');
        layer.slotCommand(0x57, big, 0);
        // Exactly one error may come out of the refused write and the missing answer together.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::NoAnswer);
        // A refused write ends only the command, not the link's thread.
        QVERIFY(link.isRunning());
    }

    void stopEndsAStuckWrite()
    {
        auto reg = makeRegister("00004321", {});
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
        // Waits until the link reports a start and then 200 ms more, so that stop() meets a write
        // already under way.
        QTRY_VERIFY(started.size() >= 1);
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        link.stop();
        QVERIFY(!link.isRunning());
        // Half of the 120 s after which the write would give up by itself, so ending sooner is the
        // work of stop().
        QVERIFY(clock.elapsed() < 60000);
    }

    void frameForClosedPortIsRefused()
    {
        // No port was ever set here: both calls must answer -1, and stop() must return although
        // the thread never ran.
        RS232Thread link;
        QByteArray frame = QByteArray::fromHex("020300458dad");
        QCOMPARE(link.slotFullCommand(frame), -1);
        QCOMPARE(link.writeCommand(), -1);
        link.stop();
        QVERIFY(!link.isRunning());
    }
};

QTEST_MAIN(TestRS232Thread)
#include "tst_rs232thread.moc"
