#ifndef QPROGRESSINDICATOR_H
#define QPROGRESSINDICATOR_H

// A spinning busy indicator of twelve rounded bars, each one twelfth fainter than the one before.

#include <QColor>
#include <QWidget>

class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit QProgressIndicator(QWidget* parent = nullptr);

    int animationDelay() const { return intDelay; }
    bool isAnimated() const { return intTimerId != -1; }
    bool isDisplayedWhenStopped() const { return boolDisplayedWhenStopped; }
    const QColor& color() const { return qcolor; }
    int angle() const { return intAngle; }

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

    // The geometry of one bar for an indicator of side w: inner radius, bar length, width, corner radius.
    struct BarGeometry
    {
        int innerRadius;
        int length;
        int width;
        int cornerRadius;
    };
    static BarGeometry barGeometry(int w);

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int intAngle = 0;
    int intTimerId = -1;
    int intDelay = 40;
    bool boolDisplayedWhenStopped = false;
    QColor qcolor = Qt::black;
};

#endif // QPROGRESSINDICATOR_H
