#ifndef ANALOGCLOCK_H
#define ANALOGCLOCK_H

#include <QTime>
#include <QWidget>

// A clock face with an hour and a minute hand. It has no timer: it shows the time it was last
// given until it is given another.
class AnalogClock : public QWidget
{
    Q_OBJECT

public:
    explicit AnalogClock(QWidget* parent = nullptr);

    QTime time() const { return tmeShown; }

public slots:
    void slotSetTime(QTime tme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTime tmeShown;
};

#endif // ANALOGCLOCK_H
