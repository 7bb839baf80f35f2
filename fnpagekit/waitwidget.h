#ifndef WAITWIDGET_H
#define WAITWIDGET_H

// A working page's busy display: a line of text over the loading animation.

#include <QWidget>

class QMovie;

namespace Ui
{
class WaitWidget;
}

class WaitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaitWidget(QWidget* parent = nullptr);
    ~WaitWidget() override;

    void setText(const QString& text);
    QString text() const;
    // Starts the animation, then shows the widget.
    void start();
    // Hides the widget, then stops the animation.
    void stop();
    bool isAnimating() const;

private:
    Ui::WaitWidget* ui;
    QMovie* movie;
};

#endif // WAITWIDGET_H
