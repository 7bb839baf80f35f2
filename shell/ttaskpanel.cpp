/*
 * Fills the panel's boxes with clickable items from the page registry and connects each to the
 * page or task it opens. The work comes in two stages: fill() creates the items and queues one
 * join per item, and join() later runs the queue, so the panel can be shown before the stack has
 * its pages. addShellTasks() must have put the tasks in the registry before fill() reads it. Boxes
 * and some items are found again by object name or label text, so those strings have to agree
 * wherever they appear.
 */
#include "ttaskpanel.h"
#include "ui_ttaskpanel.h"

#include "flowlayout.h"
#include "formprogramsettings.h"
#include "mainstackedwidget.h"
#include "settingskeys.h"
#include "tactionbox.h"
#include "tactionlabel.h"
#include "tbasewidget.h"
#include "tpageregistry.h"

#include <QAbstractButton>

#include <algorithm>
#include <utility>

namespace
{
FlowLayout* createFlowLayout(TActionBox* box)
{
    auto* layout = new FlowLayout(-1, -1, -1);
    box->itemLayout()->addLayout(layout, 0);
    return layout;
}
} // namespace

TTaskPanel::TTaskPanel(QWidget* parent) : QWidget(parent), ui(new Ui::TTaskPanel)
{
    ui->setupUi(this);
}

TTaskPanel::~TTaskPanel()
{
    delete ui;
}

TActionBox* TTaskPanel::actionBox(const char* name) const
{
    return findChild<TActionBox*>(QString::fromLatin1(name));
}

void TTaskPanel::build(MainStackedWidget* stack)
{
    // fill() doesn't look at this flag itself, so calling it directly a second time would add
    // every item again.
    if (!boolFilled)
        fill(stack);
    join();
}

void TTaskPanel::join()
{
    // The queue is emptied before it runs: a second join() finds nothing and can't connect an item
    // twice, which would make one click act twice.
    const QVector<std::function<void()>> joins = std::move(qvecJoins);
    qvecJoins.clear();
    for (const auto& join : joins)
        join();
}

void TTaskPanel::joinPageItem(MainStackedWidget* stack, TActionLabel* item, int intIndex)
{
    qvecJoins.append(
        [stack, item, intIndex]()
        {
            const TPageEntry* entry = MainStackedWidget::pageRegistry().entry(intIndex);
            if (!entry)
            {
                // Without an entry there is nothing to open: the item stays in its box but gets no
                // connection.
                item->setEnabled(false);
                return;
            }
            // The page is found when clicked: one not built yet is built (and joined) then.
            QObject::connect(item, &QAbstractButton::clicked, stack,
                             [stack, intIndex, open = entry->open]()
                             {
                                 // Null when the stack gives no page or one that isn't a
                                 // TBaseWidget; the click then does nothing.
                                 auto* target = qobject_cast<TBaseWidget*>(stack->page(intIndex));
                                 if (!target)
                                     return;
                                 if (open)
                                     open(target);
                                 else
                                     target->slotGoToPage();
                             });
        });
}

void TTaskPanel::joinTaskItem(MainStackedWidget* stack, TActionLabel* item, void (*start)(QWidget* stack))
{
    qvecJoins.append(
        [stack, item, start]()
        {
            QObject::connect(item, &QAbstractButton::clicked, stack,
                             [stack, start]()
                             {
                                 // A task clicked before the stack is whole: its joins are made first.
                                 stack->completeBuild();
                                 // The function takes a QWidget, but the tasks in addShellTasks()
                                 // cast it back to MainStackedWidget without a check, so nothing
                                 // else may be passed here.
                                 start(stack);
                             });
        });
}

void TTaskPanel::fill(MainStackedWidget* stack)
{
    pStack = stack;
    struct BoxHeading
    {
        TaskBox box;
        const char* name;
        const char* icon;
        const char* title;
        // The box's items keep to its top instead of spreading over its height.
        bool stretch;
    };
    // Each name must belong to an existing box, which the loop below uses without a null check,
    // and must match the one in item(). A TaskBox without a row here gets none of its items shown.
    static const BoxHeading headings[] = {
        {TaskBox::Registration, "objActionBoxRegistration", ":/main/cashier24.png", "Регистрация", false},
        {TaskBox::Reports, "objActionBoxReports", ":/main/books24.png", "Отчёты", false},
        {TaskBox::FN, "objActionBoxFN", ":/main/shield24.png", "Фискальный накопитель", false},
        {TaskBox::Inspector, "objActionBoxInspector", ":/main/tax24.png", "Налоговый инспектор", false},
        {TaskBox::Program, "objActionBoxProgram", ":/main/gears24.png", "Программирование ККТ", true},
        {TaskBox::Info, "objActionBoxInfo", ":/main/information24.png", "Информация", false},
        {TaskBox::Test, "objActionBoxTest", ":/main/flash24.png", "Тестирование", false},
        {TaskBox::Tools, "objActionBoxTools", ":/main/tools24.png", "Инструменты", false},
        {TaskBox::Setup, "objActionBoxSetup", ":/main/preferences24.png", "Настройка программы", true},
    };

    // Every item the registry names, pages' and tasks' alike, in its box by its place.
    struct Item
    {
        TaskBox box;
        int place;
        const char* label;
        int page;
        void (*start)(QWidget* stack);
    };
    const TPageRegistry& registry = MainStackedWidget::pageRegistry();
    QVector<Item> items;
    for (const TPageEntry& entry : registry.entries())
        if (entry.box != TaskBox::None && entry.label)
            items.append({entry.box, entry.place, entry.label, entry.index, nullptr});
    // Tasks carry page -1 and a start function; pages carry an index and a null start, which is
    // how the loop below tells them apart.
    for (const TTaskEntry& task : registry.tasks())
        items.append({task.box, task.place, task.label, -1, task.start});
    // Sorted by place across all boxes at once; the loop below then picks out each box's items in
    // that order, so in the Test box the task at 10 comes before the one at 20. The sort is stable
    // and pages were added first, so a page comes before a task with the same place.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.place < b.place; });

    for (const BoxHeading& heading : headings)
    {
        TActionBox* box = actionBox(heading.name);
        box->setIcon(QPixmap(QString::fromLatin1(heading.icon)));
        box->header()->setText(QString::fromUtf8(heading.title));
        // A caption, not a button.
        box->header()->setEnabled(false);
        FlowLayout* layout = createFlowLayout(box);
        for (const Item& item : items)
        {
            if (item.box != heading.box)
                continue;
            TActionLabel* label = box->createItem(QString::fromUtf8(item.label), layout);
            if (item.start)
                joinTaskItem(stack, label, item.start);
            else
                joinPageItem(stack, label, item.page);
        }
        // Added after the last item, so the spare height gathers below the items.
        if (heading.stretch)
            box->addStretch();
    }

    // These lookups go by exact label, so they must follow the loop that makes the items, and a
    // label changed in the registry has to change here too. Without a match the pointer stays
    // null.
    pItemInterface = item(TaskBox::Setup, "Интерфейс подключения");
    pItemInitFN = item(TaskBox::FN, "Инициализация технологического ФН");
    pItemFirmwareUpdate = item(TaskBox::Tools, "Обновление ПО ККТ");
    pItemAboutProgram = item(TaskBox::Setup, "О программе");

    // Has to come after pItemInitFN is set, since that item is hidden or shown on its own as well
    // as with its box.
    applyInspectorMode(SettingsKeys::inspectorMode());
    boolFilled = true;
}

TActionLabel* TTaskPanel::item(TaskBox box, const char* label) const
{
    // Indexed by the numeric value of TaskBox, so the order here must follow the enum's.
    static const char* const names[] = {"",
                                        "objActionBoxRegistration",
                                        "objActionBoxReports",
                                        "objActionBoxFN",
                                        "objActionBoxInspector",
                                        "objActionBoxProgram",
                                        "objActionBoxInfo",
                                        "objActionBoxTest",
                                        "objActionBoxTools",
                                        "objActionBoxSetup"};
    TActionBox* holder = actionBox(names[int(box)]);
    if (!holder)
        return nullptr;
    const QString text = QString::fromUtf8(label);
    // The first exact match wins. The shift report's label begins with a Latin C, so the same word
    // typed wholly in Cyrillic would not find it.
    for (TActionLabel* each : holder->findChildren<TActionLabel*>())
        if (each->text() == text)
            return each;
    return nullptr;
}

// Each function captures nothing, which lets it be kept as a plain pointer. A place counts only
// against others in the same box.
void addShellTasks(TPageRegistry& registry)
{
    registry.addTask({TaskBox::Registration, "Логотип", 170, [](QWidget* s) {
                          static_cast<MainStackedWidget*>(s)->targetPrintLogo()->slotPrintLogo();
                      }});
    // Its first letter is the Latin C.
    registry.addTask({TaskBox::Reports, "Cменный отчёт", 30, [](QWidget* s) {
                          static_cast<MainStackedWidget*>(s)->targetShiftReport()->slotShiftReport();
                      }});
    registry.addTask({TaskBox::FN, "Сервис ФН", 10,
                      [](QWidget* s) { static_cast<MainStackedWidget*>(s)->slotServiceFN(); }});
    // fill() finds this item by its label to set pItemInitFN, so the two texts must stay the same.
    registry.addTask({TaskBox::FN, "Инициализация технологического ФН", 20,
                      [](QWidget* s) { static_cast<MainStackedWidget*>(s)->targetInitFN()->slotInitFN(); }});
    registry.addTask(
        {TaskBox::Inspector, "Отчёт о текущем состоянии расчетов", 10, [](QWidget* s) {
             static_cast<MainStackedWidget*>(s)->targetCalculationReport()->slotPrintCalculationReport();
         }});
    registry.addTask({TaskBox::Info, "Документация", 40,
                      [](QWidget* s) { static_cast<MainStackedWidget*>(s)->slotGetDocuments(); }});
    registry.addTask({TaskBox::Test, "Однократный тест", 10,
                      [](QWidget* s) { static_cast<MainStackedWidget*>(s)->targetTestCR()->slotTest(); }});
    registry.addTask({TaskBox::Test, "Идентификатор ККТ", 20, [](QWidget* s) {
                          static_cast<MainStackedWidget*>(s)->targetTestCR()->slotIdentificator();
                      }});
    registry.addTask({TaskBox::Setup, "Интерфейс подключения", 10,
                      [](QWidget* s) { static_cast<MainStackedWidget*>(s)->slotGoToSelectInterface(); }});
    registry.addTask({TaskBox::Setup, "Настройки", 20, [](QWidget* s) {
                          static_cast<MainStackedWidget*>(s)->getProgramSettingsPage()->slotProgramSettings();
                      }});
}

void TTaskPanel::applyInspectorMode(int intState)
{
    // The tax inspector sees only his own box and the program set-up.
    const bool visible = intState != 2;
    // The inspector's and set-up boxes aren't listed, so nothing here changes them. Null entries
    // are skipped, which covers pItemInitFN before fill() has run. Any state but 2 shows the whole
    // list again, even a widget hidden elsewhere.
    for (QWidget* widget :
         {static_cast<QWidget*>(actionBox("objActionBoxRegistration")),
          static_cast<QWidget*>(actionBox("objActionBoxReports")), static_cast<QWidget*>(pItemInitFN.data()),
          static_cast<QWidget*>(actionBox("objActionBoxFN")),
          static_cast<QWidget*>(actionBox("objActionBoxProgram")),
          static_cast<QWidget*>(actionBox("objActionBoxInfo")),
          static_cast<QWidget*>(actionBox("objActionBoxTest")),
          static_cast<QWidget*>(actionBox("objActionBoxTools"))})
        if (widget)
            widget->setVisible(visible);
}
