/*
 * Draws a busy spinner from a timer and one angle. Starting creates the timer, a tick turns the
 * angle by 30 degrees and asks for a repaint, and painting derives the bars from that angle and
 * the widget's size. The timer id doubles as the running flag, with -1 meaning stopped.
 */
#include "qprogressindicator.h"

#include <QPainter>

QProgressIndicator::QProgressIndicator(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(25, 25);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation()
{
    intAngle = 0;
    // A second start keeps the running timer and just resets the angle.
    if (intTimerId == -1)
        intTimerId = startTimer(intDelay);
}

void QProgressIndicator::stopAnimation()
{
    if (intTimerId != -1)
        killTimer(intTimerId);
    intTimerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    // A timer's interval is fixed when it starts, so a running one is replaced and a stopped one
    // stays stopped.
    const bool running = intTimerId != -1;
    if (running)
        killTimer(intTimerId);
    intDelay = delay;
    intTimerId = running ? startTimer(intDelay) : -1;
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    boolDisplayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(QColor color)
{
    qcolor = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent*)
{
    intAngle = (intAngle + 30) % 360;
    update();
}

QProgressIndicator::BarGeometry QProgressIndicator::barGeometry(int w)
{
    // For w = 25, outer is 12, the inner radius int(4.56) = 4, the length 8, the width int(2.8) =
    // 2 and the corner radius 1.
    BarGeometry g;
    const int outer = int((w - 1) * 0.5);
    g.innerRadius = int((w - 1) * 0.5 * 0.38);
    g.length = outer - g.innerRadius;
    g.width = int(g.length * (w > 32 ? 0.23 : 0.35));
    g.cornerRadius = g.width / 2;
    return g;
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!boolDisplayedWhenStopped && !isAnimated())
        return;

    const int w = qMin(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BarGeometry g = barGeometry(w);

    for (int i = 0; i < 12; ++i)
    {
        QColor c = qcolor;
        c.setAlphaF(1.0 - (i / 12.0));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.save();
        p.translate(rect().center());
        p.rotate(intAngle - i * 30.0);
        p.drawRoundedRect(int(-g.width * 0.5), -(g.innerRadius + g.length), g.width, g.length, g.cornerRadius,
                          g.cornerRadius);
        p.restore();
    }
}
