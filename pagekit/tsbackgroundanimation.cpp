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
    // The few small frames are decoded once: a movie that reads each frame from the file again
    // does so a dozen times a second for as long as the view waits.
    pMovie->setCacheMode(QMovie::CacheAll);
    boolVisible = true;
    QObject::connect(pMovie, &TsMovie::frameChanged, pTarget, [this] { frameChanged(); });
    pMovie->start();
}

QRect TsBackgroundAnimation::frameRect() const
{
    QRect r(QPoint(), pMovie->currentPixmap().size());
    r.moveCenter(pTarget->rect().center());
    return r;
}

void TsBackgroundAnimation::frameChanged()
{
    // update(), never repaint(): a repaint paints the whole window's changes there and then, for
    // every frame and every show or hide; updates are painted together from the event loop.
    // Only the frame's square: the whole view painted again for each frame cost the window's
    // thread more than the documents it waits for. A hidden frame paints nothing.
    if (!boolVisible)
        return;
    const QRect r = frameRect();
    pTarget->update(r | rectPainted);
    rectPainted = r;
}

void TsBackgroundAnimation::scrolled()
{
    if (boolVisible)
        pTarget->update();
}

void TsBackgroundAnimation::paint(QPaintEvent* event)
{
    if (!boolVisible || !pMovie)
        return;
    const QPixmap frame = pMovie->currentPixmap();
    if (frame.isNull())
        return;
    const QRect r = frameRect();
    rectPainted = r;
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
