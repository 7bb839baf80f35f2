#include "regsimrig.h"
#include "tabout.h"
#include "tgetsettings.h"
#include "tsettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString FactoryNumber = QStringLiteral("00271828");

QByteArray u16Bytes(quint16 value)
{
    QByteArray out;
    out.append(char(value & 0xFF)).append(char(value >> 8));
    return out;
}

quint16 parameterOf(const regsim::RegisterSimulator::CommandLogEntry& entry)
{
    return entry.data.size() < 2 ? 0 : quint16(quint8(entry.data[0]) | (quint8(entry.data[1]) << 8));
}

QString describe(const QList<regsim::RegisterSimulator::CommandLogEntry>& log)
{
    QStringList lines;
    for (const auto& entry : log)
        lines << QStringLiteral("%1:%2%3")
                     .arg(entry.command, 2, 16, QChar('0'))
                     .arg(QString::fromLatin1(entry.data.toHex()))
                     .arg(entry.overlapped ? QStringLiteral(" overlapped") : QString());
    return lines.join(QStringLiteral(", "));
}
} // namespace

// What a requester sees when the register misbehaves, through a real link: every command ends
// once, a command written off never reaches the register, and one frame is with it at a time.
class TestLayerFaultsRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void writeQueuedBehindSilentRead_data();
    void writeQueuedBehindSilentRead();
    void echoThenAnswerInOneRead_data();
    void echoThenAnswerInOneRead();
    void answerForAnotherCommand_data();
    void answerForAnotherCommand();

private:
    void addLinks();
    // Joins the simulator, the link named by the current row, the layer and the objects.
    bool start();
    bool waitFor(const QString& event, int count = 1);
    int countOf(const QString& event) const;

    QTemporaryDir settingsDir;
    RegsimRig rig;
    regsim::RegisterSimulator*& sim = rig.sim;
    std::unique_ptr<TCommonProtocolLayer>& layer = rig.layer;
    std::unique_ptr<TAbout> about;
    std::unique_ptr<TGetSettings> getSettings;
    std::unique_ptr<TSettings> settings;
    QStringList events;
};

void TestLayerFaultsRegsim::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("kassadesk-test");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

void TestLayerFaultsRegsim::cleanup()
{
    about.reset();
    getSettings.reset();
    settings.reset();
    rig.stop();
    events.clear();
}

void TestLayerFaultsRegsim::addLinks()
{
    QTest::addColumn<QString>("linkKind");
    QTest::newRow("RS-232 pty") << QStringLiteral("pty");
    QTest::newRow("Wi-Fi TCP") << QStringLiteral("wifi");
}

bool TestLayerFaultsRegsim::start()
{
    QFETCH(QString, linkKind);
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = FactoryNumber;
    if (!rig.start(linkKind == QLatin1String("pty") ? Wire::RS232 : Wire::WiFiTcp, state).isEmpty())
        return false;
    layer->setAnswerTimeout(1000);
    sim->clearCommandLog();

    about.reset(new TAbout);
    about->attachTo(layer.get());
    connect(about.get(), &TProtocol::signalSessionCompleted, this,
            [this](quint16 session) { events << QStringLiteral("about session %1").arg(session); });
    connect(about.get(), qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << QStringLiteral("about error %1").arg(code); });

    getSettings.reset(new TGetSettings);
    getSettings->attachTo(layer.get());
    connect(getSettings.get(), &TGetSettings::signalPortOFD, this,
            [this](quint16 session, quint16 value)
            { events << QStringLiteral("port %1 %2").arg(session).arg(value); });
    connect(getSettings.get(), &TGetSettings::signalIPOFD, this,
            [this](quint16 session, QString&) { events << QStringLiteral("address %1").arg(session); });
    connect(getSettings.get(), &TGetSettings::signalGetStatusFN, this,
            [this](quint16 session, LS::TStatusFN&) { events << QStringLiteral("status %1").arg(session); });
    connect(getSettings.get(), &TGetSettings::signalGetFiscalizationResultFN, this,
            [this](quint16 session, LS::TFiscalizationResultFN&)
            { events << QStringLiteral("fiscalization %1").arg(session); });
    connect(getSettings.get(), &TProtocol::signalSessionCompleted, this,
            [this](quint16 session) { events << QStringLiteral("read session %1").arg(session); });
    connect(getSettings.get(), qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << QStringLiteral("read error %1").arg(code); });

    settings.reset(new TSettings);
    settings->attachTo(layer.get());
    connect(settings.get(), &TProtocol::signalSessionCompleted, this,
            [this](quint16 session) { events << QStringLiteral("write session %1").arg(session); });
    connect(settings.get(), qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << QStringLiteral("write error %1").arg(code); });
    return true;
}

int TestLayerFaultsRegsim::countOf(const QString& event) const
{
    return int(events.count(event));
}

bool TestLayerFaultsRegsim::waitFor(const QString& event, int count)
{
    QElapsedTimer timer;
    timer.start();
    while (countOf(event) < count && timer.elapsed() < 10000)
        QTest::qWait(10);
    return countOf(event) >= count;
}

void TestLayerFaultsRegsim::writeQueuedBehindSilentRead_data()
{
    addLinks();
}

// A register that was off when a read went out (the background poll) and is back: the write a
// person asked for meanwhile waited behind the read, which alone ends unanswered; the write
// then goes out, is carried out and answered, and is the one frame the register got.
void TestLayerFaultsRegsim::writeQueuedBehindSilentRead()
{
    QVERIFY(start());
    const QByteArray portBefore = sim->parameter(62);
    QVERIFY(portBefore != u16Bytes(7001));
    regsim::FaultSpec fault;
    fault.command = TGetSettings::Command;
    fault.parameter = 61;
    fault.silent = true;
    sim->armFault(fault);

    QQueue<quint16> read;
    read << 61;
    getSettings->slotGetSettings(quint16(1), read);
    QQueue<quint16> numbers;
    numbers << 62;
    QQueue<QByteArray> values;
    values << u16Bytes(7001);
    settings->slotSettings(quint16(2), numbers, values);
    QVERIFY2(waitFor(QStringLiteral("write session 2")), qPrintable(events.join("; ")));
    QCOMPARE(events, (QStringList{"read error 4113", "write session 2"}));
    QCOMPARE(sim->parameter(62), u16Bytes(7001));
    const auto log = sim->commandLog();
    QVERIFY2(log.size() == 1, qPrintable(describe(log)));
    QCOMPARE(log.at(0).command, TSettings::Command);
    QCOMPARE(parameterOf(log.at(0)), quint16(62));
    QVERIFY(!log.at(0).overlapped);

    // The reader's next request goes out and is answered.
    QQueue<quint16> next;
    next << 62;
    getSettings->slotGetSettings(quint16(3), next);
    QVERIFY2(waitFor(QStringLiteral("read session 3")), qPrintable(events.join("; ")));
    QCOMPARE(countOf(QStringLiteral("read error 4113")), 1);
}

void TestLayerFaultsRegsim::echoThenAnswerInOneRead_data()
{
    addLinks();
}

// The line echoes a read and the real answer follows in the same read. Every command is
// answered once, and the register never holds two frames at once.
void TestLayerFaultsRegsim::echoThenAnswerInOneRead()
{
    QVERIFY(start());
    // Each command stays with the register a while, so a frame handed on too early is seen.
    sim->setWorkTimeMs(-1, 200);
    regsim::FaultSpec fault;
    fault.command = TGetSettings::Command;
    fault.parameter = 200;
    fault.echo = true;
    sim->armFault(fault);

    QQueue<quint16> read;
    read << 200 << 201;
    getSettings->slotGetSettings(quint16(1), read);
    QQueue<quint16> numbers;
    numbers << 63;
    QQueue<QByteArray> values;
    values << u16Bytes(45);
    settings->slotSettings(quint16(2), numbers, values);
    about->slotRequest(quint16(3));
    QVERIFY2(waitFor(QStringLiteral("read session 1")), qPrintable(events.join("; ")));
    QVERIFY2(waitFor(QStringLiteral("write session 2")), qPrintable(events.join("; ")));
    QVERIFY2(waitFor(QStringLiteral("about session 3")), qPrintable(events.join("; ")));
    QCOMPARE(events, (QStringList{"status 1", "write session 2", "about session 3", "fiscalization 1",
                                  "read session 1"}));
    const auto log = sim->commandLog();
    QCOMPARE(log.size(), 4);
    for (const auto& entry : log)
        QVERIFY2(!entry.overlapped, qPrintable(describe(log)));
    QCOMPARE(sim->faults().size(), 0); // the echo was sent
    QCOMPARE(sim->parameter(63), u16Bytes(45));
}

void TestLayerFaultsRegsim::answerForAnotherCommand_data()
{
    addLinks();
}

// The register answers a read with another command's code: the read is reported damaged once,
// its session ends, and the next request of the same object goes out and is answered.
void TestLayerFaultsRegsim::answerForAnotherCommand()
{
    QVERIFY(start());
    regsim::FaultSpec fault;
    fault.command = TGetSettings::Command;
    fault.parameter = 61;
    fault.answerCommand = TAbout::Command;
    sim->armFault(fault);

    QQueue<quint16> first;
    first << 61 << 62;
    getSettings->slotGetSettings(quint16(1), first);
    QQueue<quint16> second;
    second << 200;
    getSettings->slotGetSettings(quint16(2), second);
    QVERIFY2(waitFor(QStringLiteral("read session 2")), qPrintable(events.join("; ")));
    QCOMPARE(events, (QStringList{"read error 4127", "status 2", "read session 2"}));
    QVERIFY(!layer->isBusy());
}

QTEST_MAIN(TestLayerFaultsRegsim)
#include "tst_layerfaultsregsim.moc"
