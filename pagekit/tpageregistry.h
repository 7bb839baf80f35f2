#ifndef TPAGEREGISTRY_H
#define TPAGEREGISTRY_H

// The pages of the page stack as data: each page library contributes its entries through one
// function of its own (addReceiptsPages, addReportsPages, addServicePages), which the shell
// calls once, and the shell adds its own tasks. The stack builds its pages from the entries,
// the wiring joins them in their order, the task panel lays out every item from them.

#include <QVector>

class QWidget;
class TPageStack;

// The boxes of the task panel, in the order it shows them.
enum class TaskBox
{
    None,
    Registration,
    Reports,
    FN,
    Inspector,
    Program,
    Info,
    Test,
    Tools,
    Setup
};

struct TPageEntry
{
    // The stack index (TPageStack::PageIndex), or NextIndex for the next free one.
    int index;
    // The page's object name.
    const char* name;
    QWidget* (*create)();
    // The page's own requests and answers, before its common joins; also names the command
    // objects the page uses (TPageStack::joinCommand). Null for a page with none.
    void (*join)(QWidget* page, TPageStack& stack);
    // Its place among the stack's wiring rows, whose order some answers' receivers rely on:
    // rows run in rising order, the shell's own tasks holding theirs (TStackWiring).
    int order;
    // What its item in the task panel calls to open it (the page reads the register first);
    // null: the page comes to the front at once (TBaseWidget::slotGoToPage).
    void (*open)(QWidget* page) = nullptr;
    // Its item in the task panel: the box, the label and its place among the box's items (lower
    // first). No box: the page has no item of its own (another page or a slot opens it).
    TaskBox box = TaskBox::None;
    const char* label = nullptr;
    int place = 0;
};

// An item of the task panel that starts one of the program's own tasks instead of opening a page.
struct TTaskEntry
{
    TaskBox box;
    const char* label;
    int place;
    // Called with the page stack when the item is clicked.
    void (*start)(QWidget* stack);
};

// The usual factory and opening slot of an entry.
template <class Page> QWidget* createPage()
{
    return new Page;
}
template <class Page, void (Page::*Entry)()> void openBy(QWidget* page)
{
    (static_cast<Page*>(page)->*Entry)();
}

class TPageRegistry
{
public:
    static constexpr int NextIndex = -1;
    // Wiring order of a page whose joins depend on no other row.
    static constexpr int LastOrder = 1000;

    void add(TPageEntry entry);
    void addTask(TTaskEntry entry) { qvecTasks.append(entry); }
    // The entries in the order they were added.
    const QVector<TPageEntry>& entries() const { return qvecEntries; }
    const QVector<TTaskEntry>& tasks() const { return qvecTasks; }
    // Null when no page has this index.
    const TPageEntry* entry(int index) const;
    // One more than the highest index.
    int count() const;

private:
    QVector<TPageEntry> qvecEntries;
    QVector<TTaskEntry> qvecTasks;
};

#endif // TPAGEREGISTRY_H
