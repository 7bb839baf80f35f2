#include "qanimatedplaintextedit.h"

QAnimatedPlainTextEdit::QAnimatedPlainTextEdit(QWidget* parent)
    : QPlainTextEdit(parent), TsBackgroundAnimation(viewport())
{
    // Stays hidden and stopped until the owner asks for it with start() or show().
    setMovie(QStringLiteral(":/nakopa/loading.gif"));
    TsBackgroundAnimation::hide();
    TsBackgroundAnimation::stop();
}

QAnimatedPlainTextEdit::~QAnimatedPlainTextEdit() = default;

void QAnimatedPlainTextEdit::paintEvent(QPaintEvent* event)
{
    TsBackgroundAnimation::paint(event);
    QPlainTextEdit::paintEvent(event);
}

void QAnimatedPlainTextEdit::scrollContentsBy(int dx, int dy)
{
    QPlainTextEdit::scrollContentsBy(dx, dy);
    TsBackgroundAnimation::scrolled();
}
