// Reading and printing the ФН archive against the register simulator, over a pseudo-terminal
// and over the stand-in libusb: the way from the operation page to the read page, what the
// register is asked for and in which order, what the page shows, and how it stops.
#include "errorboxes.h"
#include "errorcrwidget.h"
#include "nakopavariants.h"
#include "operationrig.h"
#include "readpage8_2.h"
#include "regsimcodec.h"
#include "regsimtags.h"
#include "screenshots.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{

// The fields are taken as UTC, so the result does not depend on the time zone of the machine
// running the test. at(2020, 3, 9, 0, 13) is at(2020, 3, 9, 0, 0) plus 780. A minute above 59
// gives no valid QTime, so longer offsets are added as seconds by the callers.
quint32 at(int year, int month, int day, int hour, int minute)
{
    return quint32(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

// Reads four bytes, lowest first: 0D 00 00 00 gives 13. There is no length check here, so the
// caller must make sure that offset + 3 lies inside the data, as asked() does with its size tests.
quint32 readU32(const QByteArray& data, int offset)
{
    quint32 value = 0;
    // The cast to quint8 comes first because char may be signed: without it a byte of 0x80 or more
    // would spread ones over the higher bytes of the result.
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(data.at(offset + i))) << (8 * i);
    return value;
}

// The fiscal sign is derived from the number, so a test can tell which document a printed sign
// belongs to: document 7 gets 1007 and shows as ФП 0000001007.
regsim::ArchiveDocument archived(quint16 kind, quint32 number, quint32 time, const QByteArray& tags)
{
    regsim::ArchiveDocument d;
    d.ffdType = kind;
    d.number = number;
    d.time = time;
    d.fiscalSign = 1000 + number;
    d.shift = 4;
    d.tags = tags;
    return d;
}

// The amount is in kopecks and goes in with the variable-length encoding, so 700 is shown by the
// page as 7.00.
QByteArray sale(quint8 sign, quint64 kopecks)
{
    return regsim::makeTagItemU8(1054, sign) + regsim::makeTagItem(1020, regsim::encodeVln(kopecks));
}

// A registered register whose archive holds a document of every kind, 1 to 12.
regsim::RegisterState archiveState()
{
    // The served state must already hold its first document, because the next lines change it in
    // place and the documents added here go on from number 2.
    regsim::RegisterState state = OperationRig::servedState();
    state.registrationTime = at(2020, 2, 1, 9, 0);
    state.archive.first().time = state.registrationTime;
    QList<regsim::ArchiveDocument>& a = state.archive;
    a << archived(2, 2, at(2020, 2, 28, 9, 0), QByteArray());
    a << archived(3, 3, at(2020, 2, 28, 10, 0), sale(1, 123450));
    a << archived(3, 4, at(2020, 2, 29, 11, 0), sale(2, 500));
    // This time is exactly the start of the date interval used by readsByDate and
    // reversedIntervalIsOrdered. Moving it even a minute back would drop the document from their
    // lists.
    a << archived(3, 5, at(2020, 3, 1, 0, 0), sale(1, 1000));
    // Documents 6 and 7 leave a gap from 02.03 12:00 to 03.03 12:00. The empty interval of
    // errorOffersAWayOn, 13:00 to 14:00 on 02.03, has to stay inside it.
    a << archived(4, 6, at(2020, 3, 2, 12, 0), sale(3, 2500));
    a << archived(31, 7, at(2020, 3, 3, 12, 0), sale(1, 700));
    regsim::ArchiveDocument closing = archived(5, 8, at(2020, 3, 4, 20, 0), QByteArray());
    closing.confirmed = true;
    closing.confirmationTime = at(2020, 3, 4, 20, 5);
    closing.confirmationSign = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    a << closing;
    // The time sits on the upper bound of the date interval in the tests, 05.03 23:59, so an
    // interval taken without its end would lose this document. The date in tag 1098 is a different
    // day, 04.03, which lets a test see that the page prints the tag and not the document's own
    // time.
    a << archived(21, 9, at(2020, 3, 5, 23, 59),
                  regsim::makeTagItemU32(1097, 2) + regsim::makeTagItemU32(1098, at(2020, 3, 4, 20, 0)));
    a << archived(11, 10, at(2020, 3, 6, 10, 0),
                  regsim::makeTagItem(1018, regsim::toIbm866(state.inn)) +
                      regsim::makeTagItem(1037, regsim::toIbm866(state.rn)) +
                      regsim::makeTagItemU8(1062, 0x21) + regsim::makeTagItemU8(900, 0x01) +
                      regsim::makeTagItemU8(1101, 2));
    a << archived(3, 11, at(2020, 3, 7, 10, 0), sale(4, 300));
    a << archived(6, 12, at(2020, 3, 8, 10, 0),
                  regsim::makeTagItem(1018, regsim::toIbm866(state.inn)) +
                      regsim::makeTagItem(1037, regsim::toIbm866(state.rn)));
    // The counter has to equal the number of the last document appended above, so adding a
    // document means changing both.
    state.documentCounter = 12;
    return state;
}

// The archive above and receipts of 1.00 each from 13 to `last`, a minute apart from 09.03.20
// 00:00 on: document n at 00:n.
constexpr quint32 FirstReceipt = 13;
// `last` should not be below 13: a smaller value adds no receipt, yet still lowers the counter
// below the twelve documents already there. With 40 it adds 28 receipts, 13 to 40, and document 40
// falls at 00:40.
regsim::RegisterState longArchiveState(quint32 last)
{
    regsim::RegisterState state = archiveState();
    for (quint32 n = FirstReceipt; n <= last; ++n)
        state.archive << archived(3, n, at(2020, 3, 9, 0, 0) + n * 60, sale(1, 100));
    state.documentCounter = last;
    return state;
}

// Gives the same moments as the receipts of longArchiveState, but for the date fields of the
// wizard. Minutes above 59 carry over into hours: 400 gives 06:40, the time of document 400.
QDateTime minuteOfMarch9(int minute)
{
    return QDateTime(QDate(2020, 3, 9), QTime(0, 0), Qt::UTC).addSecs(minute * 60);
}
} // namespace

// Each test follows one pattern: toReadPage() brings the wizard to the range page, faults are
// armed there, enterRange() or enterDates() empties the simulator's log and starts the run,
// readEnded() waits for it, and asked() tells what the register was asked. Faults have to be armed
// before the range is entered, because that step already sends the first request.
class TestArchiveRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // QtTest takes the rows from the slot with the _data suffix and runs the slot of the same name
    // once for each row, with init() and cleanup() around every row. Rows therefore share neither
    // a wizard nor a simulator.
    void readsByNumber_data();
    void readsByNumber();
    void readsByDate_data();
    void readsByDate();
    void firstRequestFollowsDateSync_data();
    void firstRequestFollowsDateSync();
    void reversedIntervalIsOrdered();
    void errorOffersAWayOn_data();
    void errorOffersAWayOn();
    void silentRegister();
    void printsTheListed_data();
    void printsTheListed();
    void pauseWhilePrinting();
    void stopsALongRun_data();
    void stopsALongRun();
    void stoppedSearchEndsAnyWay_data();
    void stoppedSearchEndsAnyWay();
    void stopDuringClockWrite_data();
    void stopDuringClockWrite();

private:
    // From the operation page through page 17 and the range page to the read page.
    bool toReadPage(RigLine line, const regsim::RegisterState& state, bool byDate);
    void enterRange(quint32 start, quint32 stop);
    void enterDates(const QDateTime& start, const QDateTime& stop);
    bool readEnded();
    // What page 20 asked since it was entered: "57:11", "88:start-stop", "87:n", "82:n".
    QStringList asked() const;
    // Gives what the view holds at this moment. After a stop the text may still be on its way
    // there, so stopsALongRun waits for textShown() first.
    QString shownText() const { return page()->findChild<QPlainTextEdit*>("labelDocuments")->toPlainText(); }
    QString errorText() const;
    ReadPage8_2* page() const
    {
        return qobject_cast<ReadPage8_2*>(rig->wizard->builtPage(nakopaWizard::ReadPage));
    }

    // Declared before the rig, so it is destroyed after it: the directory is still there while a
    // rig goes down.
    QTemporaryDir tmp;
    // One rig for each row, made in init() and destroyed in cleanup(). Widget pointers taken from
    // it must not be kept beyond the row.
    std::unique_ptr<OperationRig> rig;
};

void TestArchiveRegsim::initTestCase()
{
    QVERIFY(tmp.isValid());
    OperationRig::setUpTestCase(tmp.path(), 3000);
    // The interval is a static of the page class and so holds for every rig until
    // cleanupTestCase() sets it to 0. silentRegister allows ten seconds for the no-answer message,
    // and this value has to fit into that.
    ReadPage8_2::setNoAnswerInterval(3000);
}

void TestArchiveRegsim::cleanupTestCase()
{
    OperationRig::tearDownTestCase();
    ReadPage8_2::setNoAnswerInterval(0);
}

void TestArchiveRegsim::init()
{
    // Some tests write dateSync themselves. Emptying the store before each row keeps their value
    // from deciding what the next row's run asks first.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).clear();
    // The value is written out because an absent key counts as on: the run would then begin with a
    // clock write, and the request lists expected by most tests would not match.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).setValue("dateSync", false);
    rig.reset(new OperationRig);
}

void TestArchiveRegsim::cleanup()
{
    rig.reset();
}

// On success the range page is current, not yet the read page. The caller uses this gap to arm
// faults, and enterRange() or enterDates() takes the last step. False means that some step on the
// way did not lead where it should, and the page reached is then not defined for the caller.
bool TestArchiveRegsim::toReadPage(RigLine line, const regsim::RegisterState& state, bool byDate)
{
    if (!rig->readOutAt(line, state) ||
        !rig->choose("radioButtonReadDataFromArchiveFN", nakopaWizard::ReadModePage))
        return false;
    saveShot(rig->wizard.get(), QStringLiteral("page17.png"));
    // The choice has to be made before next(), since it decides whether the wizard goes on to the
    // dates or to the numbers.
    rig->wizard->builtPage(nakopaWizard::ReadModePage)
        ->findChild<QRadioButton*>(byDate ? "radioButtonByDate" : "radioButtonByNumber")
        ->setChecked(true);
    rig->wizard->next();
    return rig->wizard->currentId() == (byDate ? nakopaWizard::ReadDatesPage : nakopaWizard::ReadNumbersPage);
}

// The bounds may come in either order; putting them in order is left to the page under test.
void TestArchiveRegsim::enterRange(quint32 start, quint32 stop)
{
    rig->wizard->setField("spinBoxStart", start);
    rig->wizard->setField("spinBoxStop", stop);
    saveShot(rig->wizard.get(), QStringLiteral("page18.png"));
    // The log is emptied right before next(), which starts the run. Earlier and it would keep
    // requests from the way here; later and it could lose the first request of the run.
    rig->sim->clearCommandLog();
    rig->wizard->next();
}

void TestArchiveRegsim::enterDates(const QDateTime& start, const QDateTime& stop)
{
    rig->wizard->setField("dateTimeEditStart", start);
    rig->wizard->setField("dateTimeEditStop", stop);
    // A failed QVERIFY leaves only this helper. The test is marked as failed and next() is not
    // called, but the caller goes on with its own checks.
    QVERIFY(rig->wizard->button(QWizard::NextButton)->isEnabled());
    saveShot(rig->wizard.get(), QStringLiteral("page19.png"));
    rig->sim->clearCommandLog();
    rig->wizard->next();
}

// Serves reading and printing alike, since both use the same page state. Idle is also the state
// before a run, so this must be called only after the step that starts one; otherwise it returns
// true at once.
bool TestArchiveRegsim::readEnded()
{
    QElapsedTimer clock;
    clock.start();
    // qWait() runs the event loop, without which the page could not take any answer and the state
    // would never change. After 20 seconds the wait is given up.
    while (page()->state() != ReadPage8_2::StateIdle && clock.elapsed() < 20000)
        QTest::qWait(20);
    // The state is read once more instead of judging by the clock, so a run that ends during the
    // last wait still counts as ended.
    return page()->state() == ReadPage8_2::StateIdle;
}

// Turns the simulator's log into short strings that can be compared whole, so a request too many,
// one left out or a wrong order all show. Commands other than 0x57 and 0x53, and entries too short
// for their fields, are left out.
QStringList TestArchiveRegsim::asked() const
{
    QStringList out;
    for (const auto& entry : rig->sim->commandLog())
    {
        // The parameter number is two bytes, lowest first, so 0B 00 gives "57:11". The entry then
        // leaves the loop at the next test, so the overlap mark is never added for this command.
        if (entry.command == 0x57 && entry.data.size() >= 2)
            out << QStringLiteral("57:%1").arg(quint8(entry.data[0]) | (quint8(entry.data[1]) << 8));
        if (entry.command != 0x53 || entry.data.size() < 12)
            continue;
        // In the data of 0x53 the type takes the first two bytes and the first argument starts at
        // offset 8. For 88 a second argument follows at offset 16, which is why that form needs at
        // least 20 bytes; a shorter one is written with its first argument only.
        const int type = quint8(entry.data[0]) | (quint8(entry.data[1]) << 8);
        if (type == 88 && entry.data.size() >= 20)
            out << QStringLiteral("88:%1-%2").arg(readU32(entry.data, 8)).arg(readU32(entry.data, 16));
        else
            out << QStringLiteral("%1:%2").arg(type).arg(readU32(entry.data, 8));
        // The mark is an entry of its own, so every exact comparison of the list also checks that
        // no request was flagged as overlapping another.
        if (entry.overlapped)
            out << QStringLiteral("overlapped");
    }
    return out;
}

QString TestArchiveRegsim::errorText() const
{
    QWidget* error = page()->findChild<QWidget*>("error");
    // The label may keep the text of an earlier failure, so it counts only while its widget is
    // visible. isVisible() is also false when a parent is hidden, so the result is empty whenever
    // the page itself is not shown.
    return error->isVisible() ? error->findChild<QLabel*>("labelError")->text() : QString();
}

// ---- reading

void TestArchiveRegsim::readsByNumber_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("stop");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QString>("range");

    for (RigLine line : {RigLine::Pty, RigLine::Usb})
    {
        const QByteArray on = line == RigLine::Pty ? "pty: " : "usb: ";
        // The start is above the stop on purpose: the reads and the range label are both expected
        // in rising order.
        QTest::newRow(on + "10 to 7")
            << line << 10u << 7u << QStringList{"87:7", "87:8", "87:9", "87:10"} << "По номерам 7 - 10";
        QTest::newRow(on + "equal bounds") << line << 5u << 5u << QStringList{"87:5"} << "По номерам 5 - 5";
    }
}

// Follows a whole read by number: the buttons while it runs, the requests sent, and then the
// buttons, counters and text once it has ended.
void TestArchiveRegsim::readsByNumber()
{
    QFETCH(RigLine, line);
    QFETCH(quint32, start);
    QFETCH(quint32, stop);
    QFETCH(QStringList, reads);
    QFETCH(QString, range);

    ErrorBoxes boxes;
    QVERIFY(toReadPage(line, archiveState(), false));
    enterRange(start, stop);
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::ReadPage));
    // Nothing of the run can be printed or filtered before it ends.
    QVERIFY(!page()->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
    // This is checked right after the page is entered and before any event loop runs, so no answer
    // can have ended the run yet.
    QVERIFY(!page()->findChild<QToolButton*>("toolButtonFilter")->isEnabled());
    QVERIFY(readEnded());
    QCOMPARE(asked(), reads);
    QCOMPARE(page()->findChild<QLabel*>("labelDiapazon")->text(), range);
    QCOMPARE(errorText(), QString());
    QCOMPARE(boxes.count(), 0);
    // The state turns idle first and the button may follow a little later, so this waits for it
    // instead of looking once.
    QTRY_VERIFY(rig->wizard->button(QWizard::BackButton)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(page()->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
    QCOMPARE(page()->documents().size(), reads.size());
    auto* table = page()->findChild<QTableWidget*>("tableWidget");
    // Only the row from 10 to 7 reads documents of different kinds; the other row reads a single
    // receipt and has nothing of this to show.
    if (start == 10)
    {
        // 7 a correction, 8 a shift closing with its confirmation, 9 a settlement report, 10 a
        // re-registration.
        QCOMPARE(table->item(6, 1)->text(), QStringLiteral("1"));
        // Column 1 holds the count of a kind and column 2 its sum. Document 7 was made with 700
        // kopecks, hence 7.00.
        QCOMPARE(table->item(6, 2)->text(), QStringLiteral("7.00"));
        QCOMPARE(table->item(19, 1)->text(), QStringLiteral("1"));
        QCOMPARE(table->item(20, 1)->text(), QStringLiteral("1"));
        QCOMPARE(table->item(17, 1)->text(), QStringLiteral("1"));
        // The text is taken once, after the run, and each check below looks for something that
        // only one of the four documents can have brought in.
        const QString text = shownText();
        QVERIFY(text.contains(QStringLiteral("ЧЕК КОРРЕКЦИИ")));
        QVERIFY(text.contains(QStringLiteral("ПОДТВЕРЖДЕНИЕ")));
        QVERIFY(text.contains(QStringLiteral("00112233445566778899AABBCCDDEEFF")));
        QVERIFY(text.contains(QStringLiteral("ФД НЕПЕРЕДАНЫ С") + QString(17, QLatin1Char(' ')) +
                              QStringLiteral("04.03.20")));
        QVERIFY(text.contains(QStringLiteral("ЗАМЕНА ОФД")));
        // Comes from tag 1062 of document 10, whose value 0x21 has two bits set, and so two names
        // are expected on the line.
        QVERIFY(text.contains(QStringLiteral("\nСНО ОСН, ПАТЕНТ")));
        QVERIFY(text.contains(QStringLiteral("03.03.20 12:00\nФД 7 ФП 0000001007")));
        QCOMPARE(page()->printList(), (QList<quint32>{7, 8, 9, 10}));
        saveShot(rig->wizard.get(), QStringLiteral("page20-documents.png"));
    }
}

void TestArchiveRegsim::readsByDate_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<int>("listed");

    // Built with the same at() as the archive, so the expected bounds are exactly the times of
    // documents 5 and 9. Both ends must be counted in for all five to be found.
    const QString search = QStringLiteral("88:%1-%2").arg(at(2020, 3, 1, 0, 0)).arg(at(2020, 3, 5, 23, 59));
    for (RigLine line : {RigLine::Pty, RigLine::Usb})
    {
        const QByteArray on = line == RigLine::Pty ? "pty: " : "usb: ";
        QTest::newRow(on + "the interval's five")
            << line << QByteArray() << QStringList{search, "87:5", "87:6", "87:7", "87:8", "87:9"} << 5;
    }
    // The register's answer to the search given here (the log keeps only what it carried out):
    // one document, which lies outside the interval, so nothing is listed.
    QTest::newRow("pty: one outside")
        << RigLine::Pty
        << regsim::makeTagDocument(911, regsim::makeTagItemU32(912, 11) + regsim::makeTagItemU32(913, 11))
        << QStringList{"87:11"} << 0;
    // An answer that names no interval ends the read at once.
    QTest::newRow("pty: no numbers") << RigLine::Pty << regsim::makeTagDocument(911, QByteArray())
                                     << QStringList() << 0;
}

// The run asks the ФН for the document numbers of an interval, then reads those documents one by
// one. An empty `answer` lets the simulator search its own archive.
void TestArchiveRegsim::readsByDate()
{
    QFETCH(RigLine, line);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, reads);
    QFETCH(int, listed);

    ErrorBoxes boxes;
    QVERIFY(toReadPage(line, archiveState(), true));
    if (!answer.isEmpty())
    {
        regsim::FaultSpec fault;
        fault.command = 0x53;
        fault.documentType = 88;
        // Result 0 makes the given data look like a successful answer, so the page has to judge it
        // by its content alone.
        fault.result = 0;
        fault.resultData = answer;
        rig->sim->armFault(fault);
    }
    enterDates(QDateTime(QDate(2020, 3, 1), QTime(0, 0), Qt::UTC),
               QDateTime(QDate(2020, 3, 5), QTime(23, 59), Qt::UTC));
    QVERIFY(readEnded());
    QCOMPARE(asked(), reads);
    QCOMPARE(page()->findChild<QLabel*>("labelDiapazon")->text(),
             QStringLiteral("По датам 01.03.20 00:00 - 05.03.20 23:59"));
    // The documents read and the documents listed may differ: in the row with one outside,
    // document 11 is read, but its time, 07.03 10:00, is past the interval's end.
    QCOMPARE(page()->printList().size(), listed);
    QCOMPARE(errorText(), QString());
    QCOMPARE(boxes.count(), 0);
    auto* table = page()->findChild<QTableWidget*>("tableWidget");
    if (listed == 0)
    {
        QCOMPARE(shownText(), QString());
        QVERIFY(!page()->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
        // A document dropped for its date must not be counted either, so every row of the table
        // has to stay at zero.
        for (int r = 0; r < ReadPage8_2::RowCount; ++r)
            QCOMPARE(table->item(r, 1)->text(), QStringLiteral("0"));
    }
    else
    {
        // Document 5 lies on the interval's start and stays.
        QVERIFY(shownText().contains(QStringLiteral("01.03.20 00:00\nФД 5 ")));
    }
}

void TestArchiveRegsim::firstRequestFollowsDateSync_data()
{
    QTest::addColumn<QVariant>("dateSync");
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<QString>("first");

    // The last column is only a prefix of the first request. For dates "88" is enough, because the
    // bounds that follow it are covered by other tests.
    QTest::newRow("off, by number") << QVariant(false) << false << "87:3";
    QTest::newRow("off, by date") << QVariant(false) << true << "88";
    QTest::newRow("on, by number") << QVariant(true) << false << "57:11";
    // An invalid QVariant stands for a key that is removed from the store, and it must act as if
    // the setting were on.
    QTest::newRow("missing, by date") << QVariant() << true << "57:11";
}

void TestArchiveRegsim::firstRequestFollowsDateSync()
{
    QFETCH(QVariant, dateSync);
    QFETCH(bool, byDate);
    QFETCH(QString, first);

    // init() has already stored false, so each row replaces or removes that value before the
    // wizard reaches the read page.
    QSettings store(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
    if (dateSync.isValid())
        store.setValue("dateSync", dateSync);
    else
        store.remove("dateSync");
    QVERIFY(toReadPage(RigLine::Pty, archiveState(), byDate));
    if (byDate)
        enterDates(QDateTime(QDate(2020, 3, 1), QTime(0, 0), Qt::UTC),
                   QDateTime(QDate(2020, 3, 2), QTime(0, 0), Qt::UTC));
    else
        enterRange(3, 4);
    QVERIFY(readEnded());
    const QStringList log = asked();
    QVERIFY(!log.isEmpty());
    QVERIFY2(log.first().startsWith(first), qPrintable(log.join(',')));
    // The clock is set to the PC's wall time, fields as the register counts them.
    if (first == QLatin1String("57:11"))
    {
        // The local date and time are relabelled as UTC, not converted. At 15:30 in a zone three
        // hours ahead the register must hold 15:30, where a true conversion would give 12:30. The
        // 30 seconds allow for the time the run itself has taken.
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 expected = QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
        QVERIFY(qAbs(rig->sim->registerTime() - expected) < 30);
        // The clock write comes before the run and does not replace it: the next request must be
        // the one that would have been first with the setting off.
        QVERIFY(log.at(1).startsWith(byDate ? QStringLiteral("88") : QStringLiteral("87:3")));
    }
}

void TestArchiveRegsim::reversedIntervalIsOrdered()
{
    ErrorBoxes boxes;
    QVERIFY(toReadPage(RigLine::Pty, archiveState(), true));
    // Typed stop first: the ФН is asked start first and answers.
    enterDates(QDateTime(QDate(2020, 3, 5), QTime(23, 59), Qt::UTC),
               QDateTime(QDate(2020, 3, 1), QTime(0, 0), Qt::UTC));
    QVERIFY(readEnded());
    const QString search = QStringLiteral("88:%1-%2").arg(at(2020, 3, 1, 0, 0)).arg(at(2020, 3, 5, 23, 59));
    // The same list as for the interval entered in the right order, so the swap must happen before
    // the search is sent and not only in the label.
    QCOMPARE(asked(), (QStringList{search, "87:5", "87:6", "87:7", "87:8", "87:9"}));
    QCOMPARE(page()->findChild<QLabel*>("labelDiapazon")->text(),
             QStringLiteral("По датам 01.03.20 00:00 - 05.03.20 23:59"));
    QCOMPARE(errorText(), QString());
    QCOMPARE(page()->printList().size(), 5);
    QCOMPARE(boxes.count(), 0);
}

void TestArchiveRegsim::errorOffersAWayOn_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<quint16>("error");

    // The register refuses a read of the range.
    QTest::newRow("refused read") << false << quint16(2);
    // A date interval between two documents: the ФН has nothing there (0x0108).
    QTest::newRow("empty date interval") << true << quint16(0x0108);
}

// Two ways to fail, one path after it: the page must show the error, stop asking, open its
// buttons, and then complete a good run without a trace of the failure.
void TestArchiveRegsim::errorOffersAWayOn()
{
    QFETCH(bool, byDate);
    QFETCH(quint16, error);

    ErrorBoxes boxes;
    QVERIFY(toReadPage(RigLine::Pty, archiveState(), byDate));
    if (byDate)
    {
        // No fault is needed here. The hour lies between document 6 and document 7, so the
        // simulator's own search comes back with nothing.
        enterDates(QDateTime(QDate(2020, 3, 2), QTime(13, 0), Qt::UTC),
                   QDateTime(QDate(2020, 3, 2), QTime(14, 0), Qt::UTC));
    }
    else
    {
        regsim::FaultSpec fault;
        fault.command = 0x53;
        fault.documentType = 87;
        fault.result = error;
        rig->sim->armFault(fault);
        enterRange(3, 9);
    }
    QTRY_COMPARE(errorText(), rig->wizard->errorTable()->errorText(error));
    // Nothing follows the refusal, and the page no longer counts as running.
    QTest::qWait(300);
    // The log keeps what the register carried out. The search was carried out and found nothing,
    // so it counts as one; the refused read does not appear at all.
    QCOMPARE(asked().size(), byDate ? 1 : 0);
    QCOMPARE(page()->state(), int(ReadPage8_2::StateIdle));
    QVERIFY(!page()->findChild<QWidget*>("tableWidget")->isVisible());
    QCOMPARE(boxes.count(), 0);
    // Every way on is open: back to the choice, the start, the end, and a new run.
    QTRY_VERIFY(rig->wizard->button(QWizard::BackButton)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::BackButton)->isVisible());
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::CustomButton2)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::FinishButton)->isEnabled());
    saveShot(rig->wizard.get(), QStringLiteral("page20-failed.png"));

    // «Обновить» runs the read again; the register answers this time.
    rig->sim->clearFaults();
    rig->sim->clearCommandLog();
    if (byDate)
    {
        // Repeating the same empty interval would only fail again, so this row goes back for new
        // dates, while the other row repeats the read with the button.
        rig->wizard->back();
        QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::ReadDatesPage));
        enterDates(QDateTime(QDate(2020, 3, 1), QTime(0, 0), Qt::UTC),
                   QDateTime(QDate(2020, 3, 2), QTime(14, 0), Qt::UTC));
    }
    else
    {
        rig->wizard->button(QWizard::CustomButton1)->click();
    }
    QVERIFY(readEnded());
    QCOMPARE(errorText(), QString());
    // From 01.03 00:00 to 02.03 14:00 lie documents 5 and 6, which makes two. The range 3 to 9
    // makes seven.
    QCOMPARE(page()->documents().size(), byDate ? 2 : 7);
    QVERIFY(page()->findChild<QWidget*>("tableWidget")->isVisible());
}

void TestArchiveRegsim::silentRegister()
{
    QVERIFY(toReadPage(RigLine::Pty, archiveState(), false));
    regsim::FaultSpec fault;
    fault.command = 0x53;
    fault.documentType = 87;
    fault.silent = true;
    // Zero keeps the fault armed for every request until clearFaults(), so a repeated request
    // would meet the same silence.
    fault.times = 0;
    rig->sim->armFault(fault);
    enterRange(3, 9);
    QTRY_COMPARE_WITH_TIMEOUT(errorText(), QStringLiteral("ККТ не отвечает."), 10000);
    // The register speaks again: the page asks nothing more.
    rig->sim->clearFaults();
    // Gives the page half a second in which it could still send something. Without the wait an
    // empty log would prove nothing.
    QTest::qWait(500);
    QCOMPARE(asked(), QStringList());
    QCOMPARE(errorText(), QStringLiteral("ККТ не отвечает."));
}

// ---- printing

void TestArchiveRegsim::printsTheListed_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::newRow("pty") << RigLine::Pty;
    QTest::newRow("usb") << RigLine::Usb;
}

void TestArchiveRegsim::printsTheListed()
{
    QFETCH(RigLine, line);
    ErrorBoxes boxes;
    QVERIFY(toReadPage(line, archiveState(), false));
    // Document 2 is the shift opening and 3 to 5 are receipts, so one tick in the filter is enough
    // to make the printed list differ from the list that was read.
    enterRange(2, 5);
    QVERIFY(readEnded());
    // The shift opening is filtered out: three receipts are left.
    auto* table = page()->findChild<QTableWidget*>("tableWidget");
    // Changing the tick is only half of the step: the list is compared after the filter button has
    // been pressed.
    table->item(18, 0)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(page()->findChild<QToolButton*>("toolButtonFilter"), Qt::LeftButton);
    QCOMPARE(page()->printList(), (QList<quint32>{3, 4, 5}));
    // Drops the reads, so the comparison after the run sees the print requests alone.
    rig->sim->clearCommandLog();
    QTest::mouseClick(page()->findChild<QToolButton*>("toolButtonPrint"), Qt::LeftButton);
    QCOMPARE(page()->state(), int(ReadPage8_2::StateRunning));
    QVERIFY(!page()->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
    QVERIFY(readEnded());
    // One after another, each once the one before has been answered.
    QCOMPARE(asked(), (QStringList{"82:3", "82:4", "82:5"}));
    QTRY_VERIFY(rig->wizard->button(QWizard::BackButton)->isEnabled());
    QVERIFY(page()->findChild<QToolButton*>("toolButtonFilter")->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());

    // "Обновить" reads again from the start; nothing of the last list can be printed meanwhile.
    rig->sim->clearCommandLog();
    // The repeat starts from the range, not from the filtered list: document 2 is expected among
    // the reads again.
    rig->wizard->button(QWizard::CustomButton1)->click();
    QCOMPARE(page()->state(), int(ReadPage8_2::StateRunning));
    QVERIFY(page()->printList().isEmpty());
    QVERIFY(!page()->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
    QVERIFY(readEnded());
    QCOMPARE(asked(), (QStringList{"87:2", "87:3", "87:4", "87:5"}));
    // Back to the range: the read page's own buttons go with it.
    rig->wizard->back();
    QCOMPARE(rig->wizard->currentId(), int(nakopaWizard::ReadNumbersPage));
    // Both custom buttons are options of the whole wizard, so they would stay visible on other
    // pages if the read page did not take them away when it is left.
    QVERIFY(!rig->wizard->testOption(QWizard::HaveCustomButton1));
    QVERIFY(!rig->wizard->testOption(QWizard::HaveCustomButton2));
    QCOMPARE(boxes.count(), 0);
}

// The register pauses on the first document with a paper status. The page has to put the panel in
// place of the text, and bring the text back and go on after the retry.
void TestArchiveRegsim::pauseWhilePrinting()
{
    ErrorBoxes boxes;
    QVERIFY(toReadPage(RigLine::Pty, archiveState(), false));
    enterRange(3, 5);
    QVERIFY(readEnded());
    regsim::FaultSpec fault;
    fault.command = 0x53;
    fault.documentType = 82;
    fault.pause = true;
    // This status value is what the panel has to turn into the line about the end of paper, which
    // is checked below.
    fault.pauseStatus = 0x21;
    rig->sim->armFault(fault);
    rig->sim->clearCommandLog();
    QTest::mouseClick(page()->findChild<QToolButton*>("toolButtonPrint"), Qt::LeftButton);
    auto* panel = page()->findChild<ErrorCRWidget*>("errorCR");
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(panel->statusLines().contains(QStringLiteral("Конец бумаги - да")));
    QVERIFY(!page()->findChild<QWidget*>("labelDocuments")->isVisible());
    saveShot(rig->wizard.get(), QStringLiteral("page20-paused.png"));
    QTest::mouseClick(panel->findChild<QPushButton*>("pushButtonRetry"), Qt::LeftButton);
    QVERIFY(page()->findChild<QWidget*>("labelDocuments")->isVisible());
    QVERIFY(readEnded());
    // Document 82:3 stands in the list once, so the retry does not count as a second print of the
    // same document.
    QCOMPARE(asked(), (QStringList{"82:3", "82:4", "82:5"}));
    QCOMPARE(errorText(), QString());
    QCOMPARE(boxes.count(), 0);
}

// ---- stopping

void TestArchiveRegsim::stopsALongRun_data()
{
    QTest::addColumn<RigLine>("line");
    QTest::addColumn<QString>("run");
    // The next read starts before the answer to the stopped request has come.
    QTest::addColumn<bool>("againAtOnce");

    QTest::newRow("pty: read by number") << RigLine::Pty << "number" << false;
    QTest::newRow("usb: read by number, again at once") << RigLine::Usb << "number" << true;
    QTest::newRow("pty: read by date, again at once") << RigLine::Pty << "date" << true;
    QTest::newRow("pty: print") << RigLine::Pty << "print" << false;
}

// Stops a run halfway in four variants and checks three moments: right after the click, after the
// late answer has had time to come, and after a new run. Reading is judged by the documents
// received, printing by the requests in the log.
void TestArchiveRegsim::stopsALongRun()
{
    QFETCH(RigLine, line);
    QFETCH(QString, run);
    QFETCH(bool, againAtOnce);

    // Each request of the run answered 30 ms late: the whole run would take seconds.
    constexpr quint32 Last = 400;
    // Forty documents, 13 to 52, at 30 ms each last at least 1.2 seconds, which leaves time to
    // stop after the fourth request.
    constexpr quint32 Printed = 40;
    const bool byDate = run == QLatin1String("date");
    const bool printing = run == QLatin1String("print");
    ErrorBoxes boxes;
    QVERIFY(toReadPage(line, longArchiveState(Last), byDate));
    auto* stop = page()->findChild<QPushButton*>("pushButtonStop");
    QVERIFY2(stop, "page 20 offers no stop");
    regsim::FaultSpec slow;
    slow.command = 0x53;
    // Only the requests of the run that will be stopped are slowed. When printing is tested, the
    // read before it goes at full speed.
    slow.documentType = printing ? 82 : 87;
    slow.delayMs = 30;
    slow.times = 0;
    QStringList before;
    if (printing)
    {
        enterRange(FirstReceipt, FirstReceipt + Printed - 1);
        QVERIFY(readEnded());
        QVERIFY(!stop->isVisible());
        // Armed after the read has ended and before the print starts; the log is emptied here for
        // the same reason, so that it holds only prints.
        rig->sim->armFault(slow);
        rig->sim->clearCommandLog();
        QTest::mouseClick(page()->findChild<QToolButton*>("toolButtonPrint"), Qt::LeftButton);
        QTRY_VERIFY(asked().size() >= 4);
    }
    else
    {
        rig->sim->armFault(slow);
        if (byDate)
            enterDates(minuteOfMarch9(0), minuteOfMarch9(int(Last)));
        else
            enterRange(FirstReceipt, Last);
        // At least four documents have come by the time of the stop. The document on its way is
        // therefore number 17 or higher, which the end of this test relies on.
        QTRY_VERIFY(page()->documents().size() >= 4);
        if (byDate)
            before
                << QStringLiteral("88:%1-%2").arg(at(2020, 3, 9, 0, 0)).arg(at(2020, 3, 9, 0, 0) + Last * 60);
    }
    // Taken before the click, so that stopping a print can be shown to change neither the text nor
    // the list it was printing.
    const QString readText = shownText();
    const QList<quint32> readList = page()->printList();
    QVERIFY(stop->isVisible());
    QCOMPARE(stop->text(), QStringLiteral("Остановить"));
    saveShot(rig->wizard.get(), QStringLiteral("page20-running-") + run + QStringLiteral(".png"));
    QTest::mouseClick(stop, Qt::LeftButton);
    saveShot(rig->wizard.get(), QStringLiteral("page20-stopped-") + run + QStringLiteral(".png"));

    // At once: nothing runs, and the page says where it stopped.
    QCOMPARE(page()->state(), int(ReadPage8_2::StateIdle));
    QVERIFY(!stop->isVisible());
    auto* said = page()->findChild<QLabel*>("labelStopped");
    QVERIFY(said->isVisible());
    const QList<TDocumentRow> kept = page()->documents();
    // Reading starts at 13 without gaps, so the number after the last one kept is the one asked
    // but not answered: with four kept, 13 to 16, it is 17. The value has a use only for the
    // reading rows.
    const quint32 inFlight = FirstReceipt + quint32(kept.size());
    if (printing)
    {
        QVERIFY2(said->text().startsWith(QStringLiteral("Печать остановлена на документе ")),
                 qPrintable(said->text()));
    }
    else
    {
        // The space after the number matters: without it the text for document 170 would also pass
        // as document 17.
        QVERIFY2(said->text().startsWith(QStringLiteral("Чтение остановлено на документе %1 ").arg(inFlight)),
                 qPrintable(said->text()));
        QVERIFY2(said->text().contains(QStringLiteral("прочитано документов: %1,").arg(kept.size())),
                 qPrintable(said->text()));
    }
    // What was read stays: the text, the print list and the counters of exactly those documents.
    QString text;
    QList<quint32> numbers;
    for (int i = 0; i < kept.size(); ++i)
    {
        // The kept documents must be an unbroken run from 13, which also justifies how the number
        // on its way was worked out above.
        QCOMPARE(kept.at(i).number, FirstReceipt + quint32(i));
        text += kept.at(i).text;
        numbers << kept.at(i).number;
    }
    QTRY_VERIFY(page()->textShown());
    QCOMPARE(shownText(), text);
    QCOMPARE(page()->printList(), numbers);
    auto* table = page()->findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->item(1, 1)->text(), QString::number(kept.size()));
    // Each receipt is for 1.00, so the sum has to equal the count: four documents give 4.00.
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("%1.00").arg(kept.size()));
    QVERIFY(page()->findChild<QToolButton*>("toolButtonPrint")->isEnabled());
    QVERIFY(page()->findChild<QToolButton*>("toolButtonFilter")->isEnabled());
    QTRY_VERIFY(rig->wizard->button(QWizard::BackButton)->isEnabled());
    QVERIFY(rig->wizard->button(QWizard::CustomButton1)->isEnabled());
    if (printing)
    {
        QCOMPARE(shownText(), readText);
        QCOMPARE(page()->printList(), readList);
    }

    if (!againAtOnce)
    {
        // Only the request on its way when stopped reaches the register; its late answer
        // changes nothing.
        QTest::qWait(1000);
        // By now a second has passed, far more than the 30 ms delay, so the late answer has
        // arrived and any further request would already stand in the log.
        const QStringList log = asked();
        QStringList expected = before;
        if (printing)
        {
            QVERIFY(!log.isEmpty());
            // The last request in the log is the one that was on its way, and those before it were
            // printed. A log from 82:13 to 82:17 gives four done, and the message must name
            // document 17 and say four of forty.
            const int done = log.size() - 1;
            for (int i = 0; i <= done; ++i)
                expected << QStringLiteral("82:%1").arg(FirstReceipt + quint32(i));
            QCOMPARE(
                said->text(),
                QStringLiteral("Печать остановлена на документе %1; до него напечатано документов: %2 из %3.")
                    .arg(FirstReceipt + quint32(done))
                    .arg(done)
                    .arg(Printed));
        }
        else
        {
            // The upper bound is included, because the request on its way did reach the register
            // even though its document was not taken.
            for (quint32 n = FirstReceipt; n <= inFlight; ++n)
                expected << QStringLiteral("87:%1").arg(n);
        }
        QCOMPARE(log, expected);
        QCOMPARE(page()->documents().size(), kept.size());
        QCOMPARE(shownText(), text);
        QCOMPARE(page()->state(), int(ReadPage8_2::StateIdle));
        QCOMPARE(errorText(), QString());
        rig->sim->clearCommandLog();
    }

    // A new run: it takes only its own answers.
    QStringList expected;
    if (printing)
    {
        // The delay is lifted so that all forty documents print quickly. The expected list starts
        // from 13 again: a stopped print begins anew and does not go on from where it ended.
        rig->sim->clearFaults();
        QTest::mouseClick(page()->findChild<QToolButton*>("toolButtonPrint"), Qt::LeftButton);
        QVERIFY(!said->isVisible());
        QVERIFY(readEnded());
        for (quint32 n = FirstReceipt; n < FirstReceipt + Printed; ++n)
            expected << QStringLiteral("82:%1").arg(n);
    }
    else
    {
        rig->wizard->back();
        if (byDate)
        {
            // Minutes 13 to 16 are the times of documents 13 to 16, so both ways of reading expect
            // the same four documents.
            enterDates(minuteOfMarch9(int(FirstReceipt)), minuteOfMarch9(int(FirstReceipt) + 3));
            expected << QStringLiteral("88:%1-%2")
                            .arg(at(2020, 3, 9, 0, int(FirstReceipt)))
                            .arg(at(2020, 3, 9, 0, int(FirstReceipt) + 3));
        }
        else
        {
            enterRange(FirstReceipt, FirstReceipt + 3);
        }
        QVERIFY(readEnded());
        for (quint32 n = FirstReceipt; n <= FirstReceipt + 3; ++n)
            expected << QStringLiteral("87:%1").arg(n);
        QCOMPARE(page()->documents().size(), 4);
        QCOMPARE(page()->documents().last().number, FirstReceipt + 3);
        QCOMPARE(page()->printList(), (QList<quint32>{13, 14, 15, 16}));
        QVERIFY(!said->isVisible());
    }
    // The stopped request can be logged after enterRange() or enterDates() has emptied the log, so
    // it may stand first. It cannot be taken for a request of the new run, which starts with 87:13
    // or with the search, while the stopped one is 87:17 or higher.
    QStringList log = asked();
    // Started at once, the new run may find the stopped request still on its way to the register.
    if (againAtOnce && !log.isEmpty() && log.first() == QStringLiteral("87:%1").arg(inFlight))
        log.removeFirst();
    QCOMPARE(log, expected);
    QCOMPARE(errorText(), QString());
    QCOMPARE(boxes.count(), 0);
}

void TestArchiveRegsim::stoppedSearchEndsAnyWay_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("againAtOnce");
    const QList<QPair<QByteArray, QString>> ends = {
        // Its own answer, late: the search's object names the session of the request it
        // answers, which a new request must not have changed.
        {"its answer", "right"},
        // The answer of another command: the layer writes off every request of the search's
        // object, a new one waiting behind it included.
        {"answer of another command", "wrong"},
        {"damaged frame", "damaged"},
        // Taken, but naming no interval.
        {"garbled content", "garbled"},
        {"refused", "refused"},
        // Never answered: the layer keeps it for a late answer until it is given up.
        {"no answer", "silent"}};
    for (const auto& end : ends)
    {
        QTest::newRow(end.first + ", again at once") << end.second << true;
        QTest::newRow(end.first + ", then the dates") << end.second << false;
    }
}

// Whatever becomes of the stopped search, the new one must give exactly its own four documents,
// with no error on the page and no message box.
void TestArchiveRegsim::stoppedSearchEndsAnyWay()
{
    QFETCH(QString, end);
    QFETCH(bool, againAtOnce);

    // A date search stopped while the register still works on it, however it then ends; a new
    // search is started at once, before that end, or after it.
    ErrorBoxes boxes;
    QVERIFY(toReadPage(RigLine::Pty, longArchiveState(40), true));
    regsim::FaultSpec fault;
    fault.command = 0x53;
    fault.documentType = 88;
    // The delay keeps the search unanswered while the test presses stop; no event loop is run on
    // purpose between entering the dates and the click.
    fault.delayMs = 400;
    if (end == QLatin1String("wrong"))
        fault.answerCommand = 0x57;
    else if (end == QLatin1String("damaged"))
        fault.badCrc = true;
    else if (end == QLatin1String("garbled"))
    {
        fault.result = 0;
        fault.resultData = QByteArray::fromHex("8F0303000102");
    }
    else if (end == QLatin1String("refused"))
        fault.result = 0x02;
    else if (end == QLatin1String("silent"))
        fault.silent = true;
    rig->sim->armFault(fault);
    // This interval covers documents 13 to 40, the later one only 13 to 16. If the new run took
    // the answer of the stopped search, its list would be longer and the comparison at the end
    // would fail.
    enterDates(minuteOfMarch9(0), minuteOfMarch9(40));
    auto* stop = page()->findChild<QPushButton*>("pushButtonStop");
    QVERIFY(stop->isVisible());
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(page()->state(), int(ReadPage8_2::StateIdle));
    QVERIFY(page()
                ->findChild<QLabel*>("labelStopped")
                ->text()
                .startsWith(QStringLiteral("Чтение остановлено до первого документа.")));

    rig->wizard->back();
    if (!againAtOnce)
    {
        // The stopped search ends while the dates are shown: no box says anything of it.
        int ends = 0;
        // The context object for the connections. It is destroyed before `ends`, which the lambdas
        // hold by reference, and its connections go with it, so nothing counts into a variable
        // that no longer exists.
        QObject counting;
        TCommonProtocolLayer* layer = rig->wizard->protocolLayer();
        // The ways to fail end in different signals, and for one row only some of them may come.
        // Any of the three is taken as the end of the search.
        connect(layer, &TCommonProtocolLayer::sendResponseToCommand, &counting, [&ends] { ++ends; });
        connect(layer, &TCommonProtocolLayer::sendCommandLost, &counting, [&ends] { ++ends; });
        connect(layer, &TCommonProtocolLayer::signalError, &counting, [&ends] { ++ends; });
        // The wait has to outlast the layer's own timeouts for the row in which the register never
        // answers, hence ten seconds and not the usual five.
        QTRY_VERIFY_WITH_TIMEOUT(ends > 0, 10000);
        QCOMPARE(boxes.count(), 0);
    }
    enterDates(minuteOfMarch9(int(FirstReceipt)), minuteOfMarch9(int(FirstReceipt) + 3));
    QVERIFY(readEnded());
    QCOMPARE(errorText(), QString());
    QCOMPARE(page()->printList(), (QList<quint32>{13, 14, 15, 16}));
    QVERIFY(shownText().contains(QStringLiteral("ФД 16 ")));
    QCOMPARE(boxes.count(), 0);
}

void TestArchiveRegsim::stopDuringClockWrite_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("againAtOnce");
    QTest::newRow("refused, then idle") << false << false;
    QTest::newRow("refused, again at once") << false << true;
    QTest::newRow("no answer, then idle") << true << false;
    QTest::newRow("no answer, again at once") << true << true;
}

// The clock write is the first request of the run, so a stop at this moment must also keep the
// reads behind it from being sent.
void TestArchiveRegsim::stopDuringClockWrite()
{
    QFETCH(bool, silent);
    QFETCH(bool, againAtOnce);

    // The run writes the clock first; the register refuses the write late, after the stop, or
    // never answers it.
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).setValue("dateSync", true);
    ErrorBoxes boxes;
    QVERIFY(toReadPage(RigLine::Pty, archiveState(), false));
    regsim::FaultSpec fault;
    fault.command = 0x57;
    // Narrows the fault to the clock write, which asked() shows as "57:11". With `silent` set the
    // register sends nothing, so the result and the delay matter only in the rows with a refusal.
    fault.parameter = 11;
    fault.result = 0x03;
    fault.delayMs = 400;
    fault.silent = silent;
    rig->sim->armFault(fault);
    // Counted after the wizard and the page have handled each: an answer, or the layer's notice
    // that the write has gone past its time.
    int ends = 0;
    // Serves as the context for both connections and is declared after the counter, so the
    // connections are gone before the counter is.
    QObject counting;
    TCommonProtocolLayer* layer = rig->wizard->protocolLayer();
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, &counting, [&ends] { ++ends; });
    connect(layer, &TCommonProtocolLayer::signalError, &counting, [&ends] { ++ends; });
    enterRange(3, 5);
    auto* stop = page()->findChild<QPushButton*>("pushButtonStop");
    QVERIFY(stop->isVisible());
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(page()->state(), int(ReadPage8_2::StateIdle));
    auto* said = page()->findChild<QLabel*>("labelStopped");
    QVERIFY(said->isVisible());
    // Kept so that a late refusal or timeout can be shown not to replace the message about the
    // stop.
    const QString stoppedText = said->text();

    if (!againAtOnce)
    {
        // Nothing of the stopped run shows or changes.
        QTRY_VERIFY_WITH_TIMEOUT(ends > 0, 10000);
        QCOMPARE(errorText(), QString());
        QVERIFY(said->isVisible());
        QCOMPARE(said->text(), stoppedText);
        QCOMPARE(page()->state(), int(ReadPage8_2::StateIdle));
        QVERIFY(page()->findChild<QWidget*>("labelDocuments")->isVisible());
        // Neither a refused nor an unanswered write is logged as carried out, so an empty log
        // means that no read was sent after the stop.
        QVERIFY(asked().isEmpty());
    }
    // «Обновить»: a new run, with its own clock write, reads the range.
    rig->sim->clearCommandLog();
    rig->wizard->button(QWizard::CustomButton1)->click();
    QCOMPARE(page()->state(), int(ReadPage8_2::StateRunning));
    QVERIFY(readEnded());
    // One clock write and then the three reads: the write of the stopped run must neither stand in
    // for the new one nor add a second entry.
    QCOMPARE(asked(), (QStringList{"57:11", "87:3", "87:4", "87:5"}));
    QCOMPARE(errorText(), QString());
    QCOMPARE(page()->documents().size(), 3);
    QVERIFY(!said->isVisible());
    QCOMPARE(boxes.count(), 0);
}

// The test class is declared in a source file and not in a header, so its moc output has to be
// included here, after the class. Without it the Q_OBJECT class would not link.
QTEST_MAIN(TestArchiveRegsim)
#include "tst_archiveregsim.moc"
