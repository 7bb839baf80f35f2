#include "tsbackgroundanimation.h"

#include "tsmovie.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

TsBackgroundAnimation::TsBackgroundAnimation(QWidget* target) : pTarget(target) {}

TsBackgroundAnimation::~TsBackgroundAnimation()
{
    delete pMovie;
}

void TsBackgroundAnimation::setMovie(const QString& fileName)
{
    delete pMovie;
    pMovie = new TsMovie(fileName);
    boolVisible = true;
    // update(), never repaint(): a repaint paints the whole window's changes there and then, for
    // every frame and every show or hide; updates are painted together from the event loop.
    QObject::connect(pMovie, &TsMovie::frameChanged, pTarget, qOverload<>(&QWidget::update));
    pMovie->start();
}

void TsBackgroundAnimation::paint(QPaintEvent* event)
{
    if (!boolVisible || !pMovie)
        return;
    const QPixmap frame = pMovie->currentPixmap();
    if (frame.isNull())
        return;
    QRect r = frame.rect();
    r.moveCenter(pTarget->rect().center());
    if (r.intersects(event->rect()))
    {
        QPainter painter(pTarget);
        painter.drawPixmap(r.topLeft(), frame);
    }
}

void TsBackgroundAnimation::show()
{
    boolVisible = true;
    pTarget->update();
}

void TsBackgroundAnimation::hide()
{
    boolVisible = false;
    pTarget->update();
}

void TsBackgroundAnimation::start()
{
    if (pMovie)
    {
        pMovie->start();
        boolVisible = true;
    }
}

void TsBackgroundAnimation::stop()
{
    if (pMovie)
        pMovie->stop();
}
