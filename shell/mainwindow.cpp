#include "mainwindow.h"

#include "mainstackedwidget.h"
#include "maintoolbar.h"
#include "pagestackpointer.h"
#include "settingskeys.h"
#include "tdevicechangenotifier.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>
#include <QToolBar>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

MainWindow::MainWindow() : QMainWindow(nullptr)
{
    QToolBar* toolBar = addToolBar(QStringLiteral("Управление"));
    toolBar->setObjectName(QStringLiteral("toolBarMain"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pMainToolBar = toolBar;
    QAction* home =
        toolBar->addAction(QIcon(QStringLiteral(":main/menu16.png")), QStringLiteral("Начальная страница"));
    home->setObjectName(QStringLiteral("actionHome"));
    toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    toolBar->hide();

    pMainStacked = new MainStackedWidget(nullptr);
    setCentralWidget(pMainStacked);
    pMainStackedWidget = pMainStacked;

    pMainStacked->initInterface();

    connect(toolBar, &QToolBar::customContextMenuRequested, this, &MainWindow::slotEmpty);
    connect(home, &QAction::triggered, this, &MainWindow::slotActionTriggered);
    connect(this, &MainWindow::signalGoToMainPage, pMainStacked, &MainStackedWidget::slotGoToMainPage);
    connect(this, &MainWindow::signalUSBDeviceNodesChanged, pMainStacked,
            &MainStackedWidget::slotUSBDeviceNodesChanged);

#ifndef Q_OS_WIN
    // Without the Windows device-change message, the kernel's device events (or a poll) say the same.
    pDeviceChange = new TDeviceChangeNotifier(this);
    connect(pDeviceChange, &TDeviceChangeNotifier::deviceNodesChanged, this,
            &MainWindow::signalUSBDeviceNodesChanged);
    pDeviceChange->start();
#endif

    restoreGeometrySettings();
    activateWindow();
}

MainWindow::~MainWindow()
{
    pMainStackedWidget = nullptr;
    pMainToolBar = nullptr;
}

void MainWindow::slotActionTriggered(bool)
{
    emit signalGoToMainPage();
}

void MainWindow::slotEmpty() {}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveGeometrySettings();
    event->accept();
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
#ifdef Q_OS_WIN
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg && msg->message == WM_DEVICECHANGE && msg->wParam == 0x0007 /* DBT_DEVNODES_CHANGED */)
        emit signalUSBDeviceNodesChanged();
#else
    Q_UNUSED(message)
#endif
    Q_UNUSED(eventType)
    Q_UNUSED(result)
    return false;
}

void MainWindow::saveGeometrySettings()
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.setValue(SettingsKeys::Pos, pos());
    settings.setValue(SettingsKeys::Size, size());
    settings.setValue(SettingsKeys::WindowState, saveState());
}

void MainWindow::restoreGeometrySettings()
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    const QPoint position = settings.value(SettingsKeys::Pos, QPoint(200, 200)).toPoint();
    const QSize windowSize = settings.value(SettingsKeys::Size, QSize(400, 400)).toSize();
    resize(windowSize);
    move(position);
    restoreState(settings.value(SettingsKeys::WindowState).toByteArray(), 0);
    // The tool bar belongs to the pages, never to the main page at start.
    hideToolBar();
}
