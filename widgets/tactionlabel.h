#ifndef TACTIONLABEL_H
#define TACTIONLABEL_H

// One clickable line of a task-panel box: an optional icon and a text, drawn flat like a link
// and raised under the mouse. As a box header it is disabled and serves as a caption.

#include <QToolButton>

class TActionLabel : public QToolButton
{
    Q_OBJECT
public:
    explicit TActionLabel(QWidget* parent = nullptr);
    TActionLabel(const QString& text, QWidget* parent = nullptr);
    ~TActionLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

#endif // TACTIONLABEL_H
