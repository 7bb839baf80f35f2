#include "mainwindow.h"

#include "mainstackedwidget.h"
#include "maintoolbar.h"
#include "pagestackpointer.h"
#include "tdevicechangenotifier.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>
#include <QShowEvent>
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
    // Unconnected until the saved register answers; that is tried once the window is up.
    pMainStacked->interfaceSwitcher()->setNoInterface();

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

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (boolShownOnce)
        return;
    boolShownOnce = true;
    pMainStacked->startSavedConnection();
}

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
    settings.setValue(QStringLiteral("pos"), pos());
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("windowState"), saveState());
}

void MainWindow::restoreGeometrySettings()
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    const QPoint position = settings.value(QStringLiteral("pos"), QPoint(200, 200)).toPoint();
    const QSize windowSize = settings.value(QStringLiteral("size"), QSize(400, 400)).toSize();
    resize(windowSize);
    move(position);
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);
    // The tool bar belongs to the pages, never to the main page at start.
    hideToolBar();
}
