// The date and time page in the page stack against the register simulator, under the time zones
// of Moscow and Berlin: the register's count shows as its own wall-clock fields and goes back as
// the same count, through daylight-saving changes too; synchronising fills the fields even when
// the register refuses the write; the clock's hands follow the time edit.

#include "stackregsim.h"

#include "analogclock.h"
#include "errorboxes.h"
#include "formsetdatetime.h"
#include "trussianui.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <ctime>

namespace
{
// Changes the time zone for the whole process, and it stays in force until the next call. init()
// does not reset it, so each test picks its own zone before it builds a page.
void useZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    // The C library caches the zone, so the new TZ value has to be read in explicitly.
    tzset();
}

// The count of a wall-clock reading, worked out by hand from the calendar.
qint64 countOf(int year, int month, int day, int hour, int minute)
{
    // No time zone enters the sum: 2020-03-01 00:00 is 18322 days, so 1583020800. daysTo() gives a
    // 64-bit number, which keeps dates after 2038 from overflowing.
    return QDate(1970, 1, 1).daysTo(QDate(year, month, day)) * 86400 + hour * 3600 + minute * 60;
}

// Each channel may differ by up to 39, which leaves room for blended edges when a drawn hand is
// sampled.
bool near(QRgb pixel, const QColor& color)
{
    return qAbs(qRed(pixel) - color.red()) < 40 && qAbs(qGreen(pixel) - color.green()) < 40 &&
           qAbs(qBlue(pixel) - color.blue()) < 40;
}
} // namespace

// Qt Test runs initTestCase() once, init() before each test and again before each data row, and
// cleanupTestCase() last. A slot ending in _data supplies the rows for the slot of the same name
// without the suffix.
class TestFormSetDateTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void readAndWriteBack_data();
    void readAndWriteBack();
    void synchroniseEvenWhenRefused_data();
    void synchroniseEvenWhenRefused();
    void typedTimeMovesTheHands();
    void clockOutsideCalendar_data();
    void clockOutsideCalendar();
    void calendarInRussianUnderC();

private:
    // Lives as long as the test object, so the directory outlasts every test and is removed
    // afterwards.
    QTemporaryDir tmp;
    QByteArray zoneBefore;
};

void TestFormSetDateTime::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    // As the program's start does.
    TRussianUi::install(*qApp);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    // Has to be taken before the first useZone() call, since cleanupTestCase() puts this value
    // back.
    zoneBefore = qgetenv("TZ");
}

void TestFormSetDateTime::init()
{
    // Nothing a previous test or row stored carries over; each starts with this single setting.
    store().clear();
    store().setValue("Update", 1);
}

void TestFormSetDateTime::cleanupTestCase()
{
    useZone(zoneBefore);
}

// Every reading is run under both zones with identical expected values, because the count, QDate
// and QTime carry no zone. A conversion to local time anywhere on the path would make rows fail.
void TestFormSetDateTime::readAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    for (const QByteArray& zone : {QByteArray("Europe/Moscow"), QByteArray("Europe/Berlin")})
    {
        auto row = [&zone](const char* name, int y, int mo, int d, int h, int mi)
        {
            QTest::newRow((zone + ": " + name).constData())
                << zone << countOf(y, mo, d, h, mi) << QDate(y, mo, d) << QTime(h, mi);
        };
        // Shown as 0:00 on the day, not 3:00 (Moscow) or 1:00 (Berlin).
        row("2020-03-01 00:00", 2020, 3, 1, 0, 0);
        // Inside the spring gap and the autumn overlap of Berlin's clocks, and of Moscow's in 2010.
        row("Berlin spring gap", 2021, 3, 28, 2, 30);
        row("Berlin autumn overlap", 2021, 10, 31, 2, 30);
        row("Moscow spring gap 2010", 2010, 3, 28, 2, 30);
        row("Moscow autumn overlap 2010", 2010, 10, 31, 2, 30);
        // This count, 4102444740, fits an unsigned 32-bit number but not a signed one, so a signed
        // conversion would show up here.
        row("last minute of the century", 2099, 12, 31, 23, 59);
    }
}

// Nothing is edited between opening the page and pressing the button, so the count written must
// equal the count the simulator was given.
void TestFormSetDateTime::readAndWriteBack()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, count);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    useZone(zone);

    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    // The simulated clock is set before joining and opening the page, so the first reading already
    // has the expected value.
    rig.sim->setRegisterTime(count, false);
    QVERIFY(rig.join());
    auto* page = qobject_cast<FormSetDateTime*>(rig.stack->widget(MainStackedWidget::SetDateTimePage));
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("setDateTimePage"));
    QVERIFY(rig.open(QStringLiteral("Дата, время"), MainStackedWidget::SetDateTimePage));
    auto* calendar = page->findChild<QCalendarWidget*>(QStringLiteral("calendarWidget"));
    auto* edit = page->findChild<QTimeEdit*>(QStringLiteral("timeEdit"));
    QCOMPARE(calendar->selectedDate(), date);
    QCOMPARE(edit->time(), time);
    QCOMPARE(page->findChild<AnalogClock*>(QStringLiteral("analogClock"))->time(), time);

    page->findChild<QPushButton*>(QStringLiteral("pushButtonSetDateTime"))->click();
    // The write finishes through the event loop after the click returns, hence the waiting
    // comparison.
    QTRY_COMPARE(rig.writes().size(), 1);
    QByteArray value(8, '\0');
    // The count fills the low four bytes, least significant first, and the upper four stay zero:
    // 1583020800 becomes 00 FB 5A 5E 00 00 00 00.
    qToLittleEndian<quint32>(quint32(count), reinterpret_cast<uchar*>(value.data()));
    QCOMPARE(rig.writes().at(0), StackRegsim::write(11, value));
    // Waiting for the exchange to end lets a late error box be counted by the next check.
    QTRY_VERIFY(rig.idle());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestFormSetDateTime::synchroniseEvenWhenRefused_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Moscow") << QByteArray("Europe/Moscow");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
}

void TestFormSetDateTime::synchroniseEvenWhenRefused()
{
    QFETCH(QByteArray, zone);
    useZone(zone);
    ErrorBoxes errors;
    StackRegsim rig(Wire::WiFiTcp);
    // A reading far from the present, so fields left at the register's value would fail the
    // comparison with the computer's clock.
    rig.sim->setRegisterTime(countOf(2005, 6, 7, 8, 9), false);
    QVERIFY(rig.join());
    auto* page = qobject_cast<FormSetDateTime*>(rig.stack->widget(MainStackedWidget::SetDateTimePage));
    QVERIFY(rig.open(QStringLiteral("Дата, время"), MainStackedWidget::SetDateTimePage));
    regsim::FaultSpec refuse;
    refuse.command = 0x57;
    refuse.result = 20;
    // One refusal only; its result, 20, is the number looked for among the error boxes below.
    refuse.times = 1;
    rig.sim->armFault(refuse);

    // A refused write is not carried out by the register: read what left the page.
    QList<QByteArray> sentValues;
    // The queues arrive by non-const reference, so the value is copied while the signal is being
    // delivered.
    connect(page, &FormSetDateTime::signalSettings, this,
            [&sentValues](quint16, QQueue<quint16>&, QQueue<QByteArray>& values)
            { sentValues << values.head(); });
    // Taken on both sides of the click, so the test also holds when midnight passes in between.
    const QDateTime before = QDateTime::currentDateTime();
    page->findChild<QPushButton*>(QStringLiteral("pushButtonSynchronizationDateTime"))->click();
    QTRY_COMPARE(errors.countOf(20), 1);
    const QDateTime after = QDateTime::currentDateTime();
    auto* calendar = page->findChild<QCalendarWidget*>(QStringLiteral("calendarWidget"));
    auto* edit = page->findChild<QTimeEdit*>(QStringLiteral("timeEdit"));
    // The computer's local wall clock, whatever the register said.
    QVERIFY(calendar->selectedDate() == before.date() || calendar->selectedDate() == after.date());
    const QDateTime shown(calendar->selectedDate(), edit->time());
    // A minute of slack allows for dropped seconds: a click at 10:15:40 may show as 10:15:00.
    QVERIFY(shown >= before.addSecs(-60) && shown <= after.addSecs(60));
    // And that reading is what went to the register, as its own fields.
    QCOMPARE(sentValues.size(), 1);
    // A failed comparison leaves the test, so the four-byte read below never runs on a shorter
    // value.
    QCOMPARE(sentValues.at(0).size(), 8);
    const quint32 sent =
        qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(sentValues.at(0).constData()));
    // Treating the fields as UTC counts them without an offset: 12:00 in Moscow must go out as
    // 12:00, not 09:00.
    QCOMPARE(qint64(sent), QDateTime(calendar->selectedDate(), edit->time(), Qt::UTC).toSecsSinceEpoch());
    // A second route to the same count, from the computer's UTC time plus its zone offset, which
    // does not rely on the page's fields.
    QVERIFY(qAbs(qint64(sent) - (before.toSecsSinceEpoch() + before.offsetFromUtc())) < 120);
}

void TestFormSetDateTime::typedTimeMovesTheHands()
{
    useZone("Europe/Berlin");
    FormSetDateTime page;
    auto* edit = page.findChild<QTimeEdit*>(QStringLiteral("timeEdit"));
    auto* clock = page.findChild<AnalogClock*>(QStringLiteral("analogClock"));
    // Fixes the centre at (100, 100), which the sampling below takes for granted.
    clock->setFixedSize(200, 200);
    edit->setTime(QTime(3, 0));
    const QColor hour(127, 0, 127);
    // At 3:00 the hour hand points right, at 4:00 a twelfth further round.
    auto handAt = [clock, hour](double degrees)
    {
        const QImage image = clock->grab().toImage();
        const double radians = qDegreesToRadians(degrees);
        // Samples 20 pixels from the centre, clockwise from twelve: 90 degrees gives (120, 100)
        // and 120 degrees gives (117, 110).
        const int x = 100 + int(qRound(20 * qSin(radians)));
        const int y = 100 - int(qRound(20 * qCos(radians)));
        return near(image.pixel(x, y), hour);
    };
    QVERIFY(handAt(90));
    // The empty neighbour shows that the colour marks the hand and is not simply everywhere.
    QVERIFY(!handAt(120));
    // A keystroke in the hour section, as the user types.
    edit->setFocus();
    // The Up key steps the current section, so the hour must be selected for 3:00 to become 4:00.
    edit->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->time(), QTime(4, 0));
    QCOMPARE(clock->time(), QTime(4, 0));
    QVERIFY(handAt(120));
    QVERIFY(!handAt(90));
}

// QTEST_MAIN creates the application object that initTestCase() passes on as qApp. The moc include
// must come after the class declaration, while member bodies may still follow it.
QTEST_MAIN(TestFormSetDateTime)
#include "tst_formsetdatetime.moc"

void TestFormSetDateTime::clockOutsideCalendar_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<bool>("outside");
    QTest::newRow("1970") << qint64(0) << "01.01.1970 00:00:00" << true;
    // countOf() stops at minutes, so the 30 seconds are added by hand, giving 946684770. They also
    // prove that the note shows seconds.
    QTest::newRow("1999-12-31 23:59:30")
        << countOf(1999, 12, 31, 23, 59) + 30 << "31.12.1999 23:59:30" << true;
    QTest::newRow("2020-03-01 00:00") << countOf(2020, 3, 1, 0, 0) << "01.03.2020 00:00:00" << false;
}

// The reading must appear in every row, while the out-of-range phrase is compared with the flag,
// so both a missing and a needless warning fail.
void TestFormSetDateTime::clockOutsideCalendar()
{
    QFETCH(qint64, count);
    QFETCH(QString, reading);
    QFETCH(bool, outside);
    // With an offset from UTC, a converted count of 0 would read 03:00:00 instead of 00:00:00.
    useZone("Europe/Moscow");

    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    rig.sim->setRegisterTime(count, false);
    QVERIFY(rig.join());
    auto* page = qobject_cast<FormSetDateTime*>(rig.stack->widget(MainStackedWidget::SetDateTimePage));
    QVERIFY(rig.open(QStringLiteral("Дата, время"), MainStackedWidget::SetDateTimePage));
    auto* note = page->findChild<QLabel*>(QStringLiteral("labelClockReading"));
    QVERIFY(note);
    // The register's own value as text, whatever the calendar can select.
    QVERIFY2(note->text().contains(reading), qPrintable(note->text()));
    QCOMPARE(note->text().contains(QStringLiteral("вне диапазона календаря")), outside);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

// With a Russian system locale the month name could come out right by itself, so the C locale is
// checked first as a precondition.
void TestFormSetDateTime::calendarInRussianUnderC()
{
    // The tests run under the C locale.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    useZone("Europe/Moscow");
    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    rig.sim->setRegisterTime(countOf(2020, 3, 1, 12, 0), false);
    QVERIFY(rig.join());
    auto* page = rig.stack->widget(MainStackedWidget::SetDateTimePage);
    QVERIFY(rig.open(QStringLiteral("Дата, время"), MainStackedWidget::SetDateTimePage));
    rig.stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.stack.get()));
    auto* calendar = page->findChild<QCalendarWidget*>(QStringLiteral("calendarWidget"));
    QCOMPARE(calendar->locale().language(), QLocale::Russian);
    // This is the object name Qt gives the month button inside its own calendar widget, so the
    // lookup depends on Qt's internals and is checked for null.
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    // Lower-casing makes the check independent of how the month name is capitalised.
    QCOMPARE(month->text().toLower(), QStringLiteral("март"));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}
