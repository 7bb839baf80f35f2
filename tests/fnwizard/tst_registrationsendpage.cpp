// The sending page (page 12) in the wizard, against the register simulator over a pty and the
// stand-in libusb: the clock and number writes, the report, the read-back and what is shown,
// with the register refusing, pausing or keeping silent. The registration pages are stood in
// for by a page that holds their fields.
#include "errorboxes.h"
#include "errorcrwidget.h"
#include "nakopavariants.h"
#include "operationrig.h"
#include "registrationfieldspage.h"
#include "registrationpage5_4.h"
#include "screenshots.h"
#include "settingskeys.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace
{
// The pages' wait for an answer, in milliseconds, during these tests. Timings below are built on
// it: NoAnswerMs + 500 outlasts the wait, NoAnswerMs + 1500 makes an answer late. The program's
// own value is RegistrationPage5_4::NoAnswerMs, which only lateReportAnswer() puts back.
constexpr int NoAnswerMs = 3500;
const QString RN = RegistrationFieldsPage::sampleRN();
const QString INN = RegistrationFieldsPage::sampleINN();
const QString NumberCR = RegistrationFieldsPage::sampleNumberCR();

// A value is used twice in cases(): the first switch prepares the fault, the settings or the
// fields, the second checks the outcome. A new value needs a branch in the second, and in the
// first too if anything has to be prepared. screenshots() borrows four of them for its pictures.
enum class Case
{
    DateSyncOff,
    EmptyNumber,
    RefusedNumber,
    RefusedClock,
    RefusedReport,
    UnansweredClock,
    PauseDuringReport,
    Silence,
    ReportLost,
    SilentRegister,
    StatusRefused,
    PhaseOneAfterStatus,
    Warnings,
    OtherSession
};

// Only the phase and the warnings matter to the text; the rest is zeroed so that no chance bytes
// get into it.
LS::TStatusFN status(quint8 phase, quint8 warnings)
{
    LS::TStatusFN s;
    std::memset(&s, 0, sizeof(s));
    s.quint8Phase = phase;
    s.quint8Warnings = warnings;
    return s;
}

LS::TValidityFN validity(quint32 end, quint8 left, quint8 made)
{
    return LS::TValidityFN{end, left, made};
}

// The register keeps wall-clock time as seconds counted as if it were UTC, so the value must not
// depend on the zone the tests run in.
qint64 utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}
} // namespace
// Lets Case travel in a test table's column. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TestRegistrationSendPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void resultTexts_data();
    void resultTexts();
    void clockIsWallTime_data();
    void clockIsWallTime();

    void registrationThenReregistration_data();
    void registrationThenReregistration();
    void lateReportAnswer_data();
    void lateReportAnswer();
    void cases_data();
    void cases();
    void screenshots_data();
    void screenshots();

private:
    static regsim::RegisterState readyState();
    // Plugs the register, opens the wizard, stands in for pages 4 to 11 and waits for page 3.
    bool openAtOperationPage(RigLine line, const regsim::RegisterState& state, bool fromStart);
    // Types what a registration needs and goes on from page 3 to page 12.
    void goToSendPage(bool registration, const QVariantMap& changes = QVariantMap());
    bool waitForPage3();
    // «В начало», then on from the start page to page 3 and its read-out.
    bool restartToPage3();
    QString errorText() const;
    // After a failure before the report reached the ФН: «Назад» is offered, leads to the summary,
    // the changes are made there and the page, entered again, registers the register.
    bool sendAgainFromSummary(const QVariantMap& changes);
    // The text is read even if the label is hidden, unlike errorText(), which gives nothing for a
    // hidden panel.
    QString statusLabel() const { return page12()->findChild<QLabel*>("labelStatusFN")->text(); }
    RegistrationPage5_4* page12() const
    {
        // Asks by id each time, since builtPage() also builds the page if the wizard has not
        // reached it yet.
        return qobject_cast<RegistrationPage5_4*>(rig->wizard->builtPage(nakopaWizard::RegistrationSendPage));
    }
    QWidget* child(const char* name) const { return page12()->findChild<QWidget*>(name); }
    // Commands from the first write on: "57:n", "53:type", "5C:n", others by their code.
    QStringList chain() const;

    QTemporaryDir tmp;
    // The wizard and the simulated register of one row: made anew in init() and dropped in
    // cleanup().
    std::unique_ptr<OperationRig> rig;
};

void TestRegistrationSendPage::initTestCase()
{
    QVERIFY(tmp.isValid());
    OperationRig::setUpTestCase(tmp.path(), NoAnswerMs);
    // A static value of the page class, so it holds for every wizard opened afterwards, until
    // cleanupTestCase().
    RegistrationPage5_4::setNoAnswerInterval(NoAnswerMs);
}

void TestRegistrationSendPage::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
    RegistrationPage5_4::setNoAnswerInterval(0);
}

void TestRegistrationSendPage::init()
{
    rig.reset(new OperationRig);
    QSettings settings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication);
    // The "dateSync false" row stores false here; left in place, it would take the clock write
    // 57:11 out of the rows that follow.
    settings.remove(SettingsKeys::DateSync);
    // A report of unknown fate left by the row before would be asked about first.
    settings.remove(SettingsKeys::UnknownDocuments);
}

void TestRegistrationSendPage::cleanup()
{
    // cleanup() runs even when a check has failed and left the test early, so the next row does
    // not meet this one's wizard and register.
    rig.reset();
}

// A register not yet registered: phase 1, nothing in the archive, no registration made and 12
// left. The first registration therefore has to end at phase 3 with 1 made and 11 left, and the
// re-registration after it at 2 and 10.
regsim::RegisterState TestRegistrationSendPage::readyState()
{
    regsim::RegisterState state = OperationRig::servedState(NumberCR);
    state.phase = 1;
    state.registrationsMade = 0;
    state.reregistrationsLeft = 12;
    state.archive.clear();
    state.ofdQueue.clear();
    state.documentCounter = 0;
    return state;
}

// Gives false, with a warning in the log when the plug failed, and leaves the verdict to the
// caller's QVERIFY.
bool TestRegistrationSendPage::openAtOperationPage(RigLine line, const regsim::RegisterState& state,
                                                   bool fromStart)
{
    const QString why = rig->plug(line, state);
    if (!why.isEmpty())
    {
        qWarning() << why;
        return false;
    }
    // With fromStart false the wizard opens at page 3 as after a hand-over; with true it starts at
    // page 0 and is led through the pages below.
    rig->open(QString(), !fromStart);
    nakopaWizard* w = rig->wizard.get();
    RegistrationFieldsPage::standIn(w);
    if (fromStart)
    {
        w->next();
        // From page 0 to 1 and on to 2, the device page; the third next() below has to wait for
        // its search.
        w->next();
        // The device page lists the register once its search has ended.
        if (!QTest::qWaitFor([w] { return w->button(QWizard::NextButton)->isEnabled(); }, 20000))
            return false;
        w->next();
    }
    return waitForPage3();
}

// Polls every 20 ms for up to 15 s until page 3 is current and the rig has settled. A read-out can
// also settle by failing, so the return value asks for StatusDone besides.
bool TestRegistrationSendPage::waitForPage3()
{
    QElapsedTimer clock;
    clock.start();
    while (!(rig->wizard->currentId() == nakopaWizard::OperationPage && rig->settled()) &&
           clock.elapsed() < 15000)
        QTest::qWait(20);
    return rig->wizard->currentId() == nakopaWizard::OperationPage &&
           rig->page->status() == OperationPage4::StatusDone;
}

// Fills the fields in layers: emptied first, as the same wizard may come here a second time, then
// the sample values, then the row's changes, which win over the samples.
void TestRegistrationSendPage::goToSendPage(bool registration, const QVariantMap& changes)
{
    nakopaWizard* w = rig->wizard.get();
    // The choice made on page 3 decides the road taken further down.
    w->setField(registration ? "radioButtonRegistration" : "radioButtonChangeParametrsWithoutReplacementFN",
                true);
    w->next();
    QCOMPARE(w->currentId(), 4);
    RegistrationFieldsPage::clearFields(w);
    const QVariantMap fields = RegistrationFieldsPage::sampleFields();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        w->setField(it.key(), it.value());
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        w->setField(it.key(), it.value());
    // Forgets the read-out made by page 3, so that chain() and documentLog() begin with what page
    // 12 sends.
    rig->sim->clearCommandLog();
    rig->sim->clearDocumentLog();
    QList<int> road;
    // Stops after five steps, so a wrong turn ends in a failed comparison and not in an endless
    // loop.
    while (w->currentId() != nakopaWizard::RegistrationSendPage && road.size() < 5)
    {
        w->next();
        road << w->currentId();
    }
    // From page 4 a registration goes to 6 and 12; a re-registration passes page 5 on the way.
    QCOMPARE(road, registration ? (QList<int>{6, 12}) : (QList<int>{5, 6, 12}));
}

bool TestRegistrationSendPage::restartToPage3()
{
    // A click on a disabled button does nothing, so this also checks that the button is on: if it
    // is not, the wait below runs out and false is returned.
    rig->wizard->button(QWizard::CustomButton2)->click();
    if (!QTest::qWaitFor(
            [this] { return rig->wizard->currentId() == nakopaWizard::CommunicationInterfacePage; }, 5000))
        return false;
    // The button leads to page 1, so two steps, 1 to 2 and 2 to 3, reach the operation page.
    rig->wizard->next();
    rig->wizard->next();
    return waitForPage3();
}

bool TestRegistrationSendPage::sendAgainFromSummary(const QVariantMap& changes)
{
    nakopaWizard* w = rig->wizard.get();
    QAbstractButton* back = w->button(QWizard::BackButton);
    if (!back->isVisible() || !back->isEnabled())
    {
        qWarning() << "no way back after the failure";
        return false;
    }
    back->click();
    // Page 6 is the summary, the last page before the sending one.
    if (w->currentId() != 6)
        return false;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        w->setField(it.key(), it.value());
    w->next();
    // Page 12 starts sending as soon as it is entered, and the way back has to be gone while it
    // does.
    if (w->currentId() != nakopaWizard::RegistrationSendPage || back->isVisible())
        return false;
    if (!QTest::qWaitFor([this] { return page12()->step() == RegistrationPage5_4::Step::Done; }, 15000))
        return false;
    // Success is asked of both sides: the simulated register has gone to phase 3, and the page
    // says so and offers the way to the start.
    return int(rig->sim->state().phase) == 3 && child("labelSuccess")->isVisible() &&
           w->button(QWizard::CustomButton2)->isEnabled();
}

QString TestRegistrationSendPage::errorText() const
{
    QWidget* error = child("error");
    // A hidden panel counts as no error, whatever text its label may still hold.
    return error->isVisible() ? error->findChild<QLabel*>("labelError")->text() : QString();
}

// Turns the simulator's log into short strings that can be compared as a list. The expected lists
// show what the log leaves out: a command that an armed fault answers with a result of its own, or
// leaves unanswered, is not in it, while one that the simulator itself refuses or answers late is.
QStringList TestRegistrationSendPage::chain() const
{
    QStringList out;
    for (const auto& entry : rig->sim->commandLog())
    {
        // The first two data bytes, low byte first: C8 00 gives 200, so a read of it shows as
        // "5C:200". Data shorter than two bytes gives -1.
        const int number = entry.data.size() >= 2 ? quint8(entry.data[0]) | (quint8(entry.data[1]) << 8) : -1;
        if (entry.command == 0x57 || entry.command == 0x5C || entry.command == 0x53)
            out << QStringLiteral("%1:%2").arg(entry.command, 2, 16, QLatin1Char('0')).toUpper().arg(number);
        else
            out << QString::number(entry.command, 16).toUpper();
    }
    return out;
}

// ---- the result text and the clock, in the zone the run was given

void TestRegistrationSendPage::resultTexts_data()
{
    QTest::addColumn<quint8>("phase");
    QTest::addColumn<quint8>("warnings");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("expected");
    const QString none = QStringLiteral("\nПредупреждения: нет");
    QTest::newRow("phase 1") << quint8(1) << quint8(0) << qint64(0)
                             << QStringLiteral("Фаза жизни: готовность к фискализации") + none;
    // 0x81 has bits 0 and 7 set: less than 3 days left, and a critical error. The names are listed
    // from the lowest bit up.
    QTest::newRow("warnings 0x81") << quint8(1) << quint8(0x81) << qint64(0)
                                   << QStringLiteral("Фаза жизни: готовность к фискализации\nПредупреждения: "
                                                     "ресурс ФН менее 3 дней, критическая ошибка ФН");
    // Bits 4 to 6 have no text. The byte is not zero, though, so the line must not say that there
    // are no warnings; it ends after the colon.
    QTest::newRow("bits 4 to 6 only") << quint8(7) << quint8(0x70) << qint64(0)
                                      << QStringLiteral("Фаза жизни: постфискальный режим\nПредупреждения: ");
    // 0x8F sets bits 0 to 3 and 7, all five that have a text. The two spaces before the last word
    // of the phase are part of the expected string.
    QTest::newRow("archive, all warnings")
        << quint8(15) << quint8(0x8F) << qint64(0)
        << QStringLiteral(
               "Фаза жизни: чтение данных из архива  ФН\nПредупреждения: ресурс ФН менее 3 дней, ресурс "
               "ФН менее 30 дней, память ФН заполнена, ОФД не отвечает, критическая ошибка ФН");
    // A phase without a name leaves its place empty and the rest of the text as usual.
    QTest::newRow("unknown phase") << quint8(2) << quint8(0) << qint64(0)
                                   << QStringLiteral("Фаза жизни: ") + none;
    // Register wall-clock seconds near midnight and near the summer-time changes of both zones.
    const QList<QPair<qint64, QString>> dates = {
        {utc(2030, 12, 31, 0, 0), "31.12.2030"},   {utc(2030, 12, 31, 23, 59), "31.12.2030"},
        {utc(2030, 3, 31, 0, 30), "31.03.2030"},   {utc(2030, 3, 30, 23, 30), "30.03.2030"},
        {utc(2030, 3, 31, 2, 30), "31.03.2030"},   {utc(2030, 10, 27, 2, 30), "27.10.2030"},
        {utc(2030, 10, 26, 23, 30), "26.10.2030"}, {utc(2011, 3, 27, 0, 30), "27.03.2011"}};
    for (const auto& date : dates)
        QTest::addRow("fiscal, %s",
                      qPrintable(QDateTime::fromSecsSinceEpoch(date.first, Qt::UTC).toString(Qt::ISODate)))
            << quint8(3) << quint8(0) << date.first
            << QStringLiteral("Фаза жизни: фискальный режим, срок действия: ") + date.second +
                   QStringLiteral("\nОсталось регистраций: 11, сделано регистраций: 1") + none;
}

void TestRegistrationSendPage::resultTexts()
{
    QFETCH(quint8, phase);
    QFETCH(quint8, warnings);
    QFETCH(qint64, end);
    QFETCH(QString, expected);
    // The table carries the end as 64 bits and the register's record holds 32; the dates used here
    // fit.
    QCOMPARE(RegistrationPage5_4::statusText(status(phase, warnings), validity(quint32(end), 11, 1)),
             expected);
}

void TestRegistrationSendPage::clockIsWallTime_data()
{
    QTest::addColumn<QDateTime>("wall");
    QTest::addColumn<QByteArray>("expected");
    // The bytes as sent, lowest first: C0 A3 5B 5E is 0x5E5BA3C0, or 1583064000, which is 12:00 on
    // 1 March 2020 read as UTC. The same bytes are expected in whatever zone the test runs.
    QTest::newRow("noon") << QDateTime(QDate(2020, 3, 1), QTime(12, 0)) << QByteArray::fromHex("C0A35B5E");
    // An hour at which zones with summer time may put their clocks back; 01:30 still has to give
    // 1603589400, the seconds of 01:30 UTC.
    QTest::newRow("autumn change") << QDateTime(QDate(2020, 10, 25), QTime(1, 30))
                                   << QByteArray::fromHex("18D5945F");
    QTest::newRow("midnight") << QDateTime(QDate(2020, 3, 29), QTime(0, 0))
                              << QByteArray::fromHex("00E57F5E");
}

void TestRegistrationSendPage::clockIsWallTime()
{
    QFETCH(QDateTime, wall);
    QFETCH(QByteArray, expected);
    const quint32 value = RegistrationPage5_4::clockValue(wall);
    QByteArray bytes;
    // Takes the value apart lowest byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
}

// ---- the whole road against the simulator

void TestRegistrationSendPage::registrationThenReregistration_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::newRow("pty") << RigLine::Pty;
    QTest::newRow("usb") << RigLine::Usb;
}

// One wizard and one register go through a registration and then a re-registration, so the second
// part depends on the state the first has left.
void TestRegistrationSendPage::registrationThenReregistration()
{
    QFETCH(RigLine, line);
    ErrorBoxes boxes;
    QVERIFY(openAtOperationPage(line, readyState(), true));
    goToSendPage(true);
    RegistrationPage5_4* page = page12();
    QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);

    // The order matters: clock (57:11) and number (57:10) are written before the report (53:1),
    // and the state is read back after it (5C:200, 5C:202).
    QCOMPARE(chain(), (QStringList{"57:11", "57:10", "53:1", "5C:200", "5C:202"}));
    const auto log = rig->sim->commandLog();
    // A write carries the parameter number, the length and the value, the first two in two bytes
    // each, low byte first. 08 00 is thus a length of 8. The clock's value depends on the moment
    // of the run, so only its length is compared.
    QCOMPARE(log.at(0).data.mid(2, 2), QByteArray::fromHex("0800"));
    QCOMPARE(log.at(1).data, QByteArray::fromHex("0a000800") + NumberCR.toLatin1());
    const regsim::RegisterState after = rig->sim->state();
    QCOMPARE(int(after.phase), 3);
    QCOMPARE(after.rn, RN);
    QCOMPARE(after.inn, INN);
    QCOMPARE(int(after.taxSystems), 1);
    QCOMPARE(int(after.registrationsMade), 1);
    QCOMPARE(int(after.reregistrationsLeft), 11);
    // The name is centred in 40 characters: its 13 leave 27 spaces, 14 before it and 13 after. In
    // code page 866 a character takes one byte, so bytes and characters agree. Parameters 216 and
    // 211 below are written without padding.
    QCOMPARE(rig->sim->parameter(207),
             QByteArray(14, ' ') +
                 QTextCodec::codecForName("IBM 866")->fromUnicode(QStringLiteral("ООО \"Ромашка\"")) +
                 QByteArray(13, ' '));
    QCOMPARE(rig->sim->parameter(216),
             QTextCodec::codecForName("IBM 866")->fromUnicode(QStringLiteral("Магазин")));
    QCOMPARE(rig->sim->parameter(211),
             QTextCodec::codecForName("IBM 866")->fromUnicode(QStringLiteral("Иванов")));
    QCOMPARE(statusLabel(),
             QStringLiteral("Фаза жизни: фискальный режим, срок действия: 31.12.2030\n"
                            "Осталось регистраций: 11, сделано регистраций: 1\nПредупреждения: нет"));
    QVERIFY(child("labelSuccess")->isVisible());
    QVERIFY(!child("error")->isVisible());
    QVERIFY(!child("waitWidget")->isVisible());
    QAbstractButton* toStart = rig->wizard->button(QWizard::CustomButton2);
    QVERIFY(toStart->isVisible());
    QVERIFY(toStart->isEnabled());

    // Again from the start: the register is registered now; re-registered without a new ФН.
    QVERIFY(restartToPage3());
    // Two boxes are ticked, which the report has to give as two reasons, checked below.
    goToSendPage(false, {{"checkBoxChangeUserRecvizit", true}, {"checkBoxChangeSetup", true}});
    QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
    // The same chain as before, except that the report is of type 18 instead of 1.
    QCOMPARE(chain(), (QStringList{"57:11", "57:10", "53:18", "5C:200", "5C:202"}));
    QCOMPARE(int(rig->sim->state().reregistrationsLeft), 10);
    QVERIFY(statusLabel().contains(QStringLiteral("Осталось регистраций: 10, сделано регистраций: 2")));
    const QByteArray report = rig->sim->documentLog().first().data;
    // Two elements of five bytes, one for each box: the tag 4D 04 (1101, low byte first), the
    // length 01 00, then the value, 3 and 4.
    QCOMPARE(report.mid(4, 10), QByteArray::fromHex("4d04010003 4d04010004").replace(' ', ""));

    rig->wizard->button(QWizard::CustomButton2)->click();
    rig->wizard->next();
    rig->wizard->next();
    QVERIFY(waitForPage3());
    // Page 3 reads the register anew, so its count shows what the register holds, not what page 12
    // remembered.
    QVERIFY(rig->page->findChild<QLabel*>("labelStatusFN")
                ->text()
                .contains(QStringLiteral("Осталось регистраций: 10")));
    // Nothing on the whole road may open a box of its own.
    QCOMPARE(boxes.count(), 0);
}

// The report answered late, after the layer's time-out and, at 9 s, after the page's own wait
// too: either way the page shows success, the ФН counts one registration more, nothing is sent
// twice, and the wizard goes on from the start.
void TestRegistrationSendPage::lateReportAnswer_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("3 s, pty") << RigLine::Pty << 3000;
    QTest::newRow("9 s, pty") << RigLine::Pty << 9000;
    QTest::newRow("3 s, usb") << RigLine::Usb << 3000;
    QTest::newRow("9 s, usb") << RigLine::Usb << 9000;
}

void TestRegistrationSendPage::lateReportAnswer()
{
    QFETCH(RigLine, line);
    QFETCH(int, delayMs);
    // The page's wait as the program has it.
    RegistrationPage5_4::setNoAnswerInterval(RegistrationPage5_4::NoAnswerMs);
    // The interval is static, and a failed check leaves the function at once; the guard puts the
    // tests' value back on that way out too.
    auto restore = qScopeGuard([] { RegistrationPage5_4::setNoAnswerInterval(NoAnswerMs); });
    ErrorBoxes boxes;
    QVERIFY(openAtOperationPage(line, readyState(), true));
    QAbstractButton* toStart = rig->wizard->button(QWizard::CustomButton2);
    for (const bool registration : {true, false})
    {
        if (!registration)
            QVERIFY(restartToPage3());
        // Taken before sending, so that the same checks serve both passes: one registration more
        // than before, from 0 to 1 and then from 1 to 2.
        const int made = rig->sim->state().registrationsMade;
        regsim::FaultSpec late;
        late.command = 0x53;
        late.delayMs = delayMs;
        // Armed anew in each pass, and only once page 3 has finished its read-out.
        rig->sim->armFault(late);
        goToSendPage(registration, registration ? QVariantMap() : QVariantMap{{"checkBoxChangeSetup", true}});
        RegistrationPage5_4* page = page12();
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, delayMs + 15000);
        // A single 53 in the list: a report whose answer is late must not be sent a second time.
        QCOMPARE(chain(),
                 (QStringList{"57:11", "57:10", registration ? "53:1" : "53:18", "5C:200", "5C:202"}));
        QCOMPARE(rig->sim->documentLog().size(), 1);
        QCOMPARE(int(rig->sim->state().registrationsMade), made + 1);
        QVERIFY(child("labelSuccess")->isVisible());
        QVERIFY(errorText().isEmpty());
        QVERIFY(statusLabel().contains(
            QStringLiteral("сделано регистраций: %1\nПредупреждения: нет").arg(made + 1)));
        // Past the page's wait the ФН was asked, and the page says what it holds.
        const QString note = QStringLiteral("Ответ ККТ на отчёт не получен, но ФН его принял");
        // The note belongs only to a report that outlasted the page's wait: at 9 s it has to be
        // there, at 3 s it must be missing, as the answer still came in time.
        QCOMPARE(statusLabel().startsWith(note), delayMs > RegistrationPage5_4::NoAnswerMs);
        if (delayMs > RegistrationPage5_4::NoAnswerMs)
            QVERIFY2(
                statusLabel().startsWith(
                    QStringLiteral("Ответ ККТ на отчёт не получен, но ФН его принял (ФД № %1): %2. "
                                   "Повторно он не отправляется.")
                        .arg(rig->sim->state().archive.last().number)
                        .arg(registration ? QStringLiteral("регистрация выполнена")
                                          : QStringLiteral("изменение параметров регистрации выполнено"))),
                qPrintable(statusLabel()));
        QVERIFY(toStart->isEnabled());
    }
    QVERIFY(restartToPage3());
    QVERIFY(rig->page->findChild<QLabel*>("labelStatusFN")
                ->text()
                .contains(QStringLiteral("сделано регистраций: 2")));
    QCOMPARE(boxes.count(), 0);
}

void TestRegistrationSendPage::cases_data()
{
    QTest::addColumn<Case>("which");
    QTest::addColumn<RigLine>("line");
    QTest::newRow("dateSync false") << Case::DateSyncOff << RigLine::Pty;
    QTest::newRow("empty number") << Case::EmptyNumber << RigLine::Pty;
    QTest::newRow("refused number") << Case::RefusedNumber << RigLine::Pty;
    QTest::newRow("refused clock") << Case::RefusedClock << RigLine::Pty;
    QTest::newRow("refused report") << Case::RefusedReport << RigLine::Pty;
    QTest::newRow("clock write unanswered") << Case::UnansweredClock << RigLine::Pty;
    // Run on both lines, because the sign to go on travels differently: a single byte over the
    // pty, a status request over USB.
    QTest::newRow("pause, pty") << Case::PauseDuringReport << RigLine::Pty;
    QTest::newRow("pause, usb") << Case::PauseDuringReport << RigLine::Usb;
    QTest::newRow("silence") << Case::Silence << RigLine::Pty;
    QTest::newRow("report lost") << Case::ReportLost << RigLine::Pty;
    QTest::newRow("register silent from the report on") << Case::SilentRegister << RigLine::Usb;
    QTest::newRow("status read refused") << Case::StatusRefused << RigLine::Pty;
    QTest::newRow("phase 1 after the status") << Case::PhaseOneAfterStatus << RigLine::Pty;
    QTest::newRow("warnings 0x81") << Case::Warnings << RigLine::Usb;
    QTest::newRow("another page's session") << Case::OtherSession << RigLine::Pty;
}

void TestRegistrationSendPage::cases()
{
    QFETCH(Case, which);
    QFETCH(RigLine, line);
    ErrorBoxes boxes;
    regsim::RegisterState state = readyState();
    // Set before the register is plugged in, as the simulator is handed its state there.
    if (which == Case::Warnings)
        state.warnings = 0x81;
    QVERIFY(openAtOperationPage(line, state, false));
    regsim::FaultSpec fault;
    QVariantMap changes;
    switch (which)
    {
    case Case::DateSyncOff:
        // Written once the wizard stands at page 3 and before page 12 is entered, which is where
        // the clock is set or skipped.
        QSettings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication)
            .setValue(SettingsKeys::DateSync, false);
        break;
    case Case::EmptyNumber:
        changes.insert("lineEditNumberCR", QString());
        break;
    case Case::RefusedNumber:
    case Case::RefusedClock:
        fault.command = 0x57;
        // Both rows refuse a write, and the parameter tells which: 10 is the number, 11 the clock.
        // They end differently, as the checks below show.
        fault.parameter = which == Case::RefusedNumber ? 10 : 11;
        fault.result = 17;
        break;
    case Case::RefusedReport:
        // A number the simulator itself turns down. No fault is armed, so the report is carried as
        // usual and does appear in the log.
        changes.insert("lineEditRN", QStringLiteral("0000000001010355"));
        break;
    case Case::UnansweredClock:
        fault.command = 0x57;
        fault.parameter = 11;
        fault.silent = true;
        break;
    case Case::PauseDuringReport:
        fault.command = 0x53;
        fault.pause = true;
        fault.pauseStatus = 0x08;
        break;
    case Case::Silence:
        // Carried out, but the answer comes only after the page has stopped waiting for it.
        fault.command = 0x53;
        fault.delayMs = NoAnswerMs + 1500;
        break;
    case Case::ReportLost:
        // The report never reaches the ФН, and nothing answers it.
        fault.command = 0x53;
        fault.silent = true;
        break;
    case Case::SilentRegister:
    {
        fault.command = 0x53;
        fault.silent = true;
        regsim::FaultSpec reads;
        reads.command = 0x5C;
        reads.silent = true;
        reads.times = 0;
        // A second fault beside that of the report: the reads go unanswered too, so the page
        // cannot learn what became of it. It is armed after page 3 has done its own reading.
        rig->sim->armFault(reads);
        break;
    }
    case Case::StatusRefused:
        fault.command = 0x5C;
        fault.parameter = 200;
        fault.result = 1;
        break;
    case Case::PhaseOneAfterStatus:
    {
        fault.command = 0x5C;
        fault.parameter = 200;
        fault.result = 0;
        // A made-up answer to the status read: C8 00 is parameter 200, 1D 00 the length 29, then
        // 29 bytes of which only the first, the phase, is not zero. The page is thus told phase 1
        // although the report was accepted.
        QByteArray record(29, '\0');
        record[0] = 1;
        fault.resultData = QByteArray::fromHex("c8001d00") + record;
        break;
    }
    default:
        break;
    }
    // A fault left as constructed has a negative command, so rows that set none arm none.
    if (fault.command >= 0)
        rig->sim->armFault(fault);
    goToSendPage(true, changes);
    RegistrationPage5_4* page = page12();
    QAbstractButton* toStart = rig->wizard->button(QWizard::CustomButton2);
    // True for either end, so that a row that fails stops waiting at once; the comparison after it
    // then tells which end it was.
    auto ended = [page]
    {
        return page->step() == RegistrationPage5_4::Step::Done ||
               page->step() == RegistrationPage5_4::Step::Failed;
    };

    switch (which)
    {
    case Case::DateSyncOff:
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 15000);
        // With the setting off the clock write is left out and the rest is unchanged.
        QCOMPARE(chain(), (QStringList{"57:10", "53:1", "5C:200", "5C:202"}));
        break;
    case Case::EmptyNumber:
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 15000);
        // The second command is the number's: parameter 10 with length 0. An empty number is still
        // written, not passed over.
        QCOMPARE(rig->sim->commandLog().at(1).data, QByteArray::fromHex("0a000000"));
        break;
    case Case::RefusedNumber:
    {
        // The step that failed is named with the register's reason.
        const QString refused =
            QStringLiteral("Не удалось записать номер ККТ (параметр 10):\nНеверный формат поля команды.");
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), refused, 10000);
        QCOMPARE(page->step(), RegistrationPage5_4::Step::Failed);
        // Waits beyond the page's own time-out, to see that it was stopped and does not replace
        // the register's reason with one about silence.
        QTest::qWait(NoAnswerMs + 500);
        // The refused write is missing because a fault answered it; what counts is that no report
        // follows.
        QCOMPARE(chain(), QStringList{"57:11"});
        QCOMPARE(errorText(), refused);
        QVERIFY(!child("labelSuccess")->isVisible());
        // Nothing reached the ФН: back to the fields, or from the start.
        QVERIFY(toStart->isEnabled());
        // No field is changed: the fault has done its work, so the same values go through this
        // time.
        QVERIFY(sendAgainFromSummary(QVariantMap()));
        break;
    }
    case Case::RefusedClock:
        // Unlike the number, a refused clock does not stop the registration; the page goes on and
        // reports it at the end.
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
        QCOMPARE(chain(), (QStringList{"57:10", "53:1", "5C:200", "5C:202"}));
        QCOMPARE(int(rig->sim->state().phase), 3);
        // Registered, and the unset clock is not passed over in silence.
        QVERIFY(statusLabel().startsWith(
            QStringLiteral("Дата и время ККТ не установлены: Неверный формат поля команды.\nФаза жизни: ")));
        QVERIFY(toStart->isEnabled());
        QVERIFY(!rig->wizard->button(QWizard::BackButton)->isVisible());
        break;
    case Case::RefusedReport:
    {
        const QString refused =
            QStringLiteral("ККТ не приняла отчёт о регистрации:\nОшибка ввода регистрационных "
                           "данных (ИНН, РН ККТ, ЗН ККТ).");
        QTRY_COMPARE_WITH_TIMEOUT(errorText(), refused, 10000);
        QTest::qWait(NoAnswerMs + 500);
        QCOMPARE(errorText(), refused);
        QCOMPARE(chain(), (QStringList{"57:11", "57:10", "53:1"}));
        QVERIFY(toStart->isEnabled());
        // The wrong number is put right on the way back, and the report goes through.
        QVERIFY(sendAgainFromSummary(QVariantMap{{"lineEditRN", RN}}));
        break;
    }
    // Silence is treated otherwise than a refusal: with no answer to the very first write the page
    // stops, and neither the number nor the report is sent.
    case Case::UnansweredClock:
        QTRY_COMPARE_WITH_TIMEOUT(errorText(),
                                  QStringLiteral("Не удалось установить дату и время ККТ (параметр 11):\n"
                                                 "ККТ не отвечает."),
                                  NoAnswerMs + 10000);
        QCOMPARE(chain(), QStringList());
        QVERIFY(toStart->isEnabled());
        QVERIFY(rig->wizard->button(QWizard::BackButton)->isVisible());
        QVERIFY(rig->wizard->button(QWizard::BackButton)->isEnabled());
        break;
    case Case::PauseDuringReport:
    {
        auto* panel = qobject_cast<ErrorCRWidget*>(child("errorCR"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 10000);
        QCOMPARE(panel->statusLines(), ErrorCRWidget::statusText(0x08, OperationRig::equipment()));
        QVERIFY(panel->statusLines().startsWith(QStringLiteral("Готовность дисплея - нет\n")));
        QVERIFY(!child("waitWidget")->isVisible());
        // The page's wait is stopped while the user decides.
        QTest::qWait(NoAnswerMs + 500);
        QVERIFY(errorText().isEmpty());
        // The user's choice to go on: the paused report is finished, not sent anew.
        panel->findChild<QPushButton*>("pushButtonRetry")->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
        if (line == RigLine::Pty)
        {
            // Over the pty the go-ahead is the one byte 04 and nothing else.
            QCOMPARE(rig->sim->singleBytes(), QByteArray(1, '\x04'));
        }
        else
        {
            QVector<int> values(4096);
            // Copies the values of the status requests and returns their count; only that many
            // entries of the buffer are filled, hence the mid() below.
            const int count = regsim_usb_status_requests(0, values.data(), values.size());
            QVERIFY(values.mid(0, count).contains(4));
        }
        QCOMPARE(int(rig->sim->state().phase), 3);
        break;
    }
    case Case::Silence:
        // The report is not sent again: the ФН, asked, holds it, and that is what is shown.
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, NoAnswerMs + 10000);
        QCOMPARE(chain(), (QStringList{"57:11", "57:10", "53:1", "5C:200", "5C:202"}));
        QCOMPARE(rig->sim->documentLog().size(), 1);
        QCOMPARE(int(rig->sim->state().registrationsMade), 1);
        QVERIFY2(statusLabel().startsWith(
                     QStringLiteral("Ответ ККТ на отчёт не получен, но ФН его принял (ФД № %1): регистрация "
                                    "выполнена. Повторно он не отправляется.\nФаза жизни: фискальный режим")
                         .arg(rig->sim->state().archive.last().number)),
                 qPrintable(statusLabel()));
        QVERIFY(child("labelSuccess")->isVisible());
        QVERIFY(errorText().isEmpty());
        QVERIFY(toStart->isEnabled());
        break;
    case Case::ReportLost:
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Failed, NoAnswerMs + 10000);
        // The report is not in the log, since the fault swallowed it. After the silence the page
        // asks for the state, finds phase 1, and so does not read 202.
        QCOMPARE(chain(), (QStringList{"57:11", "57:10", "5C:200"}));
        QVERIFY(rig->sim->documentLog().isEmpty());
        QVERIFY(errorText().startsWith(
            QStringLiteral("ККТ не ответила на отчёт, и ФН его не принял: регистрация не выполнена.\n"
                           "Фаза жизни: готовность к фискализации")));
        QVERIFY(!child("labelSuccess")->isVisible());
        QVERIFY(toStart->isEnabled());
        // The ФН has not taken it: the fields may be changed and the report sent again.
        QVERIFY(rig->wizard->button(QWizard::BackButton)->isVisible());
        break;
    case Case::SilentRegister:
        // Two waits have to run out one after the other, that for the report and that for the
        // status read: 7 s here, plus 10 s to spare.
        QTRY_VERIFY_WITH_TIMEOUT(!errorText().isEmpty(), 2 * NoAnswerMs + 10000);
        QCOMPARE(
            errorText(),
            QStringLiteral("ККТ не ответила на отчёт. Принят ли он ФН, неизвестно:\n"
                           "ККТ не ответила на запрос состояния ФН.\nПовторно отчёт не отправляется: на "
                           "этой странице программа сначала спросит ФН и отправит отчёт, только если ФН его "
                           "не принял («Назад», затем «Далее»)."));
        QVERIFY(page->step() != RegistrationPage5_4::Step::Done);
        QVERIFY(!child("labelSuccess")->isVisible());
        QVERIFY(toStart->isEnabled());
        // Whether the ФН holds the report is not known: the way back leads to the ФН asked first,
        // never to the report sent at once.
        QVERIFY(rig->wizard->button(QWizard::BackButton)->isVisible());
        break;
    case Case::StatusRefused:
        // The report was taken; the ФН's state is not made up of zeros.
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
        QCOMPARE(statusLabel(),
                 QStringLiteral("Отчёт принят. Состояние ФН прочитать не удалось: Ошибка в данных "
                                "энергонезависимой памяти. Блокировка выполнения команды."));
        QVERIFY(!statusLabel().contains(QStringLiteral("Фаза жизни")));
        QVERIFY(child("labelSuccess")->isVisible());
        QVERIFY(toStart->isEnabled());
        break;
    case Case::PhaseOneAfterStatus:
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
        // 5C:200 was answered by the fault and is therefore not logged; 5C:202 is left out because
        // phase 1 was reported.
        QCOMPARE(chain(), (QStringList{"57:11", "57:10", "53:1"}));
        QCOMPARE(statusLabel(), QStringLiteral("Фаза жизни: готовность к фискализации\nПредупреждения: нет"));
        break;
    case Case::Warnings:
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
        QVERIFY(statusLabel().endsWith(
            QStringLiteral("\nПредупреждения: ресурс ФН менее 3 дней, критическая ошибка ФН")));
        break;
    case Case::OtherSession:
    {
        QTRY_COMPARE_WITH_TIMEOUT(page->step(), RegistrationPage5_4::Step::Done, 15000);
        const QString shown = statusLabel();
        const int carried = rig->sim->commandLog().size();
        // Session ends delivered to a page that has finished: one of another page and the three of
        // its own. None may send a command or change what is shown.
        for (quint16 session : {SessionNumbers::FnOperationState, RegistrationPage5_4::SessionWrite,
                                RegistrationPage5_4::SessionReport, RegistrationPage5_4::SessionStatus})
            page->slotSessionCompleted(session);
        // Gives a command sent by mistake time to reach the simulator's log.
        QTest::qWait(300);
        QCOMPARE(rig->sim->commandLog().size(), carried);
        QCOMPARE(statusLabel(), shown);
        QCOMPARE(page->step(), RegistrationPage5_4::Step::Done);
        break;
    }
    }
    // Holds for every row: refusals, pauses and silence are told on the page itself, not in a box.
    QCOMPARE(boxes.count(), 0);
}

// ---- pictures for a manual run under Xvfb

void TestRegistrationSendPage::screenshots_data()
{
    // The cases serve here only as names for four pictures. They are prepared below in their own
    // way, so DateSyncOff does not touch the setting and Warnings sets no warnings.
    QTest::addColumn<Case>("which");
    QTest::newRow("page12-working") << Case::DateSyncOff;
    QTest::newRow("page12-done") << Case::Warnings;
    QTest::newRow("page12-error") << Case::RefusedNumber;
    QTest::newRow("page12-paused") << Case::PauseDuringReport;
}

void TestRegistrationSendPage::screenshots()
{
    if (qEnvironmentVariableIsEmpty("KD_SHOTS_DIR"))
        QSKIP("pictures only on a real display, into KD_SHOTS_DIR");
    QFETCH(Case, which);
    QVERIFY(openAtOperationPage(RigLine::Usb, readyState(), false));
    regsim::FaultSpec fault;
    fault.command = which == Case::RefusedNumber ? 0x57 : 0x53;
    // Keeps the register busy with the report for 20 s, long enough to take the picture of the
    // page at work.
    if (which == Case::DateSyncOff)
        fault.workMs = 20000;
    if (which == Case::RefusedNumber)
    {
        fault.parameter = 10;
        fault.result = 17;
    }
    if (which == Case::PauseDuringReport)
    {
        fault.pause = true;
        fault.pauseStatus = 0x08;
    }
    if (which != Case::Warnings)
        rig->sim->armFault(fault);
    goToSendPage(true);
    if (which == Case::DateSyncOff)
        QTRY_VERIFY_WITH_TIMEOUT(child("waitWidget")->isVisible() && rig->sim->commandLog().size() >= 2,
                                 10000);
    else if (which == Case::Warnings)
        QTRY_COMPARE_WITH_TIMEOUT(page12()->step(), RegistrationPage5_4::Step::Done, 15000);
    else if (which == Case::RefusedNumber)
        QTRY_VERIFY_WITH_TIMEOUT(!errorText().isEmpty(), 10000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(child("errorCR")->isVisible(), 10000);
    rig->wizard->move(0, 0);
    // Lets the window be moved and drawn again before it is saved.
    QTest::qWait(500);
    saveShot(rig->wizard.get(), QLatin1String(QTest::currentDataTag()) + QStringLiteral(".png"));
}

QTEST_MAIN(TestRegistrationSendPage)
#include "tst_registrationsendpage.moc"
