#ifndef MAINWINDOW_H
#define MAINWINDOW_H

// kassadesk's one top-level window: a hidden tool bar with "Начальная страница" and the page stack,
// which owns everything else. It remembers its place and size and passes on the system's notice
// that devices came or went.

#include <QMainWindow>

class MainStackedWidget;
class TDeviceChangeNotifier;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    void saveGeometrySettings();
    void restoreGeometrySettings();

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
};

#endif // MAINWINDOW_H
