#ifndef TTASKPANEL_H
#define TTASKPANEL_H

// The main page: nine titled boxes of items through which the user reaches every other page and
// starts the tasks that have no page of their own; every item comes from the page registry. The inspector
// mode reduces it to the tax inspector's box and the program set-up.

#include "tpageregistry.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class MainStackedWidget;
class QAbstractButton;
class TActionBox;
class TActionLabel;

namespace Ui
{
class TTaskPanel;
}

class TTaskPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TTaskPanel(QWidget* parent = nullptr);
    ~TTaskPanel() override;

    // Fills the boxes and joins each item to its page, task or stack slot; applies the stored
    // inspector mode. Once, after the stack has added its pages.
    void build(MainStackedWidget* stack);
    // The two halves of build(), for a panel shown before the stack has its pages: the items and
    // the inspector mode first, their joins (in the same order) once the pages are there.
    void fill(MainStackedWidget* stack);
    void join();
    // 2 (the setting's box ticked) hides all but the inspector's box and the set-up box.
    void applyInspectorMode(int intState);
    TActionBox* actionBox(const char* name) const;
    // The item of a box by its label; null when there is none.
    TActionLabel* item(TaskBox box, const char* label) const;

    QAbstractButton* interfaceItem() const { return pItemInterface; }
    QAbstractButton* initFNItem() const { return pItemInitFN; }
    QAbstractButton* firmwareUpdateItem() const { return pItemFirmwareUpdate; }
    QAbstractButton* aboutProgramItem() const { return pItemAboutProgram; }

private:
    // The joins are kept until join(): each reaches its page, task or slot only then.
    // An item that opens its page through the page's entry in the registry: its opening slot
    // (the page reads the register first) or else the page's own slotGoToPage(); the page is
    // found (and built, if it was not yet) when clicked. Disabled when no page has that index.
    void joinPageItem(MainStackedWidget* stack, TActionLabel* item, int intIndex);
    // An item that starts one of the program's own tasks.
    void joinTaskItem(MainStackedWidget* stack, TActionLabel* item, void (*start)(QWidget* stack));

    Ui::TTaskPanel* ui;
    MainStackedWidget* pStack = nullptr;
    bool boolFilled = false;
    QVector<std::function<void()>> qvecJoins;
    QPointer<QAbstractButton> pItemInterface;
    QPointer<QAbstractButton> pItemInitFN;
    QPointer<QAbstractButton> pItemFirmwareUpdate;
    QPointer<QAbstractButton> pItemAboutProgram;
};

// The program's own tasks that the panel offers beside the pages, added to the page registry.
void addShellTasks(TPageRegistry& registry);

#endif // TTASKPANEL_H
