// The shift, cash and counters pages on their own, each against its real command object, the
// protocol layer and the RS-232 link over a pseudo-terminal to the register simulator: what the
// register receives byte for byte, what it refuses, and the tables the counters page renders.

#include "faultspec.h"
#include "fncounters.h"
#include "formcloseshift.h"
#include "formcounters.h"
#include "forminputcash.h"
#include "formopenshift.h"
#include "formoutputcash.h"
#include "regsimrig.h"
#include "tcloseshift.h"
#include "tgetsettings.h"
#include "tinputcash.h"
#include "topenshift.h"
#include "toutputcash.h"
#include "tworkmonitor.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include "pageprobe.h"

#include <memory>

using namespace PageProbe;

namespace
{
const QString FactoryNumber = QStringLiteral("00271828");

// The register behind a real link, and the protocol layer joined to it as the page stack joins it.
struct Line
{
    // Runs after the members below are initialized, so ok already tells whether the rig started.
    // The idle check reads the protocol layer, and is therefore installed just for a rig that did.
    // Idle means not busy and no frame left in the queue.
    Line()
    {
        // The stack's end of work: the page's controls come back once the layer is idle.
        if (ok)
            TWorkMonitor::instance()->setIdleCheck(
                [this]() { return !rig.layer->isBusy() && rig.layer->queuedFrames() == 0; });
    }
    // The monitor is a single shared object that outlives this one, and its check holds this
    // pointer. Without the reset a later call would reach into a destroyed Line.
    ~Line() { TWorkMonitor::instance()->setIdleCheck(nullptr); }

    static regsim::RegisterState numbered()
    {
        regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
        state.factoryNumber = FactoryNumber;
        return state;
    }

    // The order of these members matters: ok starts the rig, and sim is bound to the simulator
    // after that. start() answers with an error text, so an empty one means success.
    RegsimRig rig;
    bool ok = rig.start(numbered()).isEmpty();
    regsim::RegisterSimulator& sim = *rig.sim;

    // A command object joined as the stack joins it; its errors land in the list.
    void join(TProtocol* object, QList<quint16>* errors)
    {
        // Both endings, error and completion, must report to the work monitor; otherwise the
        // page's controls would stay held after a refusal. The list behind the errors pointer
        // belongs to the test and must last as long as commands can fail.
        object->attachTo(rig.layer.get());
        QObject::connect(object, qOverload<quint16>(&TProtocol::signalError), object,
                         [errors](quint16 code)
                         {
                             errors->append(code);
                             TWorkMonitor::instance()->slotWorkEnded();
                         });
        QObject::connect(object, &TProtocol::signalCompleted, TWorkMonitor::instance(),
                         &TWorkMonitor::slotWorkEnded);
    }
    // A shift or cash page's document joined as the stack joins it: its outcome reads the
    // register before the document and after it, and ends the page's work.
    void joinDocument(FormDocumentPage* page, TProtocol* document, QList<quint16>* errors)
    {
        // The reading object is joined as well as the document, because the outcome uses both.
        // Errors of either land in the same list, so an empty list means that the reads went
        // through too.
        join(document, errors);
        join(&get, errors);
        page->outcome()->attach(*document, get);
        QObject::connect(page, &TBaseWidget::signalCompleted, TWorkMonitor::instance(),
                         &TWorkMonitor::slotWorkEnded);
    }
    // Declared last, so it is destroyed first, while the layer it is attached to still exists.
    TGetSettings get;
};

// The counters page joined to the reading object as the stack joins it.
void joinCounters(FormCounters& page, TGetSettings& get)
{
    // The request goes from page to reading object; the answers come back one signal per kind of
    // value, and the completed session tells the page that no more will follow. qOverload is
    // needed because slotGetSettings exists in more than one form.
    QObject::connect(&page, &FormCounters::signalGetSettings, &get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&get, &TGetSettings::signalSumCounter, &page, &FormCounters::slotSumCounter);
    QObject::connect(&get, &TGetSettings::signalOperationCounter, &page, &FormCounters::slotOperationCounter);
    QObject::connect(&get, &TGetSettings::signalVersionFFDCR, &page, &FormCounters::slotVersionFFDCR);
    QObject::connect(&get, &TGetSettings::signalTotalCountersFN, &page, &FormCounters::slotTotalCountersFN);
    QObject::connect(&get, &TGetSettings::signalUncommitedCountersFN, &page,
                     &FormCounters::slotUncommitedCountersFN);
    QObject::connect(&get, &TGetSettings::signalShiftCountersFN, &page, &FormCounters::slotShiftCountersFN);
    QObject::connect(&get, &TProtocol::signalSessionCompleted, &page, &FormCounters::slotSessionCompleted);
}

// The cash block of a page that received no cash answers: the two deposit rows are missing because
// their count was not read, while the two sums appear as zero.
const QStringList CashOnly = {QStringLiteral("Наличные"), QStringLiteral("Наличных на начало смены = 0.00"),
                              QStringLiteral("Наличных в кассе = 0.00")};
} // namespace

// The tests that use Line check the path through to the register, with waits of up to ten seconds.
// The rendering and font tests leave the link out and call the page's slots themselves, playing
// the part of the reading object.
class TestReportPages : public QObject
{
    Q_OBJECT
private slots:
    void shiftPages_data();
    void shiftPages();
    void cashPages_data();
    void cashPages();
    void cashOutBeyondDrawer();
    void counters_data();
    void counters();
    void countersRendering_data();
    void countersRendering();
    void countersFonts();
};

// The expected column is the whole document as the register receives it. The two empty fields are
// treated differently: an empty INN leaves item 1203 out, while an empty name still sends item
// 1021 with length 0.
void TestReportPages::shiftPages_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QByteArray>("expected");

    const QString name = QStringLiteral("Иванова А.П.");
    QTest::newRow("open, empty INN") << true << name << QString() << document(2, item(1021, ibm866(name)));
    // Four digits are no complete INN, and the row pins that they go out without padding or
    // refusal.
    QTest::newRow("open, short INN sent as typed")
        << true << name << QStringLiteral("7701")
        << document(2, item(1021, ibm866(name)) + item(1203, "7701"));
    // Forty Cyrillic letters fill the name field to its limit and become forty bytes, one for each
    // letter. The INN beside it is also at its limit of 12.
    const QString longest(40, QChar(0x0416));
    QTest::newRow("close, 40-character name and INN")
        << false << longest << QStringLiteral("500100732259")
        << document(8, item(1021, ibm866(longest)) + item(1203, "500100732259"));
    QTest::newRow("close, empty name")
        << false << QString() << QString() << document(8, item(1021, QByteArray()));
}

void TestReportPages::shiftPages()
{
    QFETCH(bool, open);
    QFETCH(QString, name);
    QFETCH(QString, inn);
    QFETCH(QByteArray, expected);

    Line line;
    QVERIFY(line.ok);
    // The register has to start in the opposite state, closed for opening and open for closing, so
    // that the final check of shiftOpen shows a change.
    line.sim.modifyState([open](regsim::RegisterState& s) { s.shiftOpen = !open; });
    QList<quint16> errors;
    std::unique_ptr<TBaseWidget> page;
    TOpenShift openShift;
    TCloseShift closeShift;
    const char* box = nullptr;
    if (open)
    {
        auto* form = new FormOpenShift;
        // The smart pointer takes the form over at once; the raw pointer is kept just to reach the
        // signals of the concrete class.
        page.reset(form);
        line.joinDocument(form, &openShift, &errors);
        connect(form, &FormOpenShift::signalOperatorRegistration, &openShift,
                &TOpenShift::slotOperatorRegistration);
        box = "buttonBox";
    }
    else
    {
        auto* form = new FormCloseShift;
        page.reset(form);
        line.joinDocument(form, &closeShift, &errors);
        connect(form, &FormCloseShift::signalZReport, &closeShift, &TCloseShift::slotCloseShift);
        box = "buttonBox";
    }
    auto* nameEdit = page->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"));
    auto* innEdit = page->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorINN"));
    // setText cuts whatever goes beyond maxLength, so a smaller limit would silently shorten the
    // longest row. Checking it first gives the clearer failure.
    QCOMPARE(nameEdit->maxLength(), 40);
    QCOMPARE(innEdit->maxLength(), 12);
    nameEdit->setText(name);
    innEdit->setText(inn);
    // Made before the click, so that the signal cannot slip by unseen.
    QSignalSpy completed(page.get(), &TBaseWidget::signalCompleted);

    QPushButton* ok = okButton(page.get(), box);
    ok->click();
    // Held while the register works: a second press sends nothing.
    QVERIFY(!ok->isEnabled());
    // click() on a disabled button does nothing. The proof comes later, when the register's log
    // holds one document and not two.
    ok->click();
    QVERIFY(completed.wait(10000));
    // Retried and not checked at once, because the button returns when the layer is idle, which
    // may be a little after the page's completion signal.
    QTRY_VERIFY(ok->isEnabled());
    // The message names the first error code; value(0) gives 0 for an empty list, so building it
    // needs no check.
    QVERIFY2(errors.isEmpty(), qPrintable(QString::number(errors.value(0))));

    const auto log = line.sim.documentLog();
    // This comes before log[0] is read, since a failed comparison leaves the test function.
    QCOMPARE(log.size(), 1);
    // Compared as spaced hex, so that a failure prints readable bytes.
    QCOMPARE(log[0].data.toHex(' '), expected.toHex(' '));
    QCOMPARE(line.sim.state().shiftOpen, open);
    // The fields keep what was sent.
    QCOMPARE(nameEdit->text(), name);
    QCOMPARE(innEdit->text(), inn);
}

// The sum goes out as kopecks, little-endian, in as few bytes as hold it: 100.00 is 10000, or
// 0x2710, sent as 10 27. The largest amount is 999999999999 kopecks in five bytes, and zero still
// takes one byte.
void TestReportPages::cashPages_data()
{
    QTest::addColumn<bool>("in");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QByteArray>("sum915");

    QTest::newRow("in 0.00") << true << 0.0 << QByteArray::fromHex("00");
    QTest::newRow("in 100.00") << true << 100.0 << QByteArray::fromHex("1027");
    QTest::newRow("in 9999999999.99") << true << 9999999999.99 << QByteArray::fromHex("ff0fa5d4e8");
    QTest::newRow("out 0.00") << false << 0.0 << QByteArray::fromHex("00");
    QTest::newRow("out 100.00") << false << 100.0 << QByteArray::fromHex("1027");
    QTest::newRow("out 9999999999.99") << false << 9999999999.99 << QByteArray::fromHex("ff0fa5d4e8");
}

void TestReportPages::cashPages()
{
    QFETCH(bool, in);
    QFETCH(double, amount);
    QFETCH(QByteArray, sum915);

    Line line;
    QVERIFY(line.ok);
    // The drawer holds exactly the largest amount in the table, in kopecks, so that row can be
    // paid out to the last one. The shift is open for both directions.
    line.sim.modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.drawerCash = 999999999999LL;
        });
    QList<quint16> errors;
    TInputCash inputCash;
    TOutputCash outputCash;
    std::unique_ptr<TBaseWidget> page;
    if (in)
    {
        auto* form = new FormInputCash;
        page.reset(form);
        line.joinDocument(form, &inputCash, &errors);
        connect(form, &FormInputCash::signalInputCash, &inputCash, &TInputCash::slotInputCash);
    }
    else
    {
        auto* form = new FormOutputCash;
        page.reset(form);
        line.joinDocument(form, &outputCash, &errors);
        connect(form, &FormOutputCash::signalOutputCash, &outputCash, &TOutputCash::slotOutputCash);
    }
    auto* spin = page->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxCash"));
    // The spin box clamps what setValue is given, so without this range the last rows would send a
    // smaller sum.
    QCOMPARE(spin->maximum(), 9999999999.99);
    spin->setValue(amount);
    page->findChild<QLineEdit*>(QStringLiteral("lineEditOperatorName"))->setText(QStringLiteral("Петров"));
    QSignalSpy completed(page.get(), &TBaseWidget::signalCompleted);
    okButton(page.get(), "buttonBox")->click();
    QVERIFY(completed.wait(10000));
    QVERIFY(errors.isEmpty());

    const auto log = line.sim.documentLog();
    QCOMPARE(log.size(), 1);
    // Money in and money out share one layout, name and then sum, and differ in the document code:
    // 93 for in, 94 for out.
    QCOMPARE(
        log[0].data.toHex(' '),
        document(in ? 93 : 94, item(1021, ibm866(QStringLiteral("Петров"))) + item(915, sum915)).toHex(' '));
    // The amount stays in the field after success, just as it does after a refusal in the next
    // test.
    QCOMPARE(spin->value(), amount);
}

void TestReportPages::cashOutBeyondDrawer()
{
    Line line;
    QVERIFY(line.ok);
    // 5000 kopecks is 50.00, and the page will ask for 50.01: one kopeck too many, the smallest
    // sum that must be refused.
    line.sim.modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.drawerCash = 5000;
        });
    QList<quint16> errors;
    TOutputCash outputCash;
    FormOutputCash page;
    line.joinDocument(&page, &outputCash, &errors);
    connect(&page, &FormOutputCash::signalOutputCash, &outputCash, &TOutputCash::slotOutputCash);
    QSignalSpy completed(&page, &TBaseWidget::signalCompleted);
    auto* spin = page.findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBoxCash"));
    spin->setValue(50.01);
    QPushButton* ok = okButton(&page, "buttonBox");
    ok->click();
    // The list must hold this one code and nothing else, so a second error following the refusal
    // would fail the test as well.
    QTRY_COMPARE_WITH_TIMEOUT(errors, QList<quint16>{0x55}, 10000);
    // OK comes back for another try, with the amount still there.
    QTRY_VERIFY(ok->isEnabled());
    QCOMPARE(spin->value(), 50.01);
    // A refusal must not look like a finished document: the page's completion signal stays silent,
    // and the drawer below is unchanged.
    QCOMPARE(completed.count(), 0);
    QCOMPARE(line.sim.state().drawerCash, qint64(5000));
}

// version is the value the register holds in parameter 214, and refused is the number of a
// parameter it will not give out, with 0 for none. Sums set in kopecks in the test appear here in
// roubles: 15005 as 150.05.
void TestReportPages::counters_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QStringList>("expected");

    const QStringList cash = {QStringLiteral("Наличные"), QStringLiteral("Количество внесений наличных = 2"),
                              QStringLiteral("Сумма внесений наличных = 150.05"),
                              QStringLiteral("Наличных на начало смены = 10.00"),
                              QStringLiteral("Наличных в кассе = 160.05")};
    QTest::newRow("version 2: cash block only") << 2 << 0 << cash;
    // The register does hold version 3, but the page cannot learn it, so it shows the cash block
    // and asks for nothing more.
    QTest::newRow("214 refused: cash block only") << 3 << 214 << cash;
    QStringList withFN = cash;
    withFN << QStringLiteral("Счётчики итогов смены") << QStringLiteral("Номер смены = 4")
           << QStringLiteral("Количество чеков (БСО) и чеков коррекции (БСО коррекции) = 0")
           << QStringLiteral("Cчетчики итогов непереданных ФД")
           << QStringLiteral("Количество непереданных чеков (БСО) и чеков коррекции (БСО коррекции) = 0");
    // Copied at this point on purpose: withFN has its shift and unsent blocks by now, but not yet
    // the totals, which differ between the two.
    QStringList refusedTotal = withFN;
    refusedTotal << QStringLiteral("Счётчики итогов ФН") << QStringLiteral("Количество смен = 0")
                 << QStringLiteral("Количество чеков (БСО) и чеков коррекции (БСО коррекции) = 0");
    withFN << QStringLiteral("Счётчики итогов ФН") << QStringLiteral("Количество смен = 4")
           << QStringLiteral("Количество чеков (БСО) и чеков коррекции (БСО коррекции) = 0");
    QTest::newRow("version 3: ФН counters") << 3 << 0 << withFN;
    QTest::newRow("1157 refused: caption, 0 and 0") << 3 << 1157 << refusedTotal;
    // A refused count takes its rows; a refused sum shows zero.
    QStringList refusedCount = cash;
    // The same index twice removes two rows: after the count is gone, the deposit sum has moved up
    // into its place.
    refusedCount.removeAt(1);
    refusedCount.removeAt(1);
    QTest::newRow("301 refused") << 2 << 301 << refusedCount;
    QStringList refusedSum = cash;
    // Index 4 is the cash in the drawer. Its answer is missing, and the row stays with 0.00.
    refusedSum[4] = QStringLiteral("Наличных в кассе = 0.00");
    QTest::newRow("305 refused") << 2 << 305 << refusedSum;
}

void TestReportPages::counters()
{
    QFETCH(int, version);
    QFETCH(int, refused);
    QFETCH(QStringList, expected);

    Line line;
    QVERIFY(line.ok);
    line.sim.modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 4;
            s.depositCount = 2;
            s.depositSum = 15005;
            s.shiftStartCash = 1000;
            s.drawerCash = 16005;
        });
    // The version is one byte wide, hence an array of a single character.
    line.sim.setParameter(214, QByteArray(1, char(version)));
    if (refused != 0)
    {
        // The fault fits one command with one parameter number, so the other reads of the session
        // are answered as usual.
        regsim::FaultSpec fault;
        fault.command = 0x5C;
        fault.parameter = refused;
        fault.result = 20;
        line.sim.armFault(fault);
    }
    TGetSettings get;
    QList<quint16> errors;
    line.join(&get, &errors);
    // The page sits at index 1 behind a plain widget, which lets the check on signalShowMe tell
    // its index from a default 0.
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    auto* page = new FormCounters;
    stack.addWidget(page);
    joinCounters(*page, get);
    QSignalSpy shown(page, &TBaseWidget::signalShowMe);
    QSignalSpy sessions(&get, &TProtocol::signalSessionCompleted);

    page->slotGetCounters();
    QVERIFY(sessions.wait(10000));
    // Version 3 leads to a second session for the ФН counters. For version 2, or with 214 refused,
    // the first wait has already covered the whole reading, and another one would run into its
    // timeout.
    if (version == 3 && refused != 214)
    {
        // The page does not come to the front before the last session is rendered.
        QCOMPARE(shown.count(), 0);
        QVERIFY(sessions.wait(10000));
    }
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown[0][0].toInt(), 1);
    QCOMPARE(rows(page), expected);

    // A refused read is not carried out, so it is not in the register's log.
    QList<int> reads;
    // The log holds other commands too, so it is filtered by 0x5C. The data of such a command
    // begins with the parameter number in two little-endian bytes.
    for (const auto& command : line.sim.commandLog())
        if (command.command == 0x5C)
            reads << qFromLittleEndian<quint16>(command.data.constData());
    // Order counts here. The version, 214, closes the first session and decides whether the three
    // ФН parameters are read.
    QList<int> expectedReads = {300, 301, 302, 303, 304, 305, 214};
    if (version == 3 && refused != 214)
        expectedReads << 1157 << 1158 << 1194;
    expectedReads.removeAll(refused);
    QCOMPARE(reads, expectedReads);
    // Holds for the refused rows too: a refused parameter shows in the table and is not reported
    // as an error of the command.
    QVERIFY(errors.isEmpty());
}

// shift and unsent are raw values handed to the page, while the totals stay empty in each row.
// tail is what empty values render to: the captions and zero counts.
void TestReportPages::countersRendering_data()
{
    QTest::addColumn<QByteArray>("shift");
    QTest::addColumn<QByteArray>("unsent");
    QTest::addColumn<QStringList>("expected");

    const QString receipts = QStringLiteral("Количество чеков (БСО) и чеков коррекции (БСО коррекции) = ");
    const QStringList tail = {
        QStringLiteral("Cчетчики итогов непереданных ФД"),
        QStringLiteral("Количество непереданных чеков (БСО) и чеков коррекции (БСО коррекции) = 0"),
        QStringLiteral("Счётчики итогов ФН"), QStringLiteral("Количество смен = 0"), receipts + "0"};
    // Shift 2 with five receipts. A receipt count that is not zero is what opens the part below
    // the first three rows.
    const QByteArray hasReceipts = item(1038, u16(2)) + item(1134, QByteArray::fromHex("05000000"));

    // The value does carry an operation and a correction count, but with no receipt count they
    // stay hidden.
    QTest::newRow("receipt count 0: three rows, no correction part")
        << item(1038, u16(2)) + item(1129, item(1135, QByteArray::fromHex("01000000"))) +
               item(1133, item(1144, QByteArray::fromHex("01000000")))
        << QByteArray()
        << (QStringList{QStringLiteral("Счётчики итогов смены"), QStringLiteral("Номер смены = 2"),
                        receipts + "0"} +
            tail);
    // 1129 has sums and no count, so "Приход" does not appear. 1130 has a count of 1 and shows its
    // total even at 0.00, while its zero cash row is dropped. The bytes 00 01 are 256 kopecks, or
    // 2.56.
    QTest::newRow("count 0 with amounts shows nothing; zero rows dropped")
        << hasReceipts +
               item(1129, item(1201, QByteArray::fromHex("1027")) + item(1136, QByteArray::fromHex("1027"))) +
               item(1130, item(1135, QByteArray::fromHex("01000000")) +
                              item(1201, QByteArray::fromHex("00")) + item(1136, QByteArray::fromHex("00")) +
                              item(1138, QByteArray::fromHex("0001")) + item(1142, QByteArray::fromHex("05")))
        << QByteArray()
        << (QStringList{QStringLiteral("Счётчики итогов смены"), QStringLiteral("Номер смены = 2"),
                        receipts + "5", QStringLiteral("Возврат прихода"),
                        QStringLiteral("Количество чеков (БСО) = 1"),
                        QStringLiteral("Общая итоговая сумма в чеках (БСО) = 0.00"),
                        QStringLiteral("Итоговая сумма в чеках (БСО) безналичными = 2.56"),
                        QStringLiteral("Сумма НДС по расч. ставке 10/110 = 0.05"),
                        QStringLiteral("Счётчики операций по чекам коррекции"),
                        QStringLiteral("Количество чеков коррекции (БСО коррекции) = 0")} +
            tail);
    QStringList unsentTail = tail;
    unsentTail[1] =
        QStringLiteral("Количество непереданных чеков (БСО) и чеков коррекции (БСО коррекции) = 0");
    // Inserted in ascending order, so each index already allows for the row before it. The block
    // lands between the unsent count and the caption of the ФН totals.
    unsentTail.insert(2, QStringLiteral("Расход"));
    unsentTail.insert(3, QStringLiteral("Количество чеков (БСО) = 2"));
    unsentTail.insert(4, QStringLiteral("Общая итоговая сумма в чеках(БСО) = 100.00"));
    // Nothing gives a correction count, so it reads 0, and still the sign of 1146 is listed
    // because it has a count of its own, 2.
    QTest::newRow("correction sign with a count shows whatever the correction count")
        << item(1038, u16(2))
        << item(1146, item(1135, QByteArray::fromHex("02000000")) + item(1201, QByteArray::fromHex("1027")))
        << (QStringList{QStringLiteral("Счётчики итогов смены"), QStringLiteral("Номер смены = 2"),
                        receipts + "0"} +
            unsentTail);
}

void TestReportPages::countersRendering()
{
    QFETCH(QByteArray, shift);
    QFETCH(QByteArray, unsent);
    QFETCH(QStringList, expected);

    FormCounters page;
    QList<quint16> requests;
    // Stands in for the reading object: it notes the session and answers nothing, so the test
    // decides which answers arrive and when.
    connect(&page, &FormCounters::signalGetSettings, this,
            [&requests](quint16 session, QQueue<quint16>&) { requests << session; });
    // The version must be delivered before the cash session is reported complete, because the page
    // chooses at that moment whether to ask for the second one. The list shows it did: 54, then
    // 39.
    page.slotGetCounters();
    page.slotVersionFFDCR(FormCounters::SessionCash, 3);
    page.slotSessionCompleted(FormCounters::SessionCash);
    QCOMPARE(requests, (QList<quint16>{54, 39}));
    QByteArray empty;
    page.slotShiftCountersFN(FormCounters::SessionCountersFN, shift);
    page.slotUncommitedCountersFN(FormCounters::SessionCountersFN, unsent);
    page.slotTotalCountersFN(FormCounters::SessionCountersFN, empty);
    // Answers of other sessions are not the page's.
    page.slotTotalCountersFN(54, shift);
    // The table is compared after this call, as the end of the session is what makes the page
    // render the ФН blocks.
    page.slotSessionCompleted(FormCounters::SessionCountersFN);
    QCOMPARE(rows(&page), CashOnly + expected);
}

// Goes through both sessions by hand, as in the rendering test, with one receipt and one operation
// so that "Приход" and the correction caption are both in the table.
void TestReportPages::countersFonts()
{
    FormCounters page;
    page.slotGetCounters();
    page.slotVersionFFDCR(FormCounters::SessionCash, 3);
    page.slotSessionCompleted(FormCounters::SessionCash);
    QByteArray shift =
        item(1134, QByteArray::fromHex("01000000")) + item(1129, item(1135, QByteArray::fromHex("01000000")));
    QByteArray empty;
    page.slotShiftCountersFN(FormCounters::SessionCountersFN, shift);
    page.slotUncommitedCountersFN(FormCounters::SessionCountersFN, empty);
    page.slotTotalCountersFN(FormCounters::SessionCountersFN, empty);
    page.slotSessionCompleted(FormCounters::SessionCountersFN);
    const auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidgetTotalCounters"));
    const QFont base = table->font();
    // Looks a row up by the text in its first column and gives the font of that cell. Rows without
    // an item there are passed over.
    auto fontOf = [table](const QString& text)
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text() == text)
                return table->item(row, 0)->font();
        return QFont();
    };
    // Block captions are sized in pixels; a font set in points would report -1 here.
    QCOMPARE(fontOf(QStringLiteral("Наличные")).pixelSize(), 20);
    QVERIFY(fontOf(QStringLiteral("Наличные")).bold());
    QCOMPARE(fontOf(QStringLiteral("Cчетчики итогов непереданных ФД")).pixelSize(), 20);
    const QFont sub = fontOf(QStringLiteral("Счётчики операций по чекам коррекции"));
    QVERIFY(sub.bold());
    // The inner caption is bold but keeps the table's own size, which sets it apart from the block
    // captions.
    QCOMPARE(sub.pointSizeF(), base.pointSizeF());
    QVERIFY(!fontOf(QStringLiteral("Приход")).bold());
    // Values can be neither selected nor edited.
    QCOMPARE(table->item(1, 1)->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
}

// Besides the widgets, the waits need the application object this main creates, since the link and
// the commands advance through its event loop.
QTEST_MAIN(TestReportPages)
#include "tst_reportpages.moc"
