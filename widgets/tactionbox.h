#ifndef TACTIONBOX_H
#define TACTIONBOX_H

// A task-panel box: a raised frame with an icon and a header caption on top, then the box's
// items. The items are created by the box into whichever layout the caller names, so an item
// may stand in another box's layout (and then lives with that box).

#include <QFrame>

class QLabel;
class QLayout;
class QVBoxLayout;
class TActionLabel;

class TActionBox : public QFrame
{
    Q_OBJECT
public:
    explicit TActionBox(QWidget* parent = nullptr);
    ~TActionBox() override;

    void setIcon(const QPixmap& pixmap);
    QPixmap icon() const;
    TActionLabel* header() const { return pHeader; }
    // The layout below the header into which the box's own layouts go.
    QVBoxLayout* itemLayout() const { return pItemLayout; }

    // A new item with this text, added to layout (the box's item layout when none is given).
    TActionLabel* createItem(const QString& text, QLayout* layout = nullptr);
    // A stretching spacer at the end of the box.
    void addStretch();

private:
    QLabel* pIconLabel;
    TActionLabel* pHeader;
    QVBoxLayout* pItemLayout;
};

#endif // TACTIONBOX_H
