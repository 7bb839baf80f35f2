#ifndef QANIMATEDTABLEWIDGET_H
#define QANIMATEDTABLEWIDGET_H

// A QTableWidget that can show a loading animation in the middle of its viewport, under its contents.

#include "tsbackgroundanimation.h"

#include <QTableWidget>

class QAnimatedTableWidget : public QTableWidget, public TsBackgroundAnimation
{
    Q_OBJECT
public:
    explicit QAnimatedTableWidget(QWidget* parent = nullptr);
    ~QAnimatedTableWidget() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A scroll moves the painted pixels, the frame with them.
    void scrollContentsBy(int dx, int dy) override;
};

#endif // QANIMATEDTABLEWIDGET_H
