#ifndef TWINDOWMENU_H
#define TWINDOWMENU_H

// Items added to a top-level window's own menu, each with a command id. On Windows they go
// into the window's system menu and come back as WM_SYSCOMMAND (see commandOf()); elsewhere a
// menu of ours holds them, opened by Alt+Space or by a right click on the window where no
// child takes it. Either way the chosen id arrives in commandTriggered().

#include <QMap>
#include <QObject>
#include <QPoint>

class QMenu;
class QWidget;

class TWindowMenu : public QObject
{
    Q_OBJECT
public:
    explicit TWindowMenu(QWidget* window);
    ~TWindowMenu() override;

    void appendSeparator();
    void appendItem(int id, const QString& text);
    bool isItemEnabled(int id) const;

    // The menu of ours (none on Windows, where the system menu holds the items).
    QMenu* menu() const { return pMenu; }
    void popup(const QPoint& globalPos);

    // The command id of a native window message that chose one of the items, else -1.
    static int commandOf(const QByteArray& eventType, void* message);

signals:
    void commandTriggered(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* pWindow;
    QMenu* pMenu = nullptr;
    QMap<int, bool> qmapEnabled;
};

#endif // TWINDOWMENU_H
