#include "tactionlabel.h"

TActionLabel::TActionLabel(QWidget* parent) : TActionLabel(QString(), parent) {}

TActionLabel::TActionLabel(const QString& text, QWidget* parent) : QToolButton(parent)
{
    setText(text);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TActionLabel::~TActionLabel() = default;

QSize TActionLabel::sizeHint() const
{
    // The whole text always: a flow layout places items in their size hints and never shrinks them.
    QSize size = QToolButton::sizeHint();
    const int textWidth = fontMetrics().horizontalAdvance(text()) + 12;
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 6;
    size.setWidth(qMax(size.width(), textWidth + iconWidth));
    return size;
}

QSize TActionLabel::minimumSizeHint() const
{
    return sizeHint();
}
