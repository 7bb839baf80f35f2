#ifndef QANIMATEDPLAINTEXTEDIT_H
#define QANIMATEDPLAINTEXTEDIT_H

// A QPlainTextEdit that can show a loading animation in the middle of its viewport, under its contents.

#include "tsbackgroundanimation.h"

#include <QPlainTextEdit>

class QAnimatedPlainTextEdit : public QPlainTextEdit, public TsBackgroundAnimation
{
    Q_OBJECT
public:
    explicit QAnimatedPlainTextEdit(QWidget* parent = nullptr);
    ~QAnimatedPlainTextEdit() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A scroll moves the painted pixels, the frame with them.
    void scrollContentsBy(int dx, int dy) override;
};

#endif // QANIMATEDPLAINTEXTEDIT_H
