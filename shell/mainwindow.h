#ifndef MAINWINDOW_H
#define MAINWINDOW_H

// kassadesk's one top-level window: a hidden tool bar with "Начальная страница" and the page stack,
// which owns everything else. It remembers its place and size and passes on the system's notice
// that devices came or went.

#include <QMainWindow>
#include <QRect>
#include <QVector>

class MainStackedWidget;
class TDeviceChangeNotifier;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Saves the window's place, size and tool bar state; what fails waits, and the caller, about
    // to let the window go, tells it (TSettingsSaver::settleBeforeLeaving).
    void saveGeometrySettings();
    void restoreGeometrySettings();

    // The window's place and size from the settings, brought onto the screens' available areas:
    // no larger than the screen it is on (the first one when it is on none), not smaller than
    // MinimumSize, and wholly on that screen.
    static QRect fitToScreens(const QPoint& position, const QSize& windowSize,
                              const QVector<QRect>& available);
    static constexpr int MinimumSize = 200;
    // The size of the first start, before any was saved.
    static constexpr int FirstWidth = 1100;
    static constexpr int FirstHeight = 720;
    // A saved tool bar state longer than this is not the program's own.
    static constexpr int MaxStateBytes = 64 * 1024;

    // Ended from outside (a signal): the window closes as when the person closes it, but no box
    // waits for an answer (what cannot be saved is logged): every box open is closed first.
    void endFromOutside();

    MainStackedWidget* stack() const { return pMainStacked; }
    TDeviceChangeNotifier* deviceChangeNotifier() const { return pDeviceChange; }

signals:
    void signalUSBDeviceNodesChanged();
    void signalGoToMainPage();

public slots:
    void slotActionTriggered(bool bln);
    void slotEmpty();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    MainStackedWidget* pMainStacked = nullptr;
    TDeviceChangeNotifier* pDeviceChange = nullptr;
    bool boolShownOnce = false;
    bool boolEndingFromOutside = false;
};

#endif // MAINWINDOW_H
