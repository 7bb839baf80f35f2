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
};

#endif // QANIMATEDPLAINTEXTEDIT_H
