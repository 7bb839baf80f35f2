// The cash drawer, cutter and customer display pages wired to their command objects as the
// page stack wires them, against the register simulator over a pseudo-terminal: the bytes
// each OK puts on the register's side, read from its command log.

#include "serviceregsim.h"

#include "displaytext.h"
#include "formcashdrawer.h"
#include "formcustomerdisplay.h"
#include "formcutter.h"
#include "servicepages.h"
#include "tcashdrawer.h"
#include "tfeedandcutreceipt.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "twriteticketfromofd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <functional>

namespace
{
// The three forms as real widgets, held by value so that one reset of the owning pointer destroys
// them together. Tests drive them by object name, as a user would by hand, and never call a form's
// own send method.
struct Pages
{
    FormCashDrawer drawer;
    FormCutter cutter;
    FormCustomerDisplay display;

    // The lookup needs both the object name and the widget type to match, and gives null
    // otherwise. Callers use the result at once, so a widget renamed in a form must be renamed in
    // these tests too.
    template <class T> T* find(QWidget& page, const char* name)
    {
        return page.findChild<T*>(QLatin1String(name));
    }
    // A click on the real OK button runs the form's own slot and the joins made in init(). It
    // works on a page that was never shown, which is why few tests call show().
    void ok(QWidget& page)
    {
        find<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }
};

using PageAction = std::function<void(Pages&)>;

// Builds the expected request around the display bytes: two fixed bytes, the text's length, a
// zero, then the text. For the 38 bytes of two full lines the header is 02 00 26 00. The length
// must fit its one byte, so the text may not pass 255 bytes.
QByteArray displayRequest(const QByteArray& text)
{
    return QByteArray::fromHex("0200") + char(text.size()) + char(0) + text;
}
} // namespace

// Lets QFETCH and addColumn carry a PageAction inside a QVariant. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PageAction)

class TestCommandPages : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row, not once per function, so every row
    // gets a fresh simulator, fresh forms and an empty command log.
    void init();
    void cleanup();

    void bytesOnTheRegister_data();
    void bytesOnTheRegister();
    void secondChannelHidesDurations();
    void refusalsReachTheErrorBox_data();
    void refusalsReachTheErrorBox();
    void eachFrameShowsItsProgress_data();
    void eachFrameShowsItsProgress();
    void displayLinesCentred_data();
    void displayLinesCentred();

private:
    // The stack is given plain pointers to the command objects, and the commands are attached to
    // the rig's layer. Ownership stays here, and cleanup() releases it in an order that respects
    // those links.
    std::unique_ptr<ServiceRegsim> rig;
    std::unique_ptr<Pages> pages;
    std::unique_ptr<TPageStack> stack;
    std::unique_ptr<TCashDrawer> drawer;
    std::unique_ptr<TFeedAndCutReceipt> cutter;
    std::unique_ptr<TWriteTicketFromOFD> display;
    // Counts completions reported by the pages. The rig's own counter follows the command objects
    // instead, so this one proves that the signal got all the way back to the form.
    int pageCompletions = 0;
};

void TestCommandPages::init()
{
    // The rig comes first because join() below attaches each command to the layer that start() has
    // brought up. On a failed start QVERIFY2 leaves init() here, with the remaining pointers still
    // null.
    rig.reset(new ServiceRegsim);
    const QString failure = rig->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    pages.reset(new Pages);
    drawer.reset(new TCashDrawer);
    cutter.reset(new TFeedAndCutReceipt);
    display.reset(new TWriteTicketFromOFD);
    rig->join(drawer.get());
    rig->join(cutter.get());
    rig->join(display.get());
    // The stack's rows for the three pages: their registry joins.
    stack.reset(new TPageStack);
    // The commands must be in the stack before the registry joins run, since those are handed the
    // stack and connect a page to what it holds.
    stack->commands().cashDrawer = drawer.get();
    stack->commands().feedAndCutReceipt = cutter.get();
    stack->commands().writeTicketDisplay = display.get();
    // The registry is local and gone when init() returns. Only the connections its joins have made
    // stay behind.
    TPageRegistry registry;
    addServicePages(registry);
    registry.entry(TPageStack::CashDrawerPage)->join(&pages->drawer, *stack);
    registry.entry(TPageStack::CutterPage)->join(&pages->cutter, *stack);
    registry.entry(TPageStack::CustomerDisplayPage)->join(&pages->display, *stack);
    // The test object outlives the rows, so without this reset the count of the previous row would
    // carry over and satisfy the wait at once.
    pageCompletions = 0;
    // The casts give the list one element type, as the three forms are different classes. The
    // connections end with the pages, so they don't pile up from row to row.
    for (TBaseWidget* page :
         {static_cast<TBaseWidget*>(&pages->drawer), static_cast<TBaseWidget*>(&pages->cutter),
          static_cast<TBaseWidget*>(&pages->display)})
        connect(page, &TBaseWidget::signalCompleted, this, [this] { ++pageCompletions; });
}

void TestCommandPages::cleanup()
{
    // Users go before what they use: forms, then the stack, then the commands, and last the rig
    // with the layer the commands are attached to. Resetting a null pointer does nothing, so a
    // half-finished init() is no problem here.
    pages.reset();
    stack.reset();
    drawer.reset();
    cutter.reset();
    display.reset();
    rig.reset();
}

void TestCommandPages::bytesOnTheRegister_data()
{
    // The rows are built before init() has made any form. Each therefore stores a function that
    // receives the Pages later, when the test body runs it.
    QTest::addColumn<PageAction>("action");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");

    // Actions run after this function has returned, so they capture this helper by value. QSlider
    // clamps a value to its range, so the rows with 255, 1270 and 127 also prove that the sliders
    // reach that far.
    auto slider = [](QWidget& page, const char* name, int value)
    { page.findChild<QSlider*>(QLatin1String(name))->setValue(value); };

    // The four bytes are channel index, on time, off time and pulse count. The times travel in
    // tens of milliseconds, yet the untouched sliders still give 01, not 00.
    QTest::newRow("drawer defaults") << PageAction([](Pages& p) { p.ok(p.drawer); }) << 0x38
                                     << QByteArray::fromHex("00010101");
    // 500 ms becomes 50, or 32 hex, and 120 ms becomes 12, or 0c. The sliders are set before the
    // channel changes, and their values are sent although that channel hides them.
    QTest::newRow("drawer channel 2 keeps hidden durations")
        << PageAction(
               [slider](Pages& p)
               {
                   slider(p.drawer, "horizontalSliderImpulsDurationOn", 500);
                   slider(p.drawer, "horizontalSliderImpulsDurationOff", 120);
                   p.find<QComboBox>(p.drawer, "comboBoxChanel")->setCurrentIndex(1);
                   p.ok(p.drawer);
               })
        << 0x38 << QByteArray::fromHex("01320c01");
    QTest::newRow("drawer 255 pulses") << PageAction(
                                              [slider](Pages& p)
                                              {
                                                  slider(p.drawer, "horizontalSliderImpulsQuantity", 255);
                                                  p.ok(p.drawer);
                                              })
                                       << 0x38 << QByteArray::fromHex("000101ff");
    QTest::newRow("drawer 1270 ms") << PageAction(
                                           [slider](Pages& p)
                                           {
                                               slider(p.drawer, "horizontalSliderImpulsDurationOn", 1270);
                                               slider(p.drawer, "horizontalSliderImpulsDurationOff", 1270);
                                               p.ok(p.drawer);
                                           })
                                    << 0x38 << QByteArray::fromHex("007f7f01");
    // 300 is 12c hex, so plain truncation to a byte would send 2c. The expected byte is 300 / 10 =
    // 30, or 1e.
    QTest::newRow("drawer 300 ms is not cut to a low byte")
        << PageAction(
               [slider](Pages& p)
               {
                   slider(p.drawer, "horizontalSliderImpulsDurationOn", 300);
                   p.ok(p.drawer);
               })
        << 0x38 << QByteArray::fromHex("001e0101");
    // The two bytes are the number of lines to feed and the cut flag, as the next two rows show by
    // changing one at a time.
    QTest::newRow("cutter defaults") << PageAction([](Pages& p) { p.ok(p.cutter); }) << 0x52
                                     << QByteArray::fromHex("0000");
    QTest::newRow("cutter cut only")
        << PageAction(
               [](Pages& p)
               {
                   p.find<QCheckBox>(p.cutter, "checkBoxCutPaper")->setChecked(true);
                   p.ok(p.cutter);
               })
        << 0x52 << QByteArray::fromHex("0001");
    QTest::newRow("cutter 127 lines") << PageAction(
                                             [slider](Pages& p)
                                             {
                                                 slider(p.cutter, "horizontalSliderQuantityString", 127);
                                                 p.ok(p.cutter);
                                             })
                                      << 0x52 << QByteArray::fromHex("7f00");
    // The texts are captured by value because the parameters are gone by the time the action runs.
    auto lines = [](const QString& up, const QString& dn)
    {
        return PageAction(
            [up, dn](Pages& p)
            {
                p.find<QLineEdit>(p.display, "lineEditUp")->setText(up);
                p.find<QLineEdit>(p.display, "lineEditDn")->setText(dn);
                p.ok(p.display);
            });
    };
    // Nothing is typed, so the expected text is what the form starts with. The literals are split
    // after \x1B because a hex escape takes in every hex digit that follows, and the C of CU would
    // be one. The same goes for \x01 before a digit.
    QTest::newRow("display initial texts") << PageAction([](Pages& p) { p.ok(p.display); }) << 0xA2
                                           << displayRequest("\x1B"
                                                             "CU\x01"
                                                             "12345678901234567890\x1B"
                                                             "CD\x01"
                                                             "1234567890");
    // Empty fields still send both lines in full, as 20 and 10 spaces, so the request keeps its
    // length.
    QTest::newRow("display empty") << lines(QString(), QString()) << 0xA2
                                   << displayRequest("\x1B"
                                                     "CU\x01" +
                                                     QByteArray(20, ' ') +
                                                     "\x1B"
                                                     "CD\x01" +
                                                     QByteArray(10, ' '));
    QTest::newRow("display two letters") << lines(QStringLiteral("AB"), QStringLiteral("z")) << 0xA2
                                         << displayRequest("\x1B"
                                                           "CU\x01"
                                                           "         AB         \x1B"
                                                           "CD\x01"
                                                           "     z    ");
    // Cyrillic letters go out as one question mark each. Three of them leave 17 spaces, 9 on the
    // left and 8 on the right.
    QTest::newRow("display Cyrillic") << lines(QStringLiteral("Чек"), QStringLiteral("Ё")) << 0xA2
                                      << displayRequest("\x1B"
                                                        "CU\x01"
                                                        "         ???        \x1B"
                                                        "CD\x01"
                                                        "     ?    ");
}

void TestCommandPages::bytesOnTheRegister()
{
    QFETCH(PageAction, action);
    QFETCH(int, command);
    QFETCH(QByteArray, data);

    action(*pages);
    // The click only starts the exchange. The wait runs the event loop until the page reports
    // completion, by which time the register has logged the command.
    QTRY_COMPARE_WITH_TIMEOUT(pageCompletions, 1, ServiceRegsim::WaitMs);
    // The log is compared with a list of exactly one entry, so a repeated frame fails the row as
    // surely as a wrong byte.
    QCOMPARE(rig->sent(quint8(command)), QList<QByteArray>{data});
    QVERIFY(rig->errors.isEmpty());
}

void TestCommandPages::secondChannelHidesDurations()
{
    FormCashDrawer& page = pages->drawer;
    page.show();
    auto* on = page.findChild<QSlider*>(QStringLiteral("horizontalSliderImpulsDurationOn"));
    auto* count = page.findChild<QSlider*>(QStringLiteral("horizontalSliderImpulsQuantity"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("labelImpulsDurationOn"))->text(), QStringLiteral("1"));
    on->setValue(700);
    count->setValue(9);
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("labelImpulsDurationOn"))->text(), QStringLiteral("700"));
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("labelImpulsQuantity"))->text(), QStringLiteral("9"));

    auto* channel = page.findChild<QComboBox*>(QStringLiteral("comboBoxChanel"));
    const QStringList rows{"labelOn",
                           "labelOff",
                           "horizontalSliderImpulsDurationOn",
                           "horizontalSliderImpulsDurationOff",
                           "labelImpulsDurationOn",
                           "labelImpulsDurationOff"};
    channel->setCurrentIndex(1);
    // isHidden() reads the widget's own hidden state, not whether it can be seen on screen, so a
    // covered window doesn't affect the result.
    for (const QString& name : rows)
        QVERIFY2(page.findChild<QWidget*>(name)->isHidden(), qPrintable(name));
    channel->setCurrentIndex(0);
    for (const QString& name : rows)
        QVERIFY2(!page.findChild<QWidget*>(name)->isHidden(), qPrintable(name));
    // Hiding the row must not reset the slider, since its value is still sent for the second
    // channel. The step of 10 matches the unit of the byte sent.
    QCOMPARE(on->value(), 700);
    QCOMPARE(on->singleStep(), 10);
}

void TestCommandPages::refusalsReachTheErrorBox_data()
{
    QTest::addColumn<PageAction>("action");
    QTest::addColumn<int>("command");
    QTest::newRow("drawer") << PageAction([](Pages& p) { p.ok(p.drawer); }) << 0x38;
    QTest::newRow("cutter") << PageAction([](Pages& p) { p.ok(p.cutter); }) << 0x52;
    QTest::newRow("display") << PageAction([](Pages& p) { p.ok(p.display); }) << 0xA2;
}

void TestCommandPages::refusalsReachTheErrorBox()
{
    QFETCH(PageAction, action);
    QFETCH(int, command);
    // The fault is armed for this one command and one use, so the simulator answers the next such
    // frame with result 0x0B.
    regsim::FaultSpec fault;
    fault.command = command;
    fault.result = 0x0B;
    fault.times = 1;
    rig->sim->armFault(fault);

    action(*pages);
    // The rig collects errors from both the layer and the commands. Comparing the whole list
    // checks the code and its count together.
    QTRY_COMPARE_WITH_TIMEOUT(rig->errors, QList<quint16>{0x0B}, ServiceRegsim::WaitMs);
    // Whatever else arrives with the refused answer has been handed out by now.
    QTest::qWait(50);
    QCOMPARE(pageCompletions, 0);
}

void TestCommandPages::eachFrameShowsItsProgress_data()
{
    // Shares the rows of the refusal test, so a page added there is covered here as well. The
    // command column goes unused in this test.
    refusalsReachTheErrorBox_data();
}

void TestCommandPages::eachFrameShowsItsProgress()
{
    // The stack's "Выполнение" box opens when a frame starts out and counts down once it is
    // written; the answer ends the exchange. Each page's frame is reported in that order.
    QFETCH(PageAction, action);
    QStringList reports;
    // These connections are made on the layer itself, beneath the command objects, so the order
    // seen is that of the line and not of a page.
    TCommonProtocolLayer* layer = rig->layer.get();
    connect(layer, &TCommonProtocolLayer::sendStartCommunication, this, [&reports] { reports << "start"; });
    connect(layer, &TCommonProtocolLayer::sendWrittenToPort, this, [&reports] { reports << "written"; });
    connect(layer, &TCommonProtocolLayer::sendStopCommunication, this, [&reports] { reports << "answer"; });

    action(*pages);
    QTRY_COMPARE_WITH_TIMEOUT(pageCompletions, 1, ServiceRegsim::WaitMs);
    QCOMPARE(reports, (QStringList{"start", "written", "answer"}));
    // The lambdas hold a reference to the local list, so they are cut off before it goes out of
    // scope. Only connections with this object as receiver are removed, and the rig's own stay.
    disconnect(layer, nullptr, this, nullptr);
}

void TestCommandPages::displayLinesCentred_data()
{
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("dn");
    QTest::addColumn<QByteArray>("upLine");
    QTest::addColumn<QByteArray>("dnLine");
    // Three letters in 20 places leave 17 spaces, and the odd one goes to the left: 9 before, 8
    // after.
    QTest::newRow("odd leftover on the left")
        << "abc"
        << "" << QByteArray("         abc        ") << QByteArray(10, ' ');
    QTest::newRow("full lines unchanged")
        << "ABCDEFGHIJKLMNOPQRST"
        << "0123456789" << QByteArray("ABCDEFGHIJKLMNOPQRST") << QByteArray("0123456789");
    QTest::newRow("Latin-1 kept") << QString::fromUtf8("é") << "9" << QByteArray("          \xE9         ")
                                  << QByteArray("     9    ");
    QTest::newRow("overlong cut to the line")
        << QString(25, QLatin1Char('x')) << QString(12, QLatin1Char('y')) << QByteArray(20, 'x')
        << QByteArray(10, 'y');
}

void TestCommandPages::displayLinesCentred()
{
    QFETCH(QString, up);
    QFETCH(QString, dn);
    QFETCH(QByteArray, upLine);
    QFETCH(QByteArray, dnLine);
    const QByteArray bytes = customerDisplayBytes(up, dn);
    // Each line has a 4-byte prefix, so the total is 4 + 20 + 4 + 10 = 38, whatever the input
    // length.
    QCOMPARE(bytes.size(), 38);
    QCOMPARE(bytes, QByteArray("\x1B"
                               "CU\x01") +
                        upLine +
                        QByteArray("\x1B"
                                   "CD\x01") +
                        dnLine);
}

// The forms are widgets and need a QApplication, which this macro creates. The guiless variant
// would give only a QCoreApplication.
QTEST_MAIN(TestCommandPages)
#include "tst_commandpages.moc"
