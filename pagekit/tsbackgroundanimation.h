#ifndef TSBACKGROUNDANIMATION_H
#define TSBACKGROUNDANIMATION_H

// Paints a running movie in the middle of a widget, under whatever the widget draws itself.
// A view inherits it as a second base and calls paint() first from its paintEvent().

#include <QRect>

class QPaintEvent;
class QString;
class QWidget;
class TsMovie;

class TsBackgroundAnimation
{
public:
    explicit TsBackgroundAnimation(QWidget* target);
    virtual ~TsBackgroundAnimation();

    TsBackgroundAnimation(const TsBackgroundAnimation&) = delete;
    TsBackgroundAnimation& operator=(const TsBackgroundAnimation&) = delete;

    void setMovie(const QString& fileName);
    void paint(QPaintEvent* event);
    void show();
    void hide();
    void start();
    void stop();

    // The view's contents scrolled: the frame, moved with them, is painted in the middle again.
    void scrolled();

    bool isAnimationVisible() const { return boolVisible; }
    TsMovie* movie() const { return pMovie; }

private:
    // Where the current frame goes: its size centred in the target.
    QRect frameRect() const;
    // A new frame: only where the last one and this one lie is painted again.
    void frameChanged();

    QWidget* pTarget;
    QRect rectPainted;
    bool boolVisible = false;
    TsMovie* pMovie = nullptr;
};

#endif // TSBACKGROUNDANIMATION_H
