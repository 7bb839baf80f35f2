// The operation page against the register simulator, over a pseudo-terminal and over the
// stand-in libusb: what it asks the register in each phase and mode, what it shows, the
// firmware it refuses, a register that stays silent or is not there, the operations it offers
// and what it imports into the registration record.
#include "errorboxes.h"
#include "errorcrwidget.h"
#include "nakopavariants.h"
#include "operationrig.h"
#include "papertape.h"
#include "tregistrationparameters.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimeZone>
#include <QtTest>

namespace
{

// Each entry is a command byte in hex and, after the colon, the parameter number in decimal:
// "5C:203" is command 0x5C reading parameter 203. These four follow the identification (45) in
// each phase and mode that readOutByPhaseAndMode() tries, and in phase 1 they are the whole list.
const QString Ready = QStringLiteral("5C:203,5C:200,5C:61,5C:62");
// Read in addition in phase 3, whatever the mode. The order counts, because the tests compare
// whole lists.
const QString Session28 = QStringLiteral("5C:206,5C:202,5C:201,5C:213,5C:207,5C:208,5C:216");
// The tail for a register that is neither autonomous nor automatic. Autonomous mode keeps only its
// first two entries, 211 and 217; with automatic mode on top, 212 takes their place.
const QString Session29 = QStringLiteral("5C:211,5C:217,5C:204,5C:65,5C:209,5C:210,5C:75");

// The page's wait for an answer, given to the rig in initTestCase(). It is short to keep the tests
// quick; checks that nothing happens afterwards wait longer than this, for instance 2 * 1500 =
// 3000 ms.
constexpr int NoAnswerMs = 1500;

// Turns the joined constants into the list form of rig->readOut(). The callers put a comma between
// two constants; without it the last entry of one and the first of the next would merge into one.
QStringList list(const QString& joined)
{
    return joined.split(QLatin1Char(','));
}
} // namespace

// Each test describes a register as a RegisterState, plugs it into the rig, opens the wizard on it
// and then compares three things: the commands the simulator logged, the texts and buttons of the
// page, and the values the wizard keeps. init() and cleanup() give each data row its own rig, so
// faults and logs do not leak from one row to the next.
class TestOperationPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void readOutByPhaseAndMode_data();
    void readOutByPhaseAndMode();
    void statusTexts_data();
    void statusTexts();
    void timesAreTheRegistersClock_data();
    void timesAreTheRegistersClock();
    void firmwareRefusedUntilUpdated_data();
    void firmwareRefusedUntilUpdated();
    void silentOrMissingRegister_data();
    void silentOrMissingRegister();
    void failedStateReadIsShownAsFailure_data();
    void failedStateReadIsShownAsFailure();
    void importTakesWhatWasRead();
    void secondRegisterKeepsNothingOfTheFirst();
    void backToTheDeviceListLetsTheLinkGo();
    void wholePathFromTheStartPage_data();
    void wholePathFromTheStartPage();
    // Under a real display (KD_SHOTS_DIR set): the page as the user sees it.
    void screenshots_data();
    void screenshots();

private:
    // Plugs the register, opens the wizard at the page and waits for the read-out's end.
    bool readOut(RigLine line, const regsim::RegisterState& state, const QString& identifier = QString());
    // Gives null for a name that the page does not have, and the callers use the result unchecked.
    // Renaming a label in the form therefore ends in a crash here and not in a failed comparison.
    QLabel* label(const char* name) const { return rig->page->findChild<QLabel*>(name); }
    // Same rule as label(): the name must be that of a button on the page.
    QRadioButton* radio(const char* name) const { return rig->page->findChild<QRadioButton*>(name); }
    // The message on show, or an empty string while the error widget is not visible.
    QString errorText() const;

    // Declared before the rig, so it is destroyed after it and the directory outlives what works
    // in it.
    QTemporaryDir tmp;
    std::unique_ptr<OperationRig> rig;
};

void TestOperationPage::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Done once for the whole class, before the first init() builds a rig; tearDownTestCase() is
    // its counterpart.
    OperationRig::setUpTestCase(tmp.path(), NoAnswerMs);
}

void TestOperationPage::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
}

void TestOperationPage::init()
{
    // The rig is built bare: the register is plugged and the wizard opened by each test, because
    // some arm a fault between the two.
    rig.reset(new OperationRig);
}

void TestOperationPage::cleanup()
{
    rig.reset();
}

// False means that the rig did not get through the read-out. True does not mean that the register
// was accepted: refused firmware also returns true, so the tests check errorText() or status()
// themselves.
bool TestOperationPage::readOut(RigLine line, const regsim::RegisterState& state, const QString& identifier)
{
    return rig->readOutAt(line, state, identifier);
}

QString TestOperationPage::errorText() const
{
    QWidget* error = rig->page->findChild<QWidget*>("error");
    // isVisible() also needs the parents to be visible, so a message on a page that is not being
    // shown counts as none.
    if (!error->isVisible())
        return QString();
    return error->findChild<QLabel*>("labelError")->text();
}

// ---- what is read, by phase and mode, over both lines

void TestOperationPage::readOutByPhaseAndMode_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("modes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("exchangeShown");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("next");

    // The same rows run over both lines, since what is asked must not depend on the link.
    for (RigLine line : {RigLine::Pty, RigLine::Usb})
    {
        // Makes the row names unique, as in "usb: phase 3".
        const QByteArray on = line == RigLine::Pty ? "pty: " : "usb: ";
        QTest::newRow(on + "phase 1")
            << line << 1 << 0 << list(Ready) << false << "radioButtonRegistration" << 4;
        // 4 + 7 + 7 = 18 parameter reads, or 19 entries together with the identification.
        QTest::newRow(on + "phase 3") << line << 3 << 0 << list(Ready + "," + Session28 + "," + Session29)
                                      << true << "radioButtonReadDataFromArchiveFN" << 17;
        // Mode 0x02 is autonomous: the reads 204, 65, 209, 210 and 75 are left out, and the
        // exchange labels stay hidden.
        QTest::newRow(on + "autonomous")
            << line << 3 << 0x02 << list(Ready + "," + Session28 + ",5C:211,5C:217") << false
            << "radioButtonReadDataFromArchiveFN" << 17;
        // 0x06 is 0x04 (automatic) plus 0x02 (autonomous): the automat number 212 is read instead
        // of the authorised person in 211 and 217.
        QTest::newRow(on + "automatic, autonomous")
            << line << 3 << 0x06 << list(Ready + "," + Session28 + ",5C:212") << false
            << "radioButtonReadDataFromArchiveFN" << 17;
    }
}

void TestOperationPage::readOutByPhaseAndMode()
{
    QFETCH(RigLine, line);
    QFETCH(int, phase);
    QFETCH(int, modes);
    QFETCH(QStringList, asked);
    QFETCH(bool, exchangeShown);
    QFETCH(QString, checked);
    QFETCH(int, next);

    regsim::RegisterState state = OperationRig::servedState();
    state.phase = quint8(phase);
    state.workModes = quint8(modes);
    // Set up before the read-out, so that the count of 0 at the end covers the whole run.
    ErrorBoxes boxes;
    QVERIFY(readOut(line, state));
    QCOMPARE(errorText(), QString());
    QCOMPARE(rig->page->status(), int(OperationPage4::StatusDone));

    // Compares order and number as well as content, so a read that is repeated or added fails too.
    QCOMPARE(rig->readOut(), QStringList{QStringLiteral("45")} + asked);
    QCOMPARE(label("labelKKT")->text(), QStringLiteral("Тальвир-77Ф, №: 00161803, версия ПО: 2.5"));
    // With no warnings the line still appears, as the last one of the label.
    QVERIFY(label("labelStatusFN")->text().endsWith(QStringLiteral("\nПредупреждения: нет")));
    QCOMPARE(label("labelOFD")->isVisible(), exchangeShown);
    QCOMPARE(label("labelTitleOFD")->isVisible(), exchangeShown);
    // The bytes from toLatin1() are a temporary that lives until the end of the full expression,
    // which is long enough for the lookup by name.
    QVERIFY(radio(checked.toLatin1().constData())->isChecked());
    QVERIFY(radio(checked.toLatin1().constData())->isVisible());
    QCOMPARE(rig->page->nextId(), next);
    // The wizard has its own copy of these values for the pages that follow, so they are checked
    // apart from the labels.
    QCOMPARE(rig->wizard->phaseFN(), quint8(phase));
    QCOMPARE(rig->wizard->serialNumber(), QStringLiteral("00161803"));

    // The wizard's own buttons: on to the chosen branch, no way back after the hand-over.
    QTRY_VERIFY(rig->wizard->button(QWizard::NextButton)->isEnabled());
    QVERIFY(!rig->wizard->button(QWizard::BackButton)->isVisible());
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());
    rig->wizard->next();
    // The page reached must be the one that nextId() promised above.
    QCOMPARE(rig->wizard->currentId(), next);
    QCOMPARE(boxes.count(), 0);
}

// ---- the ФН's texts

void TestOperationPage::statusTexts_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("modes");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<int>("queued");
    // Fragments that must each occur somewhere in the status or exchange text; their order is not
    // checked.
    QTest::addColumn<QStringList>("lines");

    // 0x8B is 0x80 + 0x08 + 0x02 + 0x01, so four warnings are expected on one line, separated by
    // commas.
    QTest::newRow("warnings 0x8B")
        << 1 << 0x8B << 0 << false << 0
        << QStringList{"Предупреждения: ресурс ФН менее 3 дней, ресурс ФН менее 30 дней, ОФД не отвечает, "
                       "критическая ошибка ФН"};
    // 0x12 is 0x10 + 0x02, which gives two names.
    QTest::newRow("modes 0x12") << 3 << 0 << 0x12 << false << 0
                                << QStringList{"Режим работы: автономный, режим БСО"};
    // 0x2D is 0x20 + 0x08 + 0x04 + 0x01: four bits but five names. The receipt mode is named
    // because 0x10 is clear; with 0x10 set, as in the row above, the БСО mode is named instead.
    QTest::newRow("modes 0x2D")
        << 3 << 0 << 0x2D << false << 0
        << QStringList{"Режим работы: шифрование, автоматический, для сферы услуг, режим чеков, "
                       "для расчетов в интернет"};
    // The same 34 is worded by the state of the shift: the number of the last receipt while it is
    // open, the count of receipts once it is closed.
    QTest::newRow("shift open") << 3 << 0 << 0 << true << 0
                                << QStringList{"Смена: 12 (открыта), номер последнего чека: 34"};
    QTest::newRow("shift closed") << 3 << 0 << 0 << false << 0
                                  << QStringList{"Смена: 12 (закрыта), количество чеков: 34"};
    QTest::newRow("phase 0") << 0 << 0 << 0 << false << 0 << QStringList{"Фаза жизни: настройка"};
    QTest::newRow("phase 1") << 1 << 0 << 0 << false << 0
                             << QStringList{"Фаза жизни: готовность к фискализации"};
    // The counts of 11 left and 1 made come from servedState(), as this test does not set them.
    QTest::newRow("phase 3") << 3 << 0 << 0 << false << 0
                             << QStringList{"Фаза жизни: фискальный режим, дата регистрации: ",
                                            "Осталось регистраций: 11, сделано регистраций: 1",
                                            "Cообщений для передачи ОФД: 0"};
    // The line break at the end of the fragment proves that no registration date follows the
    // phase, unlike in phase 3.
    QTest::newRow("phase 7") << 7 << 0 << 0 << false << 0
                             << QStringList{"Фаза жизни: постфискальный режим\n"};
    QTest::newRow("phase 15") << 15 << 0 << 0 << false << 0
                              << QStringList{"Фаза жизни: чтение данных из архива  ФН\n"};
    // Two messages numbered 41 and 42 are queued, and the first must be named. The fragment stops
    // before the time, which timesAreTheRegistersClock() checks.
    QTest::newRow("queue of 2") << 3 << 0 << 0 << false << 2
                                << QStringList{
                                       "Cообщений для передачи ОФД: 2\nНомер первого ФД в очереди: 41, "
                                       "дата, время первого ФД в очереди: "};
}

void TestOperationPage::statusTexts()
{
    QFETCH(int, phase);
    QFETCH(int, warnings);
    QFETCH(int, modes);
    QFETCH(bool, shiftOpen);
    QFETCH(int, queued);
    QFETCH(QStringList, lines);

    regsim::RegisterState state = OperationRig::servedState();
    state.phase = quint8(phase);
    state.warnings = quint8(warnings);
    state.workModes = quint8(modes);
    state.shiftOpen = shiftOpen;
    state.shiftNumber = 12;
    state.receiptNumber = 34;
    // Numbers and times rise together, so the first entry is the oldest one too.
    for (int i = 0; i < queued; ++i)
        state.ofdQueue.append(regsim::OfdMessage{quint32(41 + i), 1700000000u + quint32(i), QByteArray("m")});
    QVERIFY(readOut(RigLine::Pty, state));
    // Both labels in one string, so that a row need not say which of them holds its line.
    const QString text = label("labelStatusFN")->text() + QLatin1Char('\n') + label("labelOFD")->text();
    // On failure the whole text is printed, not just the missing line.
    for (const QString& line : lines)
        QVERIFY2(text.contains(line), qPrintable(text));
    // The number and version line comes first in each phase, even in phase 0.
    QVERIFY(
        text.startsWith(QStringLiteral("№: 9999078900012345, версия ПО: fn-2.0.1 (серийная)\nФаза жизни: ")));
    // The last document's line stands for every phase past fiscalisation.
    QCOMPARE(text.contains(QStringLiteral("номер последнего ФД: ")), phase > 2);
}

// ---- register times: the register's wall clock whatever the PC's zone

void TestOperationPage::timesAreTheRegistersClock_data()
{
    QTest::addColumn<qint64>("seconds");
    // Register seconds are its wall clock counted as UTC.
    const auto at = [](const char* text)
    { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch(); };
    // The Z in each text makes fromString() read it as UTC, so the seconds do not depend on the
    // zone the test runs in.
    QTest::newRow("plain winter evening") << at("2026-01-15T21:40:00Z");
    // Berlin clocks jump from 02:00 to 03:00 on this night, so 02:30 does not exist there. A
    // conversion by way of local time would show another hour.
    QTest::newRow("Berlin spring gap 02:30") << at("2026-03-29T02:30:00Z");
    // Here 02:30 comes twice in Berlin, so local time alone does not say which one is meant.
    QTest::newRow("Berlin autumn repeat 02:30") << at("2026-10-25T02:30:00Z");
    QTest::newRow("before Berlin autumn change") << at("2026-10-25T01:59:00Z");
    // Moscow clocks jumped from 02:00 to 03:00 on this night, so it is the same gap for a PC in
    // that zone.
    QTest::newRow("Moscow's last change 2011") << at("2011-03-27T02:30:00Z");
    // One minute before midnight: a shift to any zone east of UTC would change the day, the month
    // and the year as well.
    QTest::newRow("midnight at a year's end") << at("2025-12-31T23:59:00Z");
}

void TestOperationPage::timesAreTheRegistersClock()
{
    QFETCH(qint64, seconds);
    // The zone has to be given from outside through TZ, and Qt must have taken it over. Otherwise
    // the test would run in an unknown zone and say nothing about the one intended.
    QVERIFY(!qEnvironmentVariableIsEmpty("TZ"));
    QCOMPARE(QTimeZone::systemTimeZoneId(), qgetenv("TZ"));

    regsim::RegisterState state = OperationRig::servedState();
    // The register's times are unsigned 32-bit seconds; the dates of all rows fit.
    const quint32 t = quint32(seconds);
    state.registrationTime = t;
    state.validityEnd = t;
    // Needs at least one document in the archive of servedState(), since last() must not be called
    // on an empty list.
    state.archive.last().time = t;
    state.ofdQueue.append(regsim::OfdMessage{7, t, QByteArray("m")});
    QVERIFY(readOut(RigLine::Pty, state));

    // The expected text comes from the simulator's own clock text and not from a conversion on the
    // PC, which could share the page's mistake.
    const QString shown = regsim::PaperTape::clockText(t);
    const QString status = label("labelStatusFN")->text();
    QVERIFY2(status.contains(QStringLiteral("дата регистрации: ") + shown), qPrintable(status));
    // The validity is shown as a date without a time, so only the first 10 characters are
    // compared, up to the line break.
    QVERIFY2(status.contains(QStringLiteral("Срок действия: ") + shown.left(10) + QLatin1Char('\n')),
             qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("Дата, время последнего ФД: ") + shown + QStringLiteral(", ")),
             qPrintable(status));
    QVERIFY(label("labelOFD")->text().endsWith(QStringLiteral("дата, время первого ФД в очереди: ") + shown));
    // The wizard keeps the plain register seconds, without any shift by the zone.
    QCOMPARE(rig->wizard->firstDocumentDateTime(), time_t(t));
    QCOMPARE(rig->wizard->lastDocumentDateTime(), time_t(t));
}

// ---- firmware

void TestOperationPage::firmwareRefusedUntilUpdated_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("message");
    // The accepted range runs from 2.1 up to but not including 3.0. The rows take 2.0 and 3.0 as
    // the nearest refused values; 2.1 itself is tried after the update further down.
    const QString tooOld = QStringLiteral("Версия ПО ККТ должна быть 2.1 или выше.");
    const QString tooNew = QStringLiteral("Версия ПО ККТ должна быть ниже 3.0.");
    QTest::newRow("1.9") << 1 << 9 << tooOld;
    QTest::newRow("2.0") << 2 << 0 << tooOld;
    QTest::newRow("2.5") << 2 << 5 << QString();
    QTest::newRow("3.0") << 3 << 0 << tooNew;
    // A build number of several digits must not tip the comparison, which starts with the version.
    QTest::newRow("19.1207") << 19 << 1207 << tooNew;
}

void TestOperationPage::firmwareRefusedUntilUpdated()
{
    QFETCH(int, version);
    QFETCH(int, build);
    QFETCH(QString, message);

    regsim::RegisterState state = OperationRig::servedState();
    state.version = quint16(version);
    state.build = quint16(build);
    ErrorBoxes boxes;
    QVERIFY(readOut(RigLine::Pty, state));
    QCOMPARE(errorText(), message);
    // Operations and Next depend on the message alone: both are there without one and both are
    // missing with one.
    QCOMPARE(rig->page->findChild<QWidget*>("groupBoxActions")->isVisible(), message.isEmpty());
    QCOMPARE(rig->wizard->button(QWizard::NextButton)->isEnabled(), message.isEmpty());
    // What was read is shown all the same.
    QVERIFY(label("labelStatusFN")->isVisible());
    QVERIFY(label("labelKKT")->text().endsWith(QStringLiteral("версия ПО: %1.%2").arg(version).arg(build)));
    // An accepted version is done here; the rest is about a refusal and its end.
    if (message.isEmpty())
        return;

    // The message stays: the page's wait ended with it.
    QSignalSpy errors(rig->page, &OperationPage4::signalError);
    // wait() returns false when its time runs out without the signal. 3000 ms is twice the page's
    // wait, so a timer left running would have reported by now.
    QVERIFY(!errors.wait(2 * NoAnswerMs));
    QCOMPARE(errorText(), message);

    // Updated, the register is read again from "Обновить" and served.
    rig->sim->modifyState(
        [](regsim::RegisterState& s)
        {
            // 2.1 is the lowest version that is served.
            s.version = 2;
            s.build = 1;
        });
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());
    // The refusal must leave this button usable, because it is the only way on without starting
    // the wizard again.
    rig->wizard->button(QWizard::CustomButton1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 10000);
    QCOMPARE(errorText(), QString());
    QVERIFY(rig->page->findChild<QWidget*>("groupBoxActions")->isVisible());
    QVERIFY(label("labelKKT")->text().endsWith(QStringLiteral("версия ПО: 2.1")));
    QTRY_VERIFY(rig->wizard->button(QWizard::NextButton)->isEnabled());
    QCOMPARE(boxes.count(), 0);
}

// ---- a register that stays silent, one that is not there

void TestOperationPage::silentOrMissingRegister_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("pty: silent") << RigLine::Pty << true;
    QTest::newRow("pty: not found") << RigLine::Pty << false;
    QTest::newRow("usb: silent") << RigLine::Usb << true;
    QTest::newRow("usb: not found") << RigLine::Usb << false;
}

void TestOperationPage::silentOrMissingRegister()
{
    // The two cases fail at different points: a silent register is found and bound but never
    // answers the read-out, while a missing one is not bound at all.
    QFETCH(RigLine, line);
    QFETCH(bool, found);

    ErrorBoxes boxes;
    QVERIFY(rig->plug(line, OperationRig::servedState()).isEmpty());
    if (found)
    {
        // It answers the connect's probe (parameter 10), then nothing more.
        regsim::FaultSpec silent;
        // 0x45 is the identification that opens the read-out. The connect's own 0x5C is still
        // answered, so the silence begins after the binding.
        silent.command = 0x45;
        silent.silent = true;
        silent.times = 0;
        rig->sim->armFault(silent);
    }
    QElapsedTimer clock;
    clock.start();
    // The identifier 99999999 belongs to no plugged register, so the search by number must fail.
    rig->open(found ? QString() : QStringLiteral("99999999"));
    if (found)
    {
        // The upper limit is generous, 4 * 1500 + 5000 = 11000 ms, for slow machines; the lower
        // limit below is the real check.
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), QStringLiteral("ККТ не отвечает."), 4 * NoAnswerMs + 5000);
        // Not before the page's wait (a coarse timer may end up to 5 % early).
        QVERIFY(clock.elapsed() >= NoAnswerMs * 9 / 10);
    }
    else
    {
        // The link found no such register: said at once (counted from the page's start, the
        // wizard built), with what was looked for and where.
        clock.restart();
        const QString expected =
            QStringLiteral("ККТ с идентификатором 99999999 не найдена на интерфейсе %1.\n"
                           "Проверьте подключение ККТ и нажмите «Обновить».")
                .arg(line == RigLine::Pty ? QStringLiteral("RS-232") : QStringLiteral("USB"));
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), expected, 4 * NoAnswerMs + 5000);
        // Less than 1000 ms lies below the page's wait of 1500 ms, so the message cannot come from
        // that wait running out.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The page's own wait does not replace it.
        QTest::qWait(NoAnswerMs + 300);
        // After 1800 ms the 1500 ms wait would have ended, and its "does not answer" text would
        // have taken the place of this one.
        QCOMPARE(errorText(), expected);
    }
    // Neither failure counts as a finished read-out.
    QCOMPARE(rig->page->status(), int(OperationPage4::StatusReading));
    QVERIFY(!rig->page->findChild<QWidget*>("groupBoxActions")->isVisible());
    QVERIFY(!rig->wizard->button(QWizard::NextButton)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());
    // 1 stands for RS-232, 2 for USB and 0 for no connection.
    QCOMPARE(rig->wizard->boundInterface(), quint8(found ? (line == RigLine::Pty ? 1 : 2) : 0));
    QCOMPARE(boxes.count(), 0);
}

// ---- a read of the ФН's state that the register refuses, or pauses and is aborted

void TestOperationPage::failedStateReadIsShownAsFailure_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("handOver");
    QTest::addColumn<int>("parameter");
    // The rows mix line, kind of failure and way in, instead of trying every combination.
    QTest::newRow("200 refused, handed over") << RigLine::Pty << false << true << 200;
    QTest::newRow("200 refused, started alone") << RigLine::Pty << false << false << 200;
    QTest::newRow("200 paused, pty") << RigLine::Pty << true << true << 200;
    QTest::newRow("200 paused, usb, started alone") << RigLine::Usb << true << false << 200;
    // 200 is read before 202, so here the status itself has arrived when the failure comes. It
    // must stay hidden all the same.
    QTest::newRow("202 refused") << RigLine::Usb << false << true << 202;
}

void TestOperationPage::failedStateReadIsShownAsFailure()
{
    QFETCH(RigLine, line);
    QFETCH(bool, pause);
    QFETCH(bool, handOver);
    QFETCH(int, parameter);
    ErrorBoxes boxes;
    QVERIFY(rig->plug(line, OperationRig::servedState()).isEmpty());
    regsim::FaultSpec fault;
    // Limited to one parameter of the read command, so the identification and the reads before it
    // go through.
    fault.command = 0x5C;
    fault.parameter = parameter;
    if (pause)
    {
        fault.pause = true;
        // The same 0x08 is turned into words by ErrorCRWidget::statusText() for the expected
        // message below.
        fault.pauseStatus = 0x08;
    }
    else
    {
        // The page is expected to show this result as "Ошибка ФН.".
        fault.result = 0x0103;
    }
    // Armed before the wizard opens, because the read-out may start as soon as it does. The fault
    // must strike once only: the refresh at the end expects the same read to succeed.
    rig->sim->armFault(fault);
    rig->open(QString(), handOver);
    nakopaWizard* w = rig->wizard.get();
    if (!handOver)
    {
        // From the start page to the interface page, then to the device page, where the search
        // begins.
        w->next();
        w->next();
        // Next stays disabled until the search has found the register, so calling next() earlier
        // would not be what a user can do.
        QTRY_VERIFY_WITH_TIMEOUT(w->button(QWizard::NextButton)->isEnabled(), 20000);
        w->next();
    }
    QCOMPARE(w->currentId(), int(nakopaWizard::OperationPage));
    QTRY_VERIFY_WITH_TIMEOUT(!errorText().isEmpty(), 10000);

    // The first line names what was being read, the middle gives the register's reason, and the
    // last says how to try again.
    const QString what = parameter == 200
                             ? QStringLiteral("Не удалось прочитать статус ФН (параметр 200):\n")
                             : QStringLiteral("Не удалось прочитать срок действия ФН (параметр 202):\n");
    // The program answered the pause with abort: no user is named for it.
    const QString registers =
        pause ? QStringLiteral("ККТ приостановила команду, и программа прервала её: на "
                               "этой странице команду нельзя продолжить. Состояние ККТ:\n") +
                    ErrorCRWidget::statusText(0x08, w->equipment()).trimmed()
              : QStringLiteral("Ошибка ФН.");
    QVERIFY(!errorText().contains(QStringLiteral("пользовател")));
    // Compared as a whole, so nothing may be added before, between or after the three parts.
    QCOMPARE(errorText(), what + registers + QStringLiteral("\nНажмите «Обновить», чтобы прочитать снова."));
    // Nothing of a state made of zeros.
    QVERIFY(!label("labelStatusFN")->isVisible());
    QVERIFY(!rig->page->findChild<QWidget*>("groupBoxActions")->isVisible());
    QTRY_VERIFY(w->button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(!w->button(QWizard::NextButton)->isEnabled());
    // A way on: again, or (started alone) back to the choice of register.
    QTRY_COMPARE(w->button(QWizard::BackButton)->isVisible(), !handOver);
    QCOMPARE(w->button(QWizard::BackButton)->isEnabled(), !handOver);
    // The page's own wait does not replace the message.
    QTest::qWait(NoAnswerMs + 300);
    // 1800 ms have passed, more than the page's wait of 1500 ms.
    QVERIFY(errorText().startsWith(what));

    // The fault is used up, so the same page must now recover completely: message gone, status
    // shown, Next enabled.
    w->button(QWizard::CustomButton1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 15000);
    QCOMPARE(errorText(), QString());
    QVERIFY(label("labelStatusFN")->isVisible());
    QVERIFY(label("labelStatusFN")->text().contains(QStringLiteral("Фаза жизни: фискальный режим")));
    QTRY_VERIFY(w->button(QWizard::NextButton)->isEnabled());
    QCOMPARE(boxes.count(), 0);
}

// ---- the import into the registration record

void TestOperationPage::importTakesWhatWasRead()
{
    regsim::RegisterState state = OperationRig::servedState();
    // Stored blank-padded, and a number longer than its 16 characters.
    state.inn = QStringLiteral("7701234567  ");
    // 20 characters, of which the first 16 are kept: 0000000001012345, without the closing 9999.
    state.rn = QStringLiteral("00000000010123459999");
    state.taxSystems = 0x21;
    state.agentKinds = 0x44;
    // 0x05 sets bits 0 and 2 and leaves bit 1 clear, so of the three flags checked below two are
    // true and the one between them is false.
    state.extendedModes = 0x05;
    QStringList user;
    // Two more than the six user fields of the record.
    for (int i = 1; i <= 8; ++i)
        user << QStringLiteral("Пользователь %1").arg(i);
    ErrorBoxes boxes;
    QVERIFY(rig->plug(RigLine::Usb, state).isEmpty());
    const auto store = [this](quint16 number, const QString& value)
    {
        // Parameters are stored as bytes in code page 866, so the Cyrillic texts have to be
        // encoded before they are handed to the simulator.
        QTextCodec* codec = QTextCodec::codecForName("IBM 866");
        rig->sim->setParameter(number, codec->fromUnicode(value));
    };
    // The checks below tie the numbers to fields: 207 is the user, 208 the address, 216 the place,
    // 211 the authorised person, 217 that person's INN and 212 the automat number.
    store(207, user.join(QLatin1Char('\n')));
    store(208, QString(45, QLatin1Char('a')));
    store(216, QStringLiteral("Касса 1\nЗал"));
    // Splitting at line breaks must keep the empty middle part; dropping it would move the
    // patronymic up into operator2.
    store(211, QStringLiteral("Иванов\n\nИванович"));
    store(217, QStringLiteral("500100732259"));
    // Stored although the mode is not automatic, so an empty field after the first import proves
    // that the number was not read rather than that there was none.
    store(212, QStringLiteral("A-17"));
    rig->open();
    QTRY_VERIFY_WITH_TIMEOUT(rig->settled(), 15000);
    QCOMPARE(rig->page->status(), int(OperationPage4::StatusDone));

    // A reference to the wizard's own record, so it also shows what the second import changes.
    TRegistrationParameters& record = rig->wizard->registrationParameters();
    // Called only after the read-out has finished, since it takes over what was read.
    rig->wizard->importFromFN();
    QCOMPARE(record.inn(), QStringLiteral("7701234567"));
    QCOMPARE(record.rn(), QStringLiteral("0000000001012345"));
    QCOMPARE(record.serialNumber(), QStringLiteral("00161803"));
    QCOMPARE(record.taxation(), quint8(0x21));
    QCOMPARE(record.agent(), quint8(0x44));
    QCOMPARE(record.mode(), quint8(0));
    QCOMPARE(record.saleOfExcisableGoods(), true);
    QCOMPARE(record.flagOfGambling(), false);
    QCOMPARE(record.flagOfLottery(), true);
    // Eight user lines: the first six.
    QCOMPARE((QStringList{record.user1(), record.user2(), record.user3(), record.user4(), record.user5(),
                          record.user6()}),
             user.mid(0, 6));
    // 45 characters: 40 and 5.
    QCOMPARE(record.address1(), QString(40, QLatin1Char('a')));
    QCOMPARE(record.address2(), QString(5, QLatin1Char('a')));
    QCOMPARE(record.address3(), QString());
    // Two place lines: the rest empty.
    QCOMPARE(record.place1(), QStringLiteral("Касса 1"));
    QCOMPARE(record.place2(), QStringLiteral("Зал"));
    QCOMPARE((QStringList{record.place3(), record.place4(), record.place5(), record.place6()}),
             (QStringList{QString(), QString(), QString(), QString()}));
    // Two newlines: an empty line between.
    QCOMPARE((QStringList{record.operator1(), record.operator2(), record.operator3(), record.operator4()}),
             (QStringList{"Иванов", "", "Иванович", ""}));
    QCOMPARE(record.operatorINN(), QStringLiteral("500100732259"));
    QCOMPARE(record.siteFNS(), QStringLiteral("www.nalog.gov.ru"));
    QCOMPARE(record.innOFD(), QStringLiteral("7704211201"));
    QCOMPARE(record.email(), QStringLiteral("kassa@example.ru"));
    // Outside automatic mode the automat number is not read.
    QCOMPARE(record.automatNumber(), QString());

    // In automatic mode it is, and the authorised person is not.
    rig->sim->modifyState([](regsim::RegisterState& s) { s.workModes = 0x04; });
    rig->wizard->button(QWizard::CustomButton1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 10000);
    // The second import must also clear: the names and the INN from the first one may not survive
    // in fields that are not read in this mode.
    rig->wizard->importFromFN();
    QCOMPARE(record.automatNumber(), QStringLiteral("A-17"));
    QCOMPARE(record.mode(), quint8(0x04));
    QCOMPARE(record.operator1(), QString());
    QCOMPARE(record.operatorINN(), QString());
    QCOMPARE(boxes.count(), 0);
}

void TestOperationPage::secondRegisterKeepsNothingOfTheFirst()
{
    // The first: registered, with a queue for the ОФД.
    regsim::RegisterState first = OperationRig::servedState(QStringLiteral("00000001"));
    // One message makes the unsent count 1 and brings up the sending button, two things the second
    // register must wipe out again.
    first.ofdQueue.append(regsim::OfdMessage{9, 1700000100, QByteArray("m")});
    QVERIFY(readOut(RigLine::Pty, first));
    QCOMPARE(rig->page->status(), int(OperationPage4::StatusDone));
    QCOMPARE(rig->wizard->unsentMessageCount(), quint16(1));
    QVERIFY(radio("radioButtonTransmissionFD")->isVisible());

    // The second, on another line: a ФН ready for fiscalisation.
    regsim::RegisterState second = OperationRig::servedState(QStringLiteral("00000002"));
    // In phase 1 the registration data is not read at all, so a value of the first register would
    // have nothing to overwrite it and would show up below.
    second.phase = 1;
    second.fnNumber = QStringLiteral("8888000000000002");
    const SimulatedRegister* other = rig->plugAnother(second);
    QVERIFY(other);
    // Only names the new device; the click on the refresh button makes the page connect to it and
    // read.
    rig->wizard->startWithDevice(other->pty->slavePath(), OperationRig::equipment(), second.factoryNumber);
    rig->wizard->button(QWizard::CustomButton1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 10000);

    QCOMPARE(rig->wizard->serialNumber(), QStringLiteral("00000002"));
    QCOMPARE(rig->wizard->numberFN(), QStringLiteral("8888000000000002"));
    QCOMPARE(rig->wizard->unsentMessageCount(), quint16(0));
    QCOMPARE(rig->wizard->registrationsMade(), quint8(0));
    // Zero stands for no document, which is right for a register that has not been registered yet.
    QCOMPARE(rig->wizard->firstDocumentDateTime(), time_t(0));
    QVERIFY(!label("labelStatusFN")->text().contains(QStringLiteral("дата регистрации")));
    QVERIFY(!label("labelOFD")->isVisible());
    QVERIFY(radio("radioButtonRegistration")->isChecked());
    QVERIFY(!radio("radioButtonTransmissionFD")->isVisible());

    TRegistrationParameters& record = rig->wizard->registrationParameters();
    rig->wizard->importFromFN();
    // Written out as JSON to compare many fields by name in one loop. A key that is missing gives
    // an undefined value, which differs from an empty string, so the keys must be present as well
    // as empty.
    QJsonObject json;
    record.write(json);
    for (const char* key :
         {"inn", "rn", "user1", "address1", "place1", "operator1", "oinn", "site", "ofd", "innofd", "email"})
        QCOMPARE(json.value(QLatin1String(key)), QJsonValue(QString()));
    QCOMPARE(json.value(QStringLiteral("sn")), QJsonValue(QStringLiteral("00000002")));
    QCOMPARE(json.value(QStringLiteral("taxation")), QJsonValue(0));
    // The wizard goes first, while the rest of the rig still exists; cleanup() then destroys the
    // rig itself.
    rig->wizard.reset();
}

void TestOperationPage::backToTheDeviceListLetsTheLinkGo()
{
    // Reached from the start page, not handed over: Back is offered once the read-out is shown.
    QVERIFY(rig->plug(RigLine::Pty, OperationRig::servedState()).isEmpty());
    // The false leaves out the hand-over, so the wizard opens on its start page and has a page to
    // go back to.
    rig->open(QString(), false);
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::StartPage));
    rig->wizard->next();
    rig->wizard->next();
    // The device list offers Next once its search has found the register.
    QTRY_VERIFY_WITH_TIMEOUT(rig->wizard->button(QWizard::NextButton)->isEnabled(), 20000);
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::OperationPage));
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 10000);
    QTRY_VERIFY(rig->wizard->button(QWizard::BackButton)->isVisible());
    QTRY_VERIFY(rig->wizard->button(QWizard::BackButton)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::NextButton)->isEnabled());

    // Taken while nothing is being read, as the mark against which later traffic is measured.
    const int carried = rig->sim->commandLog().size();
    rig->wizard->back();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::CommunicationDevicePage));
    // Nothing the layer is given now reaches the register.
    ErrorBoxes boxes;
    // A request that would reach the register if the page still held the link. For 3000 ms there
    // must be neither an error nor a new command.
    emit rig->wizard->signalAbout(nakopaWizard::SessionAbout);
    QSignalSpy errors(rig->page, &OperationPage4::signalError);
    QVERIFY(!errors.wait(2 * NoAnswerMs));
    QCOMPARE(rig->sim->commandLog().size(), carried);

    // On again: the page connects and reads afresh.
    rig->wizard->next();
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 10000);
    QCOMPARE(rig->readOut().first(), QStringLiteral("45"));
    // The log has to grow again, which shows that the second read-out came from the register and
    // not from values kept by the page.
    QVERIFY(rig->sim->commandLog().size() > carried);
}

void TestOperationPage::wholePathFromTheStartPage_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<QString>("interface");
    QTest::newRow("pty") << RigLine::Pty << "radioButtonRS232";
    QTest::newRow("usb") << RigLine::Usb << "radioButtonUSB";
}

void TestOperationPage::wholePathFromTheStartPage()
{
    QFETCH(RigLine, line);
    QFETCH(QString, interface);

    // A register ready for fiscalisation, not handed over: the user comes from the start page.
    regsim::RegisterState state = OperationRig::servedState();
    // In phase 1 the read-out ends after the four reads of Ready, which keeps the count below
    // small.
    state.phase = 1;
    QVERIFY(rig->plug(line, state).isEmpty());
    ErrorBoxes boxes;
    rig->open(QString(), false);
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::StartPage));

    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::CommunicationInterfacePage));
    QWizardPage* interfacePage = rig->wizard->currentPage();
    // Nothing is clicked here: the page must already show the interface that belongs to the
    // plugged line.
    QVERIFY(interfacePage->findChild<QRadioButton*>(interface)->isChecked());

    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::CommunicationDevicePage));
    QTRY_VERIFY_WITH_TIMEOUT(rig->wizard->button(QWizard::NextButton)->isEnabled(), 20000);
    auto* table = rig->wizard->currentPage()->findChild<QTableWidget*>();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(rig->wizard->selectedDevice(), (QStringList{rig->port, OperationRig::equipment(), rig->number}));
    // Drops the traffic of the search, so that the log below starts with the connect.
    rig->sim->clearCommandLog();

    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::OperationPage));
    QTRY_COMPARE_WITH_TIMEOUT(rig->page->status(), int(OperationPage4::StatusDone), 15000);
    QCOMPARE(rig->wizard->boundInterface(), quint8(line == RigLine::Pty ? 1 : 2));
    // The connect's probe reads the number the register keeps; then the page's read-out and
    // nothing more.
    const QList<regsim::RegisterSimulator::CommandLogEntry> log = rig->sim->commandLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first().command, quint8(0x5C));
    // The parameter number goes out as 16 bits, low byte first: 0a 00 is 10.
    QCOMPARE(log.first().data, QByteArray::fromHex("0a00"));
    // One probe, one identification and four parameter reads make 6 commands.
    QCOMPARE(log.size(), 1 + 1 + list(Ready).size());
    QCOMPARE(rig->readOut(), QStringList{QStringLiteral("45")} + list(Ready));

    QCOMPARE(errorText(), QString());
    QVERIFY(label("labelStatusFN")->text().endsWith(QStringLiteral("\nПредупреждения: нет")));
    QVERIFY(!label("labelOFD")->isVisible());
    QVERIFY(!label("labelTitleOFD")->isVisible());
    QVERIFY(radio("radioButtonRegistration")->isChecked());
    QCOMPARE(radio("radioButtonRegistration")->text(), QStringLiteral("Отчёт о регистрации ККТ"));
    QTRY_VERIFY(rig->wizard->button(QWizard::NextButton)->isEnabled());
    rig->wizard->next();
    QCOMPARE(rig->wizard->currentId(), 4);
    QCOMPARE(boxes.count(), 0);
}

void TestOperationPage::screenshots_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("version");
    // Whether the read-out is expected to end in StatusDone; refused firmware does not get there.
    QTest::addColumn<bool>("served");
    QTest::newRow("page3-phase1") << 1 << 2 << true;
    QTest::newRow("page3-phase3-ofd") << 3 << 2 << true;
    QTest::newRow("page3-firmware") << 3 << 19 << false;
}

void TestOperationPage::screenshots()
{
    const QString folder = qEnvironmentVariable("KD_SHOTS_DIR");
    // Skips each row in an ordinary run. A variable that is set but empty counts as not set.
    if (folder.isEmpty())
        QSKIP("pictures only on a real display, into KD_SHOTS_DIR");
    QFETCH(int, phase);
    QFETCH(int, version);
    QFETCH(bool, served);

    regsim::RegisterState state = OperationRig::servedState();
    state.phase = quint8(phase);
    state.version = quint16(version);
    state.shiftOpen = true;
    state.shiftNumber = 12;
    state.receiptNumber = 34;
    state.warnings = 0x02;
    // The two messages are 60 seconds apart, and the open shift with its numbers and a warning
    // fills the remaining lines of the picture.
    state.ofdQueue.append(regsim::OfdMessage{41, 1774751400, QByteArray("m")});
    state.ofdQueue.append(regsim::OfdMessage{42, 1774751460, QByteArray("m")});
    QVERIFY(readOut(RigLine::Usb, state));
    QCOMPARE(rig->page->status() == OperationPage4::StatusDone, served);
    rig->wizard->move(0, 0);
    // Runs the event loop for a moment so that the moved window is laid out and painted before it
    // is grabbed.
    QTest::qWait(300);
    // The row name becomes the file name, such as page3-phase1.png, so row names must be valid in
    // a path.
    QVERIFY(rig->wizard->grab().save(folder + QLatin1Char('/') + QLatin1String(QTest::currentDataTag()) +
                                     QStringLiteral(".png")));
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included below,
// after the class.
QTEST_MAIN(TestOperationPage)
#include "tst_operationpage.moc"
