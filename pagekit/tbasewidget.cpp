#include "tbasewidget.h"

#include "maintoolbar.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QWheelEvent>

namespace
{
// Passes a wheel event over an unfocused value widget on to the scroll area around it.
class TWheelGuard : public QObject
{
public:
    static TWheelGuard* instance()
    {
        static TWheelGuard guard;
        return &guard;
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::Wheel)
            return false;
        auto* widget = qobject_cast<QWidget*>(pWatched);
        if (!widget || widget->hasFocus())
            return false;
        // The turn goes to the scroll area the widget sits in, as if the widget were not there.
        for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
            {
                const auto* wheel = static_cast<QWheelEvent*>(pEvent);
                QWheelEvent passed(area->viewport()->mapFromGlobal(wheel->globalPosition().toPoint()),
                                   wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                   wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                   wheel->source());
                QCoreApplication::sendEvent(area->viewport(), &passed);
                return true;
            }
        // Outside a scroll area: ignored, so the parents may take it.
        pEvent->ignore();
        return true;
    }
};

void guardWheel(QWidget* widget)
{
    static const char* const Guarded = "kdWheelGuarded";
    if (widget->property(Guarded).toBool())
        return;
    widget->setProperty(Guarded, true);
    // A wheel turn must not give focus either, or the next turn would change the value.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(TWheelGuard::instance());
}
} // namespace

TBaseWidget::TBaseWidget(QWidget* parent) : QWidget(parent) {}

bool TBaseWidget::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::Show || pEvent->type() == QEvent::Polish)
    {
        for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
            guardWheel(box);
        for (QComboBox* box : findChildren<QComboBox*>())
            guardWheel(box);
        for (QAbstractSlider* slider : findChildren<QAbstractSlider*>())
            // A scroll bar is what the wheel is for.
            if (!slider->inherits("QScrollBar"))
                guardWheel(slider);
    }
    return QWidget::event(pEvent);
}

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
