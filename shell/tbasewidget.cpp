#include "tbasewidget.h"

#include "maintoolbar.h"

#include <QStackedWidget>

TBaseWidget::TBaseWidget(QWidget* parent) : QWidget(parent) {}

TBaseWidget::~TBaseWidget() = default;

void TBaseWidget::slotGoToPage()
{
    // The main page hides the tool bar; any other page brings it back.
    showToolBar();

    // A page that is not (yet) in a stack has no index to ask for.
    auto* stack = qobject_cast<QStackedWidget*>(parentWidget());
    if (!stack)
        return;
    const int index = stack->indexOf(this);
    if (index < 0)
        return;
    emit signalShowMe(index);
}
