#ifndef TSBACKGROUNDANIMATION_H
#define TSBACKGROUNDANIMATION_H

// Paints a running movie in the middle of a widget, under whatever the widget draws itself.
// A view inherits it as a second base and calls paint() first from its paintEvent().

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

    bool isAnimationVisible() const { return boolVisible; }
    TsMovie* movie() const { return pMovie; }

private:
    QWidget* pTarget;
    bool boolVisible = false;
    TsMovie* pMovie = nullptr;
};

#endif // TSBACKGROUNDANIMATION_H
