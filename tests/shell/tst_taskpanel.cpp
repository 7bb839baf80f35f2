// The task panel of the main page: its nine boxes and their items in order, the headers, the
// wrapping of a narrow window, the inspector mode and where the items lead.

#include "flowlayout.h"
#include "formprogramsettings.h"
#include "mainstackedwidget.h"
#include "programstore.h"
#include "signalcount.h"
#include "stackconnect.h"
#include "tactionbox.h"
#include "tactionlabel.h"
#include "tcommunicationwizard.h"
#include "terror.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace
{

// The items standing in a box, in layout order.
QList<TActionLabel*> itemsOf(TActionBox* box)
{
    // Only the first FlowLayout nested directly in the box's item layout is read, as the loop
    // stops once flow is set. An entry that is a widget or a spacer has no layout, so the cast
    // gives null and the search goes on.
    QList<TActionLabel*> items;
    FlowLayout* flow = nullptr;
    for (int i = 0; i < box->itemLayout()->count() && !flow; ++i)
        flow = dynamic_cast<FlowLayout*>(box->itemLayout()->itemAt(i)->layout());
    // A box without a flow gives an empty list and not a failure, so a test that only loops over
    // the items would pass on it. Tests that need items compare the list or its size first.
    if (!flow)
        return items;
    // A flow entry that holds no TActionLabel is left out, so an index in the result counts labels
    // only and may differ from the index in the flow.
    for (int i = 0; i < flow->count(); ++i)
        if (auto* item = qobject_cast<TActionLabel*>(flow->itemAt(i)->widget()))
            items << item;
    return items;
}

QStringList textsOf(TActionBox* box)
{
    QStringList texts;
    for (TActionLabel* item : itemsOf(box))
        texts << item->text();
    return texts;
}

// The place of the registry's item of this box and label, -1 when it has none.
int placeInRegistry(TaskBox box, const QString& label)
{
    // The box is compared as well as the label, because one label may stand in two boxes:
    // "Логотип" is an item of both Registration and Program. Pages are searched before tasks and
    // the first match wins. A page entry may have no label, so the pointer is tested before it is
    // converted.
    const TPageRegistry& registry = MainStackedWidget::pageRegistry();
    for (const TPageEntry& entry : registry.entries())
        if (entry.box == box && entry.label && QString::fromUtf8(entry.label) == label)
            return entry.place;
    for (const TTaskEntry& task : registry.tasks())
        if (task.box == box && QString::fromUtf8(task.label) == label)
            return task.place;
    return -1;
}

// Widget 0 of the stack is the main page, and the box is found there by its object name. The
// result is null when the name is unknown; most callers use it at once, so a renamed box must be
// renamed in the lists below too.
TActionBox* box(MainStackedWidget& stack, const char* name)
{
    return stack.widget(0)->findChild<TActionBox*>(QString::fromLatin1(name));
}

// The tests that walk the whole panel go through this list, so a box added to the panel is covered
// by them only once its object name stands here.
const char* const Boxes[] = {"objActionBoxRegistration", "objActionBoxReports", "objActionBoxFN",
                             "objActionBoxInspector",    "objActionBoxProgram", "objActionBoxInfo",
                             "objActionBoxTest",         "objActionBoxTools",   "objActionBoxSetup"};
// These are the boxes above without objActionBoxInspector and objActionBoxSetup, seven of nine.
// The inspector tests check those two separately, as the ones that must stay visible.
const char* const HiddenForInspector[] = {
    "objActionBoxRegistration", "objActionBoxReports", "objActionBoxFN",   "objActionBoxProgram",
    "objActionBoxInfo",         "objActionBoxTest",    "objActionBoxTools"};

} // namespace

// Each test builds its own MainStackedWidget after init() has reset the store, so neither the
// pages nor the settings of one case carry over to the next.
class TestTaskPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void boxesAndItemsInOrder_data();
    void boxesAndItemsInOrder();
    void columnsHoldTheirBoxes();
    void headersAreCaptions();
    void narrowWindowWraps();
    void inspectorModeAtStart();
    void inspectorModeFollowsTheSetting_data();
    void inspectorModeFollowsTheSetting();
    void itemsLeadSomewhere();
    void settingsItemShowsItsPage();
    void documentationItemAsksForTheAddress();
    void interfaceItemOpensTheWizard();
    void taskItemsReachTheirCommands_data();
    void taskItemsReachTheirCommands();

private:
    QTemporaryDir tmp;
};

void TestTaskPanel::initTestCase()
{
    // Qt needs this call when a resource collection is linked in from a static library, where it
    // may otherwise go unregistered. It has to come before the first stack is built, since the
    // tests check that icons are not null.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    // The store is moved to the temporary folder here, before init() runs for the first time and
    // clears it.
    useTemporaryProgramStore(tmp.path());
}

void TestTaskPanel::init()
{
    // QtTest calls init() before each test function and again before each data row, so an
    // InspectorMode written by one row is gone when the next one starts.
    store().clear();
    // No update check at start.
    store().setValue("Update", 1);
}

void TestTaskPanel::boxesAndItemsInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // The box travels as an int, which a QTest column takes without a metatype declaration, and is
    // cast back to TaskBox in the test.
    QTest::addColumn<int>("taskBox");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("registration") << "objActionBoxRegistration"
                                  << "Регистрация" << int(TaskBox::Registration)
                                  << QStringList{"Чек",
                                                 "Чек (агент)",
                                                 "Чек (агенты)",
                                                 "Подотчёт чека ЕГАИС",
                                                 "Коррекция",
                                                 "Коррекция (агент)",
                                                 "Коррекция (агенты)",
                                                 "Копия документа",
                                                 "Внесение наличных",
                                                 "Изъятие наличных",
                                                 "Файл",
                                                 "EAN-13",
                                                 "EAN-8",
                                                 "UPC-A",
                                                 "Code 39",
                                                 "QR code",
                                                 "Логотип"};
    QTest::newRow("reports") << "objActionBoxReports"
                             << "Отчёты" << int(TaskBox::Reports)
                             << QStringList{"Открытие смены", "Закрытие смены", "C\u043cенный отчёт"};
    // inspectorModeFollowsTheSetting takes the second item of this box by its index, so a change
    // of order here must be carried over there.
    QTest::newRow("fn") << "objActionBoxFN"
                        << "Фискальный накопитель" << int(TaskBox::FN)
                        << QStringList{"Сервис ФН", "Инициализация технологического ФН"};
    QTest::newRow("inspector") << "objActionBoxInspector"
                               << "Налоговый инспектор" << int(TaskBox::Inspector)
                               << QStringList{"Отчёт о текущем состоянии расчетов",
                                              "Распечатать документ из архива ФН",
                                              "Считать документ из архива ФН",
                                              "Отчёт регистрации из буфера ФН"};
    QTest::newRow("program") << "objActionBoxProgram"
                             << "Программирование ККТ" << int(TaskBox::Program)
                             << QStringList{
                                    "Дата, время", "Параметры", "Логотип", "Заводской номер",
                                    "КПП",         "ОФД",       "Email",   "Параметры обновления ПО ККТ"};
    QTest::newRow("info") << "objActionBoxInfo"
                          << "Информация" << int(TaskBox::Info)
                          << QStringList{"О ККТ", "О ресурсах и статусе", "Счётчики", "Документация"};
    QTest::newRow("test") << "objActionBoxTest"
                          << "Тестирование" << int(TaskBox::Test)
                          << QStringList{"Однократный тест", "Идентификатор ККТ",
                                         "Прогон / отрез чековой ленты", "Дисплей покупателя",
                                         "Денежный ящик"};
    QTest::newRow("tools") << "objActionBoxTools"
                           << "Инструменты" << int(TaskBox::Tools)
                           << QStringList{"Резервное копирование настроек ККТ", "Обновление ПО ККТ"};
    // The wizard test clicks index 0 of this box and the settings test index 1, so both depend on
    // this order.
    QTest::newRow("setup") << "objActionBoxSetup"
                           << "Настройка программы" << int(TaskBox::Setup)
                           << QStringList{"Интерфейс подключения", "Настройки", "О программе"};
}

void TestTaskPanel::boxesAndItemsInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(int, taskBox);
    QFETCH(QStringList, items);
    MainStackedWidget stack;
    TActionBox* actionBox = box(stack, name.toLatin1().constData());
    QVERIFY(actionBox);
    QCOMPARE(actionBox->header()->text(), title);
    QVERIFY(!actionBox->icon().isNull());
    // The program's own items in their order. An item not listed here is one of a page its library
    // added alone (as the README adds one): an item of the registry, standing by its place.
    QStringList own;
    // Holds the place of every item found, listed or not, while own keeps the listed ones only.
    // With places 10, 20, 25 and 30, where 25 belongs to an added page, own has three texts and
    // places has four numbers.
    QVector<int> places;
    for (const QString& text : textsOf(actionBox))
    {
        const int place = placeInRegistry(TaskBox(taskBox), text);
        // A place of -1 means that the panel shows an item the registry does not have for this
        // box.
        QVERIFY2(place >= 0, qPrintable(text));
        places << place;
        if (items.contains(text))
            own << text;
    }
    // Catches a listed item that is missing, doubled or out of order. Added items do not disturb
    // it, as they never enter own.
    QCOMPARE(own, items);
    // Added items are checked by this line: one with place 25 standing after 30 breaks the order.
    // Equal places pass, since is_sorted only objects to a value smaller than the one before it.
    QVERIFY(std::is_sorted(places.cbegin(), places.cend()));
    // Each item lives with the box it stands in.
    for (TActionLabel* item : itemsOf(actionBox))
        QCOMPARE(item->parentWidget(), static_cast<QWidget*>(actionBox));
}

void TestTaskPanel::columnsHoldTheirBoxes()
{
    MainStackedWidget stack;
    // A column that is not found gives an empty list, so the comparison fails with a readable
    // difference and nothing is dereferenced. Spacers have no widget and are left out.
    auto columnOf = [&stack](const char* layoutName)
    {
        QStringList names;
        auto* column = stack.widget(0)->findChild<QVBoxLayout*>(QString::fromLatin1(layoutName));
        for (int i = 0; column && i < column->count(); ++i)
            if (QWidget* widget = column->itemAt(i)->widget())
                names << widget->objectName();
        return names;
    };
    // The extra parentheses keep the commas of the braced list from being read as further
    // arguments of the QCOMPARE macro.
    QCOMPARE(columnOf("verticalLayout"), (QStringList{"objActionBoxRegistration", "objActionBoxReports",
                                                      "objActionBoxFN", "objActionBoxTest"}));
    QCOMPARE(columnOf("verticalLayout_2"),
             (QStringList{"objActionBoxProgram", "objActionBoxInspector", "objActionBoxInfo",
                          "objActionBoxTools", "objActionBoxSetup"}));
}

void TestTaskPanel::headersAreCaptions()
{
    MainStackedWidget stack;
    for (const char* name : Boxes)
    {
        TActionLabel* header = box(stack, name)->header();
        QVERIFY2(!header->isEnabled(), name);
        // The click is sent as real mouse events, which a disabled button ignores. The spy
        // therefore stays empty only while the header remains disabled.
        QSignalSpy clicks(header, &QAbstractButton::clicked);
        QTest::mouseClick(header, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
    }
}

void TestTaskPanel::narrowWindowWraps()
{
    MainStackedWidget stack;
    // Counts lines by the different top edges of the items: 17 items standing at tops 0, 24 and 48
    // make 3 lines. The tops can be compared because the items share one parent, the box.
    auto lines = [&stack]()
    {
        QSet<int> tops;
        for (TActionLabel* item : itemsOf(box(stack, "objActionBoxRegistration")))
            tops << item->geometry().top();
        return tops.size();
    };
    // The layout places the items only once the window is shown and its events are handled, hence
    // the wait for exposure and the short pauses before each count.
    stack.resize(1600, 900);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    QTest::qWait(50);
    const int wide = lines();
    stack.resize(420, 900);
    QTest::qWait(50);
    const int narrow = lines();
    // Only more lines than before are asked for, not an exact number, because the widths of the
    // texts depend on the font of the machine.
    QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 lines narrow, %2 wide").arg(narrow).arg(wide)));
    // No item is cut: each keeps the width of its whole text.
    for (TActionLabel* item : itemsOf(box(stack, "objActionBoxRegistration")))
        QVERIFY(item->width() >= item->fontMetrics().horizontalAdvance(item->text()));
}

void TestTaskPanel::inspectorModeAtStart()
{
    // Written before the stack is built: this test is about the state the stack starts in, and no
    // signal is sent.
    store().setValue("InspectorMode", 2);
    MainStackedWidget stack;
    QWidget* mainPage = stack.widget(0);
    // The stack is never shown, so isVisible() would be false for each box. isVisibleTo() tells
    // whether the box would appear if the main page did, which is false only when something below
    // that page was hidden.
    for (const char* name : HiddenForInspector)
        QVERIFY2(!box(stack, name)->isVisibleTo(mainPage), name);
    QVERIFY(box(stack, "objActionBoxInspector")->isVisibleTo(mainPage));
    QVERIFY(box(stack, "objActionBoxSetup")->isVisibleTo(mainPage));
    // The number is checked first, as the loop over the items would pass on an empty list.
    QCOMPARE(textsOf(box(stack, "objActionBoxInspector")).size(), 4);
    for (TActionLabel* item : itemsOf(box(stack, "objActionBoxInspector")))
        QVERIFY(item->isVisibleTo(mainPage));
    for (TActionLabel* item : itemsOf(box(stack, "objActionBoxSetup")))
        QVERIFY(item->isVisibleTo(mainPage));
}

void TestTaskPanel::inspectorModeFollowsTheSetting_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("visible");
    // The values are those of Qt::CheckState: 0 unchecked, 1 partially checked, 2 checked. Only 2
    // hides the boxes.
    QTest::newRow("unchecked") << 0 << true;
    QTest::newRow("partly checked") << 1 << true;
    QTest::newRow("checked") << 2 << false;
}

void TestTaskPanel::inspectorModeFollowsTheSetting()
{
    QFETCH(int, state);
    QFETCH(bool, visible);
    // The stack starts in the opposite mode, so the result has to come from the signal. For state
    // 2 the stored value is 0 and the boxes start visible; for 0 and 1 it is 2 and they start
    // hidden.
    store().setValue("InspectorMode", state == 2 ? 0 : 2);
    MainStackedWidget stack;
    QWidget* mainPage = stack.widget(0);
    // Through the program settings page's own signal, as the user's tick sends it.
    emit stack.getProgramSettingsPage()->signalInspectorMode(state);
    for (const char* name : HiddenForInspector)
        QCOMPARE(box(stack, name)->isVisibleTo(mainPage), visible);
    // Asked relative to its box and not to the page: with the box hidden, the item would count as
    // invisible to the page anyway, and its own hiding would go unchecked.
    TActionLabel* initFN = itemsOf(box(stack, "objActionBoxFN")).at(1);
    QCOMPARE(initFN->isVisibleTo(box(stack, "objActionBoxFN")), visible);
    QVERIFY(box(stack, "objActionBoxInspector")->isVisibleTo(mainPage));
    QVERIFY(box(stack, "objActionBoxSetup")->isVisibleTo(mainPage));
}

void TestTaskPanel::itemsLeadSomewhere()
{
    // An enabled item is joined to its page or slot; an item whose page is not built waits disabled.
    MainStackedWidget stack;
    QStringList joined;
    for (const char* name : Boxes)
    {
        for (TActionLabel* item : itemsOf(box(stack, name)))
        {
            if (item->isEnabled())
            {
                // The signal is named by its signature as text, so it must be spelled as Qt
                // normalises it, with the argument type and no spaces.
                QVERIFY2(SignalCount::receivers(item, "clicked(bool)") > 0, qPrintable(item->text()));
                joined << item->text();
            }
        }
    }
    // With every item disabled the loop above would check nothing, so these four are named as ones
    // that must be enabled and joined.
    for (const char* text : {"Сервис ФН", "Документация", "Интерфейс подключения", "Настройки"})
        QVERIFY2(joined.contains(text), text);
}

void TestTaskPanel::settingsItemShowsItsPage()
{
    MainStackedWidget stack;
    TActionLabel* settings = itemsOf(box(stack, "objActionBoxSetup")).at(1);
    settings->click();
    QCOMPARE(stack.currentIndex(), int(MainStackedWidget::ProgramSettingsPage));
}

void TestTaskPanel::documentationItemAsksForTheAddress()
{
    MainStackedWidget stack;
    // The spy has to exist before the click, as it records only what is emitted after it was made.
    QSignalSpy requests(&stack, &MainStackedWidget::signalGetSettings);
    itemsOf(box(stack, "objActionBoxInfo")).at(3)->click();
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).value<quint16>(), quint16(79));
}

void TestTaskPanel::interfaceItemOpensTheWizard()
{
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/plug-disconnect.png"));
    TActionLabel* item = itemsOf(box(stack, "objActionBoxSetup")).at(0);
    QVERIFY(!item->icon().isNull());
    QString title;
    connect(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalWizardCreated, this,
            [&title](QWidget* wizard)
            {
                // The signal comes while click() is still running. The zero timer puts the lambda
                // off until an event loop runs, which is the wizard's own, and reject() then ends
                // that loop so that click() can return. With the wizard as context, the lambda is
                // dropped if the wizard is deleted first.
                QTimer::singleShot(0, wizard,
                                   [wizard, &title]()
                                   {
                                       title = wizard->windowTitle();
                                       static_cast<QDialog*>(wizard)->reject();
                                   });
            });
    item->click();
    // No wait is needed here: click() returns only after the wizard has closed, so the title is
    // already filled in. It would be empty if no wizard had been created.
    QCOMPARE(title, QStringLiteral("Настройка интерфейса подключения ККТ"));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
}

void TestTaskPanel::taskItemsReachTheirCommands_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("text");
    QTest::newRow("logo") << "objActionBoxRegistration"
                          << "Логотип";
    QTest::newRow("shift report") << "objActionBoxReports"
                                  << "C\u043cенный отчёт";
    QTest::newRow("calculation report") << "objActionBoxInspector"
                                        << "Отчёт о текущем состоянии расчетов";
    QTest::newRow("one-off test") << "objActionBoxTest"
                                  << "Однократный тест";
    QTest::newRow("identification") << "objActionBoxTest"
                                    << "Идентификатор ККТ";
    // Pages that read the register before they come forward.
    QTest::newRow("logo page") << "objActionBoxProgram"
                               << "Логотип";
    QTest::newRow("state page") << "objActionBoxInfo"
                                << "О ресурсах и статусе";
}

void TestTaskPanel::taskItemsReachTheirCommands()
{
    // Unconnected, the task's command ends at once in the not-connected error: one box.
    QFETCH(QString, boxName);
    QFETCH(QString, text);
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QStringList boxes;
    // The presenter takes the place of the message box, so the error is recorded as text and no
    // modal box holds up click().
    TError::setPresenter([&boxes](const TError::Box& box) { boxes << box.text; });
    TActionLabel* target = nullptr;
    for (TActionLabel* item : itemsOf(box(stack, boxName.toLatin1().constData())))
        if (item->text() == text)
            target = item;
    QVERIFY(target);
    QVERIFY(target->isEnabled());
    target->click();
    TError::setPresenter(nullptr);
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first().contains(TError::codeLine(0x1000)));
    // The main page is still the current one: a page that first reads the register does not come
    // forward when that reading fails.
    QCOMPARE(stack.currentIndex(), 0);
}

// Makes the QApplication that widgets need and runs the slots. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTaskPanel)
#include "tst_taskpanel.moc"
