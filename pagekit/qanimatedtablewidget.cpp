#include "qanimatedtablewidget.h"

QAnimatedTableWidget::QAnimatedTableWidget(QWidget* parent)
    : QTableWidget(parent), TsBackgroundAnimation(viewport())
{
    // Stays hidden and stopped until the owner asks for it with start() or show().
    setMovie(QStringLiteral(":/nakopa/loading.gif"));
    TsBackgroundAnimation::hide();
    TsBackgroundAnimation::stop();
}

QAnimatedTableWidget::~QAnimatedTableWidget() = default;

void QAnimatedTableWidget::paintEvent(QPaintEvent* event)
{
    TsBackgroundAnimation::paint(event);
    QTableWidget::paintEvent(event);
}

void QAnimatedTableWidget::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    TsBackgroundAnimation::scrolled();
}
