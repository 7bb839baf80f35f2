#ifndef ERRORWIDGET_H
#define ERRORWIDGET_H

// A working page's error panel: the failed command's message in red.

#include <QWidget>

namespace Ui
{
class errorWidget;
}

class errorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit errorWidget(QWidget* parent = nullptr);
    ~errorWidget() override;

    // Sets the message, then shows the panel.
    void viewError(const QString& text);
    QString errorText() const;

private:
    Ui::errorWidget* ui;
};

#endif // ERRORWIDGET_H
