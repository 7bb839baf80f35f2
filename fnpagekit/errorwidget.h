#ifndef ERRORWIDGET_H
#define ERRORWIDGET_H

// A working page's error panel: the failed command's message in red under «Ошибка»; or, for what
// is no failure (a document found made at an earlier visit), the same panel under a plain heading.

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
    void viewNotice(const QString& text);
    QString errorText() const;

private:
    void setLook(bool boolError);

    Ui::errorWidget* ui;
};

#endif // ERRORWIDGET_H
