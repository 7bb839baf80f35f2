// The device and ФН state page wired as the page stack wires it, against the register
// simulator over a pseudo-terminal: which reads go out for each phase and work mode, what the
// page shows, when it comes forward, and the register's times as its own clock reading.

#include "serviceregsim.h"

#include "forminfoandresource.h"
#include "servicepages.h"
#include "tabout.h"
#include "tgetsettings.h"
#include "tpageregistry.h"
#include "tpagestack.h"

#include <QLabel>
#include <QtEndian>
#include <QtTest>

#include <ctime>
#include <functional>

namespace
{
using StateChange = std::function<void(regsim::RegisterState&)>;

// The register's times are a plain clock reading counted as if it were UTC, with no zone attached.
// Building them in UTC keeps the machine's own zone out of the expected values.
quint32 utcSeconds(int year, int month, int day, int hour, int minute)
{
    return quint32(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}
} // namespace

// Lets a std::function travel through a QTest data column. The macro has to stand at global scope,
// outside the unnamed namespace above.
Q_DECLARE_METATYPE(StateChange)

class TestFormInfoAndResource : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void chainFollowsPhaseAndModes_data();
    void chainFollowsPhaseAndModes();
    void flagLists_data();
    void flagLists();
    void statusLabelsFollowEveryAnswer_data();
    void statusLabelsFollowEveryAnswer();
    void refusedReads_data();
    void refusedReads();
    void registerTimes_data();
    void registerTimes();
    void shiftRows_data();
    void shiftRows();

private:
    // Takes a function that alters the default register state before the simulator starts. An
    // empty one leaves the defaults.
    void start(const StateChange& change);
    // Runs the chain and waits until the reads it should send have all been answered.
    void runChain(int lastSession);
    // The rows are found by object name and the result is used unchecked, so the data tables must
    // keep to the names in the form.
    QLabel* label(const QString& name) { return page->findChild<QLabel*>(name); }
    // The parameter numbers the register was asked for, in the order of the log.
    QList<quint16> parametersRead() const;

    std::unique_ptr<ServiceRegsim> rig;
    // Pages come forward only from inside a page stack.
    std::unique_ptr<TPageStack> stack;
    // Owned by the stack once added to it, hence a plain pointer.
    FormInfoAndResource* page = nullptr;
    std::unique_ptr<TAbout> about;
    std::unique_ptr<TGetSettings> reader;
    // Session numbers the reader has finished since the last runChain(). They show how far the
    // chain got.
    QList<quint16> sessions;
    // How often the page has asked to come forward. One run should do so once.
    int shown = 0;
};

void TestFormInfoAndResource::init()
{
    sessions.clear();
    shown = 0;
}

void TestFormInfoAndResource::cleanup()
{
    // Deletes the page along with the stack, so the pointer is cleared right after. The command
    // objects follow, and the rig they are joined to goes last.
    stack.reset();
    page = nullptr;
    about.reset();
    reader.reset();
    rig.reset();
}

void TestFormInfoAndResource::start(const StateChange& change)
{
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    // An empty std::function tests as false, which is how refusedReads() asks for the plain
    // defaults.
    if (change)
        change(state);
    rig.reset(new ServiceRegsim);
    const QString failure = rig->start(state);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    stack.reset(new TPageStack);
    page = new FormInfoAndResource;
    // A blank page takes the first place, so the tested page is not in front merely because it was
    // added first.
    stack->addWidget(new QWidget);
    stack->addWidget(page);
    about.reset(new TAbout);
    reader.reset(new TGetSettings);
    rig->join(about.get());
    rig->join(reader.get());

    // The stack's rows for the page: its registry join, and the status words of every answer.
    stack->commands().about = about.get();
    stack->commands().getSettings = reader.get();
    // The join comes from the same registry entry the program's pages use, so the connections are
    // not repeated by hand here.
    TPageRegistry pages;
    addServicePages(pages);
    pages.entry(TPageStack::InfoAndResourcePage)->join(page, *stack);
    // Signal joined to signal: the status words of each answer pass through the stack on their way
    // to the page.
    connect(rig->layer.get(), &TCommonProtocolLayer::sendECRStatus, stack.get(),
            &TPageStack::signalECRStatus);
    connect(rig->layer.get(), &TCommonProtocolLayer::sendPrinterStatus, stack.get(),
            &TPageStack::signalPrinterStatus);

    connect(reader.get(), &TProtocol::signalSessionCompleted, this, [this](quint16 s) { sessions << s; });
    connect(page, &TBaseWidget::signalShowMe, this, [this] { ++shown; });
}

void TestFormInfoAndResource::runChain(int lastSession)
{
    // Both records are emptied first, so a second run in the same test is judged on its own and
    // not by a session number left from the first.
    sessions.clear();
    rig->sim->clearCommandLog();
    page->slotGetResource();
    // Keeps the event loop running until the named session has ended. If the chain stops earlier,
    // the test fails here after the time limit.
    QTRY_VERIFY_WITH_TIMEOUT(sessions.contains(quint16(lastSession)), ServiceRegsim::WaitMs);
    // Whatever the last answer starts has been sent by now; the simulator answers at once.
    QTest::qWait(100);
}

QList<quint16> TestFormInfoAndResource::parametersRead() const
{
    QList<quint16> numbers;
    // The first two bytes of the request hold the number, low byte first: CB 00 is 203. The bytes
    // are read as they lie, whatever the byte order of the machine.
    for (const QByteArray& data : rig->sent(0x5C))
        numbers << qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(data.constData()));
    return numbers;
}

void TestFormInfoAndResource::chainFollowsPhaseAndModes_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("workModes");
    // The chain runs in three sessions: 27 reads 203 and 200, 28 reads 206, 202 and 201, 29 reads
    // 204 and 205. The last one expected tells where the chain should stop.
    QTest::addColumn<int>("lastSession");
    QTest::addColumn<QList<quint16>>("reads");
    QTest::addColumn<QString>("phaseText");
    QTest::addColumn<QStringList>("shownRows");
    QTest::addColumn<QStringList>("hiddenRows");

    // The full chain in the order of sending. The order is part of the check, since later reads
    // depend on what 200 and 201 brought.
    const QList<quint16> all{203, 200, 206, 202, 201, 204, 205};
    // Rows that a register below the fiscal phase cannot fill, because the chain ends after the
    // first session.
    const QStringList belowFiscal{"labelTitleFiscalization",
                                  "labelNumberFD",
                                  "labelAgent",
                                  "labelQuantityRegistration",
                                  "labelTitleInformationExchange",
                                  "labelQuantityUnacknowledgedDocuments",
                                  "labelNumberShift",
                                  "labelNumberCheck",
                                  "labelDateTimeLastDocument",
                                  "labelNumberLastDocument",
                                  "labelTitleDateTimeSift",
                                  "labelTitleNumberDocument"};
    QTest::newRow("phase 1") << 1 << 0 << 27 << QList<quint16>{203, 200}
                             << QStringLiteral("готовность к фискализации")
                             << QStringList{"labelStatusPhaseOfLife", "labelNumberFN", "labelVersionFN",
                                            "labelPaperWidth", "labelCashDrawerStatus"}
                             << belowFiscal;
    // Phase 2 has no text of its own. On a new page the label is still blank, so the expected text
    // is empty.
    QTest::newRow("phase 2 is below fiscal, label unchanged")
        << 2 << 0 << 27 << QList<quint16>{203, 200} << QString() << QStringList{"labelNumberFN"}
        << belowFiscal;
    QTest::newRow("phase 3") << 3 << 0 << 29 << all << QStringLiteral("фискальный режим")
                             << QStringList{"labelValidatyFN",
                                            "labelTitleInformationExchange",
                                            "labelNumberDocumentForOFD",
                                            "labelQuantityUnacknowledgedDocuments",
                                            "labelNumberShift",
                                            "labelDateTimeLastDocument",
                                            "labelRN"}
                             << QStringList{"labelDateTimeDocumentForOFD", "labelExMode"};
    // Reads the same parameters as phase 3 but shows other rows: the validity date is hidden.
    QTest::newRow("phase 7") << 7 << 0 << 29 << all << QStringLiteral("постфискальный режим")
                             << QStringList{"labelTitleInformationExchange",
                                            "labelRemainingAmountRegistration"}
                             << QStringList{"labelValidatyFN"};
    // Bit 0x02 of the work modes means no data exchange, so 204 and 205 are not asked for and the
    // exchange section stays hidden.
    QTest::newRow("phase 3 autonomous")
        << 3 << 0x02 << 28 << QList<quint16>{203, 200, 206, 202, 201} << QStringLiteral("фискальный режим")
        << QStringList{"labelTitleFiscalization", "labelMode"}
        << QStringList{"labelTitleInformationExchange", "labelQuantityMessagesForOFD",
                       "labelQuantityUnacknowledgedDocuments", "labelDateTimeDocumentForOFD"};
}

void TestFormInfoAndResource::chainFollowsPhaseAndModes()
{
    QFETCH(int, phase);
    QFETCH(int, workModes);
    QFETCH(int, lastSession);
    QFETCH(QList<quint16>, reads);
    QFETCH(QString, phaseText);
    QFETCH(QStringList, shownRows);
    QFETCH(QStringList, hiddenRows);

    start(
        [=](regsim::RegisterState& s)
        {
            s.phase = quint8(phase);
            s.workModes = quint8(workModes);
        });
    runChain(lastSession);
    // Compares the whole list, so a surplus read, a missing one or a changed order fails.
    QCOMPARE(parametersRead(), reads);
    QCOMPARE(rig->sent(0x45).size(), 1);
    // The page must come forward once at the end of the chain, not once for each session.
    QCOMPARE(shown, 1);
    QCOMPARE(label(QStringLiteral("labelStatusPhaseOfLife"))->text(), phaseText);
    // isHidden() looks at the label's own flag, so it works even while the window around it is not
    // on the screen.
    for (const QString& name : shownRows)
        QVERIFY2(!label(name)->isHidden(), qPrintable(name));
    for (const QString& name : hiddenRows)
        QVERIFY2(label(name)->isHidden(), qPrintable(name));
    if (workModes & 0x02)
        QVERIFY(label(QStringLiteral("labelMode"))->text().contains(QStringLiteral("автономный режим")));
    // No row of this table contains a refusal, so an error here would mean a read that the
    // register does not accept in that phase.
    QVERIFY(rig->errors.isEmpty());
}

void TestFormInfoAndResource::flagLists_data()
{
    QTest::addColumn<StateChange>("change");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rowShown");

    // Each helper wraps one byte into a state change, so a data row shows only the value that
    // matters.
    auto warnings = [](quint8 v) { return StateChange([v](regsim::RegisterState& s) { s.warnings = v; }); };
    auto modes = [](quint8 v) { return StateChange([v](regsim::RegisterState& s) { s.workModes = v; }); };
    auto agents = [](quint8 v) { return StateChange([v](regsim::RegisterState& s) { s.agentKinds = v; }); };
    auto taxes = [](quint8 v) { return StateChange([v](regsim::RegisterState& s) { s.taxSystems = v; }); };
    auto extended = [](quint8 v)
    { return StateChange([v](regsim::RegisterState& s) { s.extendedModes = v; }); };

    QTest::newRow("warnings 0") << warnings(0) << "labelWarningFlags"
                                << "нет" << true;
    // The texts follow the bits from the lowest up, joined by commas: 0x03 is bits 0 and 1, 0x0C
    // is bits 2 and 3.
    QTest::newRow("warnings 0x03") << warnings(0x03) << "labelWarningFlags"
                                   << "РЕСУРС ФН МЕНЕЕ 3 ДНЕЙ, РЕСУРС ФН МЕНЕЕ 30 ДНЕЙ" << true;
    QTest::newRow("warnings 0x80") << warnings(0x80) << "labelWarningFlags"
                                   << "КРИТИЧЕСКАЯ ОШИБКА ФН" << true;
    // A bit without a text of its own gives an empty label. "нет" is kept for the value 0, so the
    // two cases can be told apart.
    QTest::newRow("warnings 0x10") << warnings(0x10) << "labelWarningFlags"
                                   << "" << true;
    QTest::newRow("warnings 0x0C") << warnings(0x0C) << "labelWarningFlags"
                                   << "ПАМЯТЬ ФН ЗАПОЛНЕНА, ОФД НЕ ОТВЕЧАЕТ" << true;
    // The receipt mode has no bit of its own. It is shown when bit 4 is clear, which is why 0x11
    // lists bits 0 and 4 without it.
    QTest::newRow("modes 0") << modes(0) << "labelMode"
                             << "режим чеков" << true;
    QTest::newRow("modes 0x11") << modes(0x11) << "labelMode"
                                << "шифрование, режим БСО" << true;
    // 0x2C is bits 2, 3 and 5. The receipt mode stands between bits 3 and 5, in the place of the
    // clear bit 4.
    QTest::newRow("modes 0x2C")
        << modes(0x2C) << "labelMode"
        << "автоматический режим, применение в сфере услуг, режим чеков, применение в Интернет" << true;
    QTest::newRow("agents 0") << agents(0) << "labelAgent"
                              << "нет" << true;
    QTest::newRow("agents 0x05") << agents(0x05) << "labelAgent"
                                 << "БАНК. ПЛ. АГЕНТ, ПЛ. АГЕНТ" << true;
    // 0x7A is bits 1, 3, 4, 5 and 6, which gives five names.
    QTest::newRow("agents 0x7A") << agents(0x7A) << "labelAgent"
                                 << "БАНК. ПЛ. СУБАГЕНТ, ПЛ. СУБАГЕНТ, ПОВЕРЕННЫЙ, КОМИССИОНЕР, АГЕНТ"
                                 << true;
    QTest::newRow("taxation 0x3F") << taxes(0x3F) << "labelTaxationSystem"
                                   << "ОСН, УСН доход, УСН доход - расход, ЕНВД, ЕСН, Патент" << true;
    // No bit set leaves the text empty but the row in place, unlike the agents, which then read
    // "нет".
    QTest::newRow("taxation 0") << taxes(0) << "labelTaxationSystem"
                                << "" << true;
    // The one list here that takes its row away when the value is 0.
    QTest::newRow("extended 0 hides its row") << extended(0) << "labelExMode"
                                              << "" << false;
    QTest::newRow("extended 0x09") << extended(0x09) << "labelExMode"
                                   << "продажа подакцизного товара, установка принтера в автомате" << true;
}

void TestFormInfoAndResource::flagLists()
{
    QFETCH(StateChange, change);
    QFETCH(QString, labelName);
    QFETCH(QString, text);
    QFETCH(bool, rowShown);

    start(change);
    // None of the rows sets the autonomous bit 0x02, 0x11 and 0x2C included, so the chain runs to
    // its last session each time.
    runChain(29);
    QCOMPARE(label(labelName)->text(), text);
    QCOMPARE(!label(labelName)->isHidden(), rowShown);
}

void TestFormInfoAndResource::statusLabelsFollowEveryAnswer_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("displayRow");
    QTest::newRow("Тальвир-77Ф") << QStringLiteral("Тальвир-77Ф") << true;
    // Differs from the first name by the last letter only, so the match must cover the whole name.
    QTest::newRow("other model") << QStringLiteral("Тальвир-77") << false;
}

void TestFormInfoAndResource::statusLabelsFollowEveryAnswer()
{
    QFETCH(QString, model);
    QFETCH(bool, displayRow);
    start([model](regsim::RegisterState& s) { s.model = model; });

    // Set before the run, because the status words arrive along with the answers. 0x8082 sets bits
    // 1, 7 and 15, and 0x3F sets bits 0 to 5.
    rig->sim->setEcrStatus(0x8082);
    rig->sim->setPrinterStatus(0x3F);
    runChain(29);
    // The three lists run in parallel: set[i] and clear[i] are the texts of names[i] with its bit
    // on and off. A set bit is not always the "yes" case: the printer error label reads "нет" when
    // its bit is set.
    const QStringList set{"57 мм.", "без подтверждения", "выключено", "да", "разомкнут", "основной",
                          "нет",    "выключен",          "да"};
    const QStringList clear{"80 мм.",          "с подтверждением", "включено", "нет", "замкнут",
                            "технологический", "ошибка",           "включен",  "нет"};
    const QStringList names{"labelPaperWidth",    "labelProtocol",         "labelTestingEquipment",
                            "labelDisplayStatus", "labelCashDrawerStatus", "labelCRMode",
                            "labelPrinterError",  "labelCutterStatus",     "labelPaperSensorStatus"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(label(names[i])->text(), set[i]);
    // Caption and value are checked separately, since a caption left behind without its value
    // would look like a fault in the register.
    QCOMPARE(!label(QStringLiteral("labelTitleDisplayStatus"))->isHidden(), displayRow);
    QCOMPARE(!label(QStringLiteral("labelDisplayStatus"))->isHidden(), displayRow);

    // The next answer of any command brings the new bits.
    rig->sim->setEcrStatus(0);
    rig->sim->setPrinterStatus(0);
    runChain(29);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(label(names[i])->text(), clear[i]);
}

void TestFormInfoAndResource::refusedReads_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("lastSession");
    QTest::addColumn<QList<quint16>>("reads");
    // A label the refused read fills, and one a read of this run filled.
    QTest::addColumn<QString>("unread");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("hidden");
    // 205 is the last read, so its refusal stops nothing. The messages counted by 204 are still
    // shown.
    QTest::newRow("205: page comes forward") << 205 << 29 << QList<quint16>{203, 200, 206, 202, 201, 204, 205}
                                             << "labelQuantityUnacknowledgedDocuments"
                                             << "labelQuantityMessagesForOFD" << QStringList{};
    // Without 200 the phase is unknown, so the chain must not go on with the phase of an earlier
    // run.
    QTest::newRow("200: chain stops, later sections hidden")
        << 200 << 27 << QList<quint16>{203, 200} << "labelStatusPhaseOfLife"
        << "labelVersionFN"
        << QStringList{"labelTitleFiscalization", "labelINN", "labelTitleInformationExchange",
                       "labelQuantityUnacknowledgedDocuments", "labelNumberShift"};
    // Without 201 the work modes are unknown, so whether there is an exchange to show cannot be
    // decided. The rows of 206 and 202 stay.
    QTest::newRow("201: chain stops, exchange hidden")
        << 201 << 28 << QList<quint16>{203, 200, 206, 202, 201} << "labelINN"
        << "labelNumberShift"
        << QStringList{"labelTitleInformationExchange", "labelQuantityUnacknowledgedDocuments"};
    // Nothing later depends on 203, so the remaining six reads go out as usual.
    QTest::newRow("203: chain goes on")
        << 203 << 29 << QList<quint16>{203, 200, 206, 202, 201, 204, 205} << "labelVersionFN"
        << "labelINN" << QStringList{};
}

void TestFormInfoAndResource::refusedReads()
{
    QFETCH(int, parameter);
    QFETCH(int, lastSession);
    QFETCH(QList<quint16>, reads);
    QFETCH(QString, unread);
    QFETCH(QString, read);
    QFETCH(QStringList, hidden);

    // A first run leaves every label filled and a phase and modes remembered that would let
    // the chain go on.
    start(nullptr);
    runChain(29);
    QCOMPARE(shown, 1);
    QVERIFY(label(QStringLiteral("labelReadNote"))->isHidden());
    // The first run has already brought the page forward once. Zeroed so that the check below
    // counts the second run alone.
    shown = 0;

    regsim::FaultSpec fault;
    fault.command = 0x5C;
    fault.parameter = parameter;
    fault.result = 20;
    // The fault is used up by one refusal, so the third run is answered in full.
    fault.times = 1;
    rig->sim->armFault(fault);
    // A refused read still ends its session, which is why the session number can be waited for
    // here.
    runChain(lastSession);
    // The log holds what the register carried out: the refused read is not in it.
    reads.removeOne(quint16(parameter));
    QCOMPARE(parametersRead(), reads);
    // The page comes forward once with what was read and names the refused read.
    QCOMPARE(shown, 1);
    QLabel* note = label(QStringLiteral("labelReadNote"));
    QVERIFY(!note->isHidden());
    QVERIFY2(note->text().contains(QString::number(parameter)), qPrintable(note->text()));
    // The refused read's rows say so instead of keeping the first run's values.
    QCOMPARE(label(unread)->text(), QStringLiteral("не прочитано"));
    QVERIFY(!label(unread)->isHidden());
    QVERIFY(!label(read)->isHidden());
    QVERIFY(!label(read)->text().isEmpty());
    QVERIFY(label(read)->text() != QStringLiteral("не прочитано"));
    for (const QString& name : hidden)
        QVERIFY2(label(name)->isHidden(), qPrintable(name));

    // A run the register answers whole takes the note away.
    runChain(29);
    // The note belongs to one run and must not outlast it.
    QVERIFY(note->isHidden());
    QVERIFY(label(unread)->text() != QStringLiteral("не прочитано"));
}

void TestFormInfoAndResource::registerTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<QString>("text");

    // Every time is shown under both zones with the same expected text. Passing through local time
    // would move it: midnight UTC is 03:00 in Moscow.
    for (const QByteArray& zone : {QByteArray("Europe/Moscow"), QByteArray("Europe/Berlin")})
    {
        // In Berlin 02:30 does not exist on this date, because the clocks jump from 2 to 3. A
        // conversion by local time would turn it into another hour.
        QTest::newRow(zone + " spring gap") << zone << utcSeconds(2026, 3, 29, 2, 30) << "29.03.2026 02:30";
        // In Berlin 02:30 comes twice that night, so local time could not be turned back into one
        // value.
        QTest::newRow(zone + " autumn repeat")
            << zone << utcSeconds(2026, 10, 25, 2, 30) << "25.10.2026 02:30";
        // The same gap for Moscow, which still changed its clocks in 2010.
        QTest::newRow(zone + " Moscow summer time 2010")
            << zone << utcSeconds(2010, 3, 28, 2, 15) << "28.03.2010 02:15";
        QTest::newRow(zone + " midnight") << zone << utcSeconds(2027, 1, 1, 0, 0) << "01.01.2027 00:00";
    }
}

void TestFormInfoAndResource::registerTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(quint32, time);
    QFETCH(QString, text);
    // qgetenv() gives an empty array for an unset variable, which is how the end of the test
    // decides between removing TZ and putting it back.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", zone);
    // Makes the C library read TZ again. Without it the zone in use could remain the earlier one.
    tzset();

    start(
        [time](regsim::RegisterState& s)
        {
            // One value goes into every time the page shows, so each label can be compared with
            // the same text.
            s.archive.last().time = time;
            s.registrationTime = time;
            s.shiftOpen = true;
            s.shiftTime = time;
            s.shiftDocument = 2;
            s.validityEnd = time;
            // A waiting message is needed for the page to have a first unsent document and its
            // date.
            s.ofdQueue.append(regsim::OfdMessage{7, time, QByteArray("x")});
        });
    runChain(29);
    QCOMPARE(label(QStringLiteral("labelDateTimeLastDocument"))->text(), text);
    QCOMPARE(label(QStringLiteral("labelDateTimeFN"))->text(), text);
    QCOMPARE(label(QStringLiteral("labelDateTimeSift"))->text(), text);
    QCOMPARE(label(QStringLiteral("labelDateTimeDocumentForOFD"))->text(), text);
    // Validity is shown as a date only, the first ten characters of the text: "29.03.2026".
    QCOMPARE(label(QStringLiteral("labelValidatyFN"))->text(), text.left(10));

    if (savedZone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    // Has to follow the restored variable, so that the next test starts in the original zone.
    tzset();
}

void TestFormInfoAndResource::shiftRows_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<quint32>("document");
    QTest::addColumn<QString>("timeCaption");
    QTest::addColumn<QString>("documentCaption");

    const quint32 t = utcSeconds(2026, 5, 4, 9, 5);
    QTest::newRow("open") << true << t << quint32(12) << "Дата, время открытия смены:"
                          << "Номер ФД открытия смены:";
    QTest::newRow("closed") << false << t << quint32(13) << "Дата, время закрытия смены:"
                            << "Номер ФД закрытия смены:";
    // Time and document number 0 mean that there has been no shift yet. The empty captions stand
    // for hidden rows.
    QTest::newRow("none") << false << quint32(0) << quint32(0) << QString() << QString();
}

void TestFormInfoAndResource::shiftRows()
{
    QFETCH(bool, open);
    QFETCH(quint32, time);
    QFETCH(quint32, document);
    QFETCH(QString, timeCaption);
    QFETCH(QString, documentCaption);
    start(
        [=](regsim::RegisterState& s)
        {
            s.shiftOpen = open;
            s.shiftTime = time;
            s.shiftDocument = document;
            // Shift and receipt numbers are the same in all three rows, because they must be shown
            // even when the shift has no time or document.
            s.shiftNumber = 4;
            s.receiptNumber = 17;
        });
    runChain(29);
    QCOMPARE(label(QStringLiteral("labelNumberShift"))->text(), QStringLiteral("4"));
    QCOMPARE(label(QStringLiteral("labelNumberCheck"))->text(), QStringLiteral("17"));
    // Caption and value must go together, so both are held against the same condition.
    QCOMPARE(label(QStringLiteral("labelTitleDateTimeSift"))->isHidden(), timeCaption.isEmpty());
    QCOMPARE(label(QStringLiteral("labelDateTimeSift"))->isHidden(), timeCaption.isEmpty());
    QCOMPARE(label(QStringLiteral("labelTitleNumberDocument"))->isHidden(), documentCaption.isEmpty());
    if (!timeCaption.isEmpty())
    {
        QCOMPARE(label(QStringLiteral("labelTitleDateTimeSift"))->text(), timeCaption);
        // The reading passed in as utcSeconds(2026, 5, 4, 9, 5), with day, month, hour and minute
        // padded to two digits.
        QCOMPARE(label(QStringLiteral("labelDateTimeSift"))->text(), QStringLiteral("04.05.2026 09:05"));
        QCOMPARE(label(QStringLiteral("labelTitleNumberDocument"))->text(), documentCaption);
        QCOMPARE(label(QStringLiteral("labelNumberDocument"))->text(), QString::number(document));
    }
}

// Labels and the page stack are widgets, so they need the application object this macro creates
// before the first test runs.
QTEST_MAIN(TestFormInfoAndResource)
#include "tst_forminfoandresource.moc"
