// The device parameters page in the page stack against the register simulator, over RS-232 and
// Wi-Fi: what one reading shows, exactly which writes OK sends (in order), the port rate written
// last and followed by the program's own serial port, and answers of other sessions ignored.

#include "stackregsim.h"

#include "errorboxes.h"
#include "formsetparameters.h"
#include "rs232thread.h"
#include "tgetsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
using Edit = std::function<void(FormSetParameters*)>;
using Values = QMap<int, int>;

// Searches the page's whole widget tree by object name. The result is null when the name or the
// type does not match, and callers use it unchecked.
template <class T> T* child(QWidget* page, const char* name)
{
    return page->findChild<T*>(QLatin1String(name));
}

// One write as it appears in the simulator's log, for comparing with rig.writes().
QByteArray w(quint16 number, quint16 value)
{
    return StackRegsim::write16(number, value);
}

// The simulator's defaults: 1 0, 2 0, 3 80, 4 3, 5 10, 6 10, 7 1, 8 1, 9 0, 12 5, 13 1, 14 0,
// 15 1, 16 1, 18 1, 19 0, 20 1.
QList<QByteArray> defaultsWritten(const QList<int>& without = {})
{
    // The order is the one in which OK must send the values, not the order of their numbers.
    // Parameter 1 is missing on purpose: rows that expect the rate add it at the end. Some rows
    // below replace entries by position, where 2 is parameter 4, 3 is parameter 3, 6 is parameter
    // 8 and 13 is parameter 18, so a change of order here must be carried over to them.
    const QList<QPair<int, int>> all = {{9, 0},  {5, 10}, {4, 3},  {3, 80}, {13, 1}, {7, 1},
                                        {8, 1},  {14, 0}, {19, 0}, {2, 0},  {6, 10}, {12, 5},
                                        {16, 1}, {18, 1}, {15, 1}, {20, 1}};
    QList<QByteArray> out;
    // Leaving numbers out keeps the order of the rest but moves their positions, so the rows that
    // replace entries by position use the full list.
    for (const auto& pair : all)
        if (!without.contains(pair.first))
            out << w(quint16(pair.first), quint16(pair.second));
    return out;
}
} // namespace

// QTest passes data columns as QVariant, which needs both types declared before addColumn() and
// QFETCH use them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Values)

class TestFormSetParameters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void okWrites_data();
    void okWrites();
    void rateSwitch_data();
    void rateSwitch();
    void otherSessionsChangeNothing();
    void wheelTurnsOnlyFocusedValues_data();
    void wheelTurnsOnlyFocusedValues();

private:
    // Holds the program's settings during the run, so the user's own are not touched.
    QTemporaryDir tmp;
};

void TestFormSetParameters::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves, so this is done
    // by hand.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestFormSetParameters::init()
{
    // Each data row starts from the same settings, whatever the row before it has stored.
    store().clear();
    store().setValue("Update", 1);
}

void TestFormSetParameters::okWrites_data()
{
    // The refused numbers are those whose reads the register turns down, and the values are put
    // into it before the page opens. The edit runs between the reading and OK. The shown list
    // names which of five optional widgets must be visible, and the expected list holds all writes
    // in order.
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<Values>("values");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<QByteArray>>("expected");

    const Edit none = [](FormSetParameters*) {};
    // Each of these widgets belongs to a parameter that a register may not answer, and the page
    // hides it then.
    const QStringList allRows = {"comboBoxBaudCommunicationPort", "comboBoxCutterWidth",
                                 "comboBoxBaudDisplayPort", "horizontalSliderDelayDisplayReady",
                                 "checkBoxClearCash"};
    // Drops the first name, the port rate's box, for rows where parameter 1 is refused. The rate
    // has to stay first in the list above.
    const QStringList withoutRate = allRows.mid(1);
    for (Wire wire : {Wire::RS232, Wire::WiFiTcp})
    {
        const QByteArray on = wire == Wire::RS232 ? "rs232: " : "tcp: ";
        // Untouched, everything goes back as read, the rate last and alone.
        QTest::newRow(on + "as read")
            << wire << QList<int>{} << Values{} << none << allRows << (defaultsWritten() << w(1, 0));
        // With all five refused, none of the widgets is shown and none of the numbers is written,
        // while the other twelve go out as usual.
        QTest::newRow(on + "none of 1, 2, 6, 13, 19")
            << wire << QList<int>{1, 2, 6, 13, 19} << Values{} << none << QStringList{}
            << defaultsWritten({1, 2, 6, 13, 19});
    }
    // Refusing parameter 2 hides only the display port's rate. The delay of parameter 6 stays on
    // the page and is still written.
    QTest::newRow("6 without 2") << Wire::RS232 << QList<int>{1, 2} << Values{} << none
                                 << QStringList{"comboBoxCutterWidth", "horizontalSliderDelayDisplayReady",
                                                "checkBoxClearCash"}
                                 << defaultsWritten({2});
    // The contrast slider still shows the previous register's value; this one did not answer.
    QTest::newRow("contrast not answered is not written")
        << Wire::RS232 << QList<int>{1, 4} << Values{} << none << withoutRate << defaultsWritten({4});
    // A check box has two states but the register holds a third value here. Left alone, it must go
    // back as 2 and not be squeezed into 0 or 1.
    QTest::newRow("8 = 2 and 18 = 2 untouched")
        << Wire::RS232 << QList<int>{1} << Values{{8, 2}, {18, 2}} << none << withoutRate
        << []
    {
        QList<QByteArray> out = defaultsWritten();
        out[6] = w(8, 2);
        out[13] = w(18, 2);
        return out;
    }();
    // Once edited, the 2 gives way to the box's own values: ticking the box of parameter 8 writes
    // 0, and clearing the box of parameter 18 writes 1. The edit first checks how a stored 2 is
    // shown: unticked for 8 and ticked for 18.
    QTest::newRow("8 = 2 ticked, 18 = 2 unticked")
        << Wire::RS232 << QList<int>{1} << Values{{8, 2}, {18, 2}}
        << Edit(
               [](FormSetParameters* page)
               {
                   QVERIFY(!child<QCheckBox>(page, "checkBoxAutomaticSegment")->isChecked());
                   QVERIFY(child<QCheckBox>(page, "checkBoxLogo")->isChecked());
                   child<QCheckBox>(page, "checkBoxAutomaticSegment")->setChecked(true);
                   child<QCheckBox>(page, "checkBoxLogo")->setChecked(false);
               })
        << withoutRate
        << []
    {
        QList<QByteArray> out = defaultsWritten();
        out[6] = w(8, 0);
        out[13] = w(18, 1);
        return out;
    }();
    QTest::newRow("contrast 9 and paper width beyond the list, shown and kept")
        << Wire::RS232 << QList<int>{1} << Values{{4, 9}, {3, 2}}
        << Edit(
               [](FormSetParameters* page)
               {
                   // A value beyond the usual range is shown as it is, because pressing OK without
                   // an edit writes it back unchanged.
                   QCOMPARE(child<QSlider>(page, "horizontalSliderContrast")->value(), 9);
                   QCOMPARE(child<QLabel>(page, "labelContrast")->text(), QStringLiteral("9"));
                   QCOMPARE(child<QComboBox>(page, "comboBoxPaperWidth")->currentText(), QStringLiteral("2"));
               })
        << withoutRate
        << []
    {
        QList<QByteArray> out = defaultsWritten();
        out[2] = w(4, 9);
        out[3] = w(3, 2);
        return out;
    }();
    QTest::newRow("contrast 9 edited goes within the range")
        << Wire::RS232 << QList<int>{1} << Values{{4, 9}}
        << Edit(
               [](FormSetParameters* page)
               {
                   // The step to 8 is still outside the range, and 7 is what must be written.
                   child<QSlider>(page, "horizontalSliderContrast")->setValue(8);
                   child<QComboBox>(page, "comboBoxPaperWidth")->setCurrentIndex(1);
               })
        << withoutRate
        << []
    {
        QList<QByteArray> out = defaultsWritten();
        out[2] = w(4, 7);
        out[3] = w(3, 1);
        return out;
    }();
}

void TestFormSetParameters::okWrites()
{
    QFETCH(Wire, wire);
    QFETCH(QList<int>, refused);
    QFETCH(Values, values);
    QFETCH(Edit, edit);
    QFETCH(QStringList, shown);
    QFETCH(QList<QByteArray>, expected);

    // Declared before the rig and so destroyed after it, so that boxes are still collected while
    // the rig is being taken down.
    ErrorBoxes errors;
    StackRegsim rig(wire);
    // The values and the refusals are set before the rig joins, so the page's first reading
    // already meets them.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        rig.sim->modifyState(
            [&](regsim::RegisterState& s)
            { s.parameters.insert(quint16(it.key()), StackRegsim::u16(quint16(it.value()))); });
    for (int number : refused)
    {
        regsim::FaultSpec refuse;
        refuse.command = 0x5C;
        refuse.parameter = number;
        refuse.result = 20;
        refuse.times = 0;
        rig.sim->armFault(refuse);
    }
    QVERIFY(rig.join());
    auto* page = qobject_cast<FormSetParameters*>(rig.stack->widget(MainStackedWidget::SetParametersPage));
    // The cast gives null if another kind of page stands at this index.
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("setParametersPage"));
    // Another register's values, read earlier, must not reach this one.
    child<QSlider>(page, "horizontalSliderDelayDisplayReady")->setValue(33);
    child<QComboBox>(page, "comboBoxCutterWidth")->setCurrentIndex(0);
    // The simulator's own contrast is 3. If this 6 turned up among the writes, a value left on the
    // page would have been taken for the register's answer.
    child<QSlider>(page, "horizontalSliderContrast")->setValue(6);

    QVERIFY(rig.open(QStringLiteral("Параметры"), MainStackedWidget::SetParametersPage));
    // A refused read is not carried out, so the log holds only the answered ones.
    QCOMPARE(rig.reads() + refused.size(), 17);
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents. It
    // must be the opposite of being in the shown list, for each of the five names.
    for (const char* name :
         {"comboBoxBaudCommunicationPort", "comboBoxCutterWidth", "comboBoxBaudDisplayPort",
          "horizontalSliderDelayDisplayReady", "checkBoxClearCash"})
        QVERIFY2(page->findChild<QWidget*>(QLatin1String(name))->isHidden() !=
                     shown.contains(QLatin1String(name)),
                 name);
    edit(page);
    // A failed check inside the edit leaves only that function, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;

    // Both spies are set before the click, since they record only what is signalled after they
    // exist.
    QSignalSpy rate(page, &FormSetParameters::signalSetNewBaudRate);
    QSignalSpy back(page, &TBaseWidget::signalShowMe);
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QVERIFY(back.wait(10000));
    // Comparing whole lists checks the order and the absence of extra writes along with the
    // values.
    QCOMPARE(rig.writes(), expected);
    // Only RS-232 follows the register's rate, and only when the rate was written.
    const bool rateWritten = !refused.contains(1);
    QCOMPARE(rate.count(), rateWritten && wire == Wire::RS232 ? 1 : 0);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestFormSetParameters::rateSwitch_data()
{
    // The stored and chosen rates are the register's indexes, and a chosen -1 leaves the box
    // alone. The last column is the line's rate after OK. It is 0 for the network, where it is not
    // checked, and negative when the register is to refuse the write: -115200 means refused, with
    // the line still at 115200.
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("lineRate");
    QTest::newRow("rs232 57600") << Wire::RS232 << 3 << 2 << 57600;
    QTest::newRow("rs232 9600") << Wire::RS232 << 3 << 0 << 9600;
    QTest::newRow("rs232 rate 7 untouched: no write of 1, no switch") << Wire::RS232 << 7 << -1 << 115200;
    QTest::newRow("tcp 57600") << Wire::WiFiTcp << 3 << 2 << 0;
    // The register refuses the rate: its line and the program's port stay as they were.
    QTest::newRow("rs232 57600 refused") << Wire::RS232 << 3 << 2 << -115200;
}

void TestFormSetParameters::rateSwitch()
{
    QFETCH(Wire, wire);
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(int, lineRate);

    ErrorBoxes errors;
    StackRegsim rig(wire);
    rig.sim->modifyState([&](regsim::RegisterState& s)
                         { s.parameters.insert(1, StackRegsim::u16(quint16(stored))); });
    QVERIFY(rig.join());
    RS232Thread* serial = rig.stack->interfaceSwitcher()->rs232Thread();
    const int serialIndexBefore = serial->getBaudRateIndex();
    auto* page = qobject_cast<FormSetParameters*>(rig.stack->widget(MainStackedWidget::SetParametersPage));
    QVERIFY(rig.open(QStringLiteral("Параметры"), MainStackedWidget::SetParametersPage));
    auto* combo = child<QComboBox>(page, "comboBoxBaudCommunicationPort");
    QVERIFY(!combo->isHidden());
    // A rate outside the four known ones is shown by its bare number.
    if (stored > 3)
        QCOMPARE(combo->currentText(), QString::number(stored));
    if (chosen >= 0)
        combo->setCurrentIndex(chosen);

    // Takes the refusal out of the sign and leaves a plain rate for the checks below.
    const bool refused = lineRate < 0;
    lineRate = qAbs(lineRate);
    if (refused)
    {
        regsim::FaultSpec refuse;
        refuse.command = 0x57;
        refuse.parameter = 1;
        refuse.result = 20;
        // Only one write is refused.
        refuse.times = 1;
        rig.sim->armFault(refuse);
    }
    QSignalSpy rate(page, &FormSetParameters::signalSetNewBaudRate);
    QSignalSpy back(page, &TBaseWidget::signalShowMe);
    child<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QVERIFY(back.wait(10000));
    // The program changes its own port only after the register has accepted the new rate, and only
    // on a serial connection.
    QCOMPARE(rate.count(), wire == Wire::RS232 && chosen >= 0 && !refused ? 1 : 0);
    QCOMPARE(errors.countOf(20), refused ? 1 : 0);
    if (refused)
    {
        // The box for the refusal has been counted, so it is removed before the final check for no
        // errors. From here on the row is treated as one where no rate was chosen.
        errors.boxes.clear();
        chosen = -1;
    }
    const QList<QByteArray> writes = rig.writes();
    if (chosen < 0)
    {
        // Each logged write begins with its parameter number, so this finds a write of parameter 1
        // whatever its value.
        for (const QByteArray& data : writes)
            QVERIFY(!data.startsWith(StackRegsim::u16(1)));
    }
    else
    {
        // The register changes its rate on this write, so anything sent after it at the old rate
        // would be lost.
        QCOMPARE(writes.last(), w(1, quint16(chosen)));
    }
    // Indexed by the register's value for parameter 1.
    static const int rates[] = {9600, 19200, 57600, 115200};
    if (wire == Wire::RS232)
    {
        // The register's line and the program's port agree on the new rate...
        QTRY_COMPARE(rig.reg.pty->baudRate(), lineRate);
        QTRY_COMPARE(rig.reg.pty->lineBaudRate(), lineRate);
        // The program's port lists its rates from the fastest down, the reverse of the register's
        // order: 57600 is index 1 here and index 2 in the register.
        QCOMPARE(serial->getBaudRateIndex(), QVector<int>({115200, 57600, 19200, 9600}).indexOf(lineRate));
    }
    else
    {
        // ...while over the network neither the program's serial port nor the page moves.
        QCOMPARE(serial->getBaudRateIndex(), serialIndexBefore);
        QCOMPARE(rig.sim->parameter(1), StackRegsim::u16(quint16(chosen)));
    }
    // The next reading answers at the new rate.
    rig.sim->clearCommandLog();
    QVERIFY(rig.open(QStringLiteral("Параметры"), MainStackedWidget::SetParametersPage));
    QCOMPARE(rig.reads(), 17);
    // What the register holds now: the chosen rate, or the stored one if nothing was written. A
    // stored 7 has no entry in the table and is expected as the text 7.
    const int held = chosen >= 0 ? chosen : stored;
    QCOMPARE(combo->currentText(), QString::number(held <= 3 ? rates[held] : held));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestFormSetParameters::otherSessionsChangeNothing()
{
    // The page stands alone here, without a stack or a register, and its slots are called directly
    // in place of the answers.
    FormSetParameters page;
    QList<quint16> reads;
    connect(&page, &FormSetParameters::signalGetSettings, this,
            [&reads](quint16 session, QQueue<quint16>&) { reads << session; });
    // An answer about the interface starts the reading only when it carries the page's own session
    // number.
    page.slotGetTypeInterface(2, 1);
    QCOMPARE(reads.size(), 0);
    page.slotGetTypeInterface(FormSetParameters::SessionInterface, 1);
    QCOMPARE(reads, QList<quint16>{FormSetParameters::SessionRead});
    // These numbers stand for requests made by others. The values passed differ from the page's
    // initial ones, so a slot that ignored the session would show up below.
    for (quint16 session : {quint16(21), quint16(24)})
    {
        page.slotBaudRateCOM1(session, 2);
        page.slotGetContrast(session, 5);
        page.slotGetAutomaticSegment(session, 0);
        page.slotGetBaudDisplayPort(session, 1);
        page.slotStatusClearCash(session, 0);
        page.slotGetPrintProductFlagSettings(session, 2);
    }
    QVERIFY(child<QComboBox>(&page, "comboBoxBaudCommunicationPort")->isHidden());
    QVERIFY(child<QComboBox>(&page, "comboBoxBaudDisplayPort")->isHidden());
    QVERIFY(child<QCheckBox>(&page, "checkBoxClearCash")->isHidden());
    QCOMPARE(child<QSlider>(&page, "horizontalSliderContrast")->value(), 0);
    QVERIFY(!child<QCheckBox>(&page, "checkBoxAutomaticSegment")->isChecked());
    QCOMPARE(child<QComboBox>(&page, "comboBoxPrintProductFlag")->currentIndex(), 0);
    // Nothing was answered, nothing edited: OK writes nothing.
    QList<int> sizes;
    connect(&page, &FormSetParameters::signalSettings, this,
            [&sizes](quint16, QQueue<quint16>& numbers, QQueue<QByteArray>&) { sizes << numbers.size(); });
    // The signal still comes once, but with an empty queue.
    page.slotWriteSettings();
    QCOMPARE(sizes, QList<int>{0});
}

void TestFormSetParameters::wheelTurnsOnlyFocusedValues_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Время ожидания готовности") << QByteArray("horizontalSliderDelayPrinterReady");
    QTest::newRow("Признак предмета расчёта") << QByteArray("comboBoxPrintProductFlag");
}

void TestFormSetParameters::wheelTurnsOnlyFocusedValues()
{
    QFETCH(QByteArray, name);
    ErrorBoxes errors;
    StackRegsim rig(Wire::RS232);
    QVERIFY(rig.join());
    auto* page = rig.stack->widget(MainStackedWidget::SetParametersPage);
    QVERIFY(rig.open(QStringLiteral("Параметры"), MainStackedWidget::SetParametersPage));
    // Small enough that the page scrolls.
    rig.stack->resize(640, 240);
    rig.stack->show();
    // The page needs its real size on screen before the scroll range and the focus mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(rig.stack.get()));
    auto* widget = page->findChild<QWidget*>(QString::fromLatin1(name));
    QVERIFY(widget);
    // One reading for both kinds of widget: a slider's value or a combo box's index.
    auto value = [widget]()
    {
        if (auto* slider = qobject_cast<QSlider*>(widget))
            return slider->value();
        return qobject_cast<QComboBox*>(widget)->currentIndex();
    };
    auto* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
    // If the page fitted the window there would be nothing to scroll, and the later check would
    // prove nothing.
    QVERIFY(bar->maximum() > 0);
    // Starting in the middle leaves room to move.
    bar->setValue(bar->maximum() / 2);
    // Sends one wheel step straight to the widget; 120 is one notch, and a negative number turns
    // towards the user. An event the widget ignores is passed on to its parents, which is how the
    // scroll area gets it.
    auto turn = [widget](int delta)
    {
        const QPoint at = widget->rect().center();
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    };

    // Unfocused: the value stays and the page scrolls instead.
    const int before = value();
    const int scrolled = bar->value();
    turn(-120);
    // The second notch shows that the first did not make the widget start taking the wheel.
    turn(-120);
    QCOMPARE(value(), before);
    QVERIFY(bar->value() != scrolled);
    QVERIFY(!widget->hasFocus());

    // Focused on purpose: the wheel is the widget's again.
    QApplication::setActiveWindow(rig.stack.get());
    widget->setFocus();
    // A widget has the focus only while its window is active, and the activation may take a
    // moment.
    QTRY_VERIFY(widget->hasFocus());
    // This notch lowers a slider and moves a combo box to its next entry, so neither may already
    // stand at that end.
    turn(-120);
    QVERIFY(value() != before);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

QTEST_MAIN(TestFormSetParameters)
#include "tst_formsetparameters.moc"
