/*
 * Paints a clock face from the stored time. slotSetTime() keeps the time and asks for a repaint;
 * paintEvent() draws in a 200-unit square centred on the origin, scaled to the widget's shorter
 * side, and turns the painter for each hand and mark.
 */
#include "analogclock.h"

#include <QPainter>

AnalogClock::AnalogClock(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Analog Clock"));
    resize(200, 200);
}

void AnalogClock::slotSetTime(QTime tme)
{
    tmeShown = tme;
    // Only schedules the repaint; Qt merges several calls into one.
    update();
}

void AnalogClock::paintEvent(QPaintEvent*)
{
    // Y grows downwards, so the negative tip points at twelve before any rotation.
    static const QPoint hourHand[3] = {QPoint(7, 8), QPoint(-7, 8), QPoint(0, -40)};
    static const QPoint minuteHand[3] = {QPoint(7, 8), QPoint(-7, 8), QPoint(0, -70)};
    const QColor hourColor(127, 0, 127);
    const QColor minuteColor(0, 127, 127, 191);
    // An invalid time reads as -1 in every field, as the clock shows before its first time.
    const int hour = tmeShown.isValid() ? tmeShown.hour() : -1;
    const int minute = tmeShown.isValid() ? tmeShown.minute() : -1;
    const int second = tmeShown.isValid() ? tmeShown.second() : -1;
    const int side = qMin(width(), height());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);
    painter.scale(side / 200.0, side / 200.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(hourColor);
    painter.save();
    // At 3:30 this is 30 * 3.5 = 105 degrees clockwise. Hours past twelve simply go round again.
    painter.rotate(30.0 * (hour + minute / 60.0));
    painter.drawConvexPolygon(hourHand, 3);
    painter.restore();

    painter.setPen(hourColor);
    for (int i = 0; i < 12; ++i)
    {
        painter.drawLine(88, 0, 96, 0);
        // Twelve turns of 30 degrees make a full circle, so the minute hand starts from unturned
        // axes.
        painter.rotate(30.0);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(minuteColor);
    painter.save();
    painter.rotate(6.0 * (minute + second / 60.0));
    painter.drawConvexPolygon(minuteHand, 3);
    painter.restore();

    painter.setPen(minuteColor);
    for (int j = 0; j < 60; ++j)
    {
        // Every fifth place already has an hour mark.
        if ((j % 5) != 0)
            painter.drawLine(92, 0, 96, 0);
        painter.rotate(6.0);
    }
}
