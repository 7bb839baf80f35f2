#include "mainwindow.h"

#include "mainstackedwidget.h"
#include "maintoolbar.h"
#include "settingskeys.h"
#include "tafterexposure.h"
#include "tdevicechangenotifier.h"
#include "tendsignals.h"
#include "tsettingssaver.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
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
    // Unconnected until the saved register answers; that is tried once the window is up.
    pMainStacked->interfaceSwitcher()->setNoInterface();

    connect(toolBar, &QToolBar::customContextMenuRequested, this, &MainWindow::slotEmpty);
    connect(home, &QAction::triggered, this, &MainWindow::slotActionTriggered);
    connect(this, &MainWindow::signalGoToMainPage, pMainStacked, &MainStackedWidget::slotGoToMainPage);
    connect(this, &MainWindow::signalUSBDeviceNodesChanged, pMainStacked,
            &MainStackedWidget::slotUSBDeviceNodesChanged);

#ifndef Q_OS_WIN
    // Without the Windows device-change message, udev's device events say the same.
    pDeviceChange = new TDeviceChangeNotifier(this);
    connect(pDeviceChange, &TDeviceChangeNotifier::deviceNodesChanged, this,
            &MainWindow::signalUSBDeviceNodesChanged);
    pDeviceChange->start();
    // A monitor that hears nothing is not counted: the link then looks for itself, and often.
    const bool told = pDeviceChange->tellsEveryChange();
#else
    const bool told = true;
#endif
    // A register pulled out is told by the device change, which has the USB link look at once:
    // the joined link's own look, a wake-up each time, is then only a fallback.
    pMainStacked->interfaceSwitcher()->usbThread()->setDeviceChangesTold(told);

    restoreGeometrySettings();
}

MainWindow::~MainWindow()
{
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
    if (pMainStacked->isBuilt())
    {
        pMainStacked->startSavedConnection();
        return;
    }
    // The pages the main page leads to are built once the window is on screen, one a turn of the
    // event loop so that the window answers meanwhile; the saved register is joined after them,
    // as with a stack built whole.
    // A register the person joined meanwhile (the window answers while the pages come) is kept.
    TAfterExposure::schedule(windowHandle(),
                             [this]()
                             {
                                 pMainStacked->buildInTurns(
                                     [this]()
                                     {
                                         if (pMainStacked->getTypeInterface() == 0 &&
                                             !pMainStacked->interfaceSwitcher()->isConnecting())
                                             pMainStacked->startSavedConnection();
                                     });
                             });
}

void MainWindow::endFromOutside()
{
    boolEndingFromOutside = true;
    TEndSignals::closeBoxes();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveGeometrySettings();
    // What could not be saved during the run is tried once more; what still cannot be is told
    // while the window is up, and the person may stay to make room.
    if (!TSettingsSaver::settleBeforeLeaving(
            boolEndingFromOutside ? TSettingsSaver::Leaving::Signal : TSettingsSaver::Leaving::Close, this))
    {
        event->ignore();
        return;
    }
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
    // Told, if it fails, by the leaving that follows, in one box with whatever else waits.
    TSettingsSaver::save(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                         {qMakePair(QString(SettingsKeys::Pos), QVariant(pos())),
                          qMakePair(QString(SettingsKeys::Size), QVariant(size())),
                          qMakePair(QString(SettingsKeys::WindowState), QVariant(saveState()))},
                         TSettingsSaver::OnFailure::Wait);
}

QRect MainWindow::fitToScreens(const QPoint& position, const QSize& windowSize,
                               const QVector<QRect>& available)
{
    QRect screen = available.isEmpty() ? QRect(0, 0, 1024, 768) : available.first();
    for (const QRect& area : available)
        if (area.contains(position))
        {
            screen = area;
            break;
        }
    // A settings file may hold anything: a window larger than the screen would need a backing
    // store of gigabytes, one off every screen could not be reached.
    const int width = qBound(qMin(MinimumSize, screen.width()), windowSize.width(), screen.width());
    const int height = qBound(qMin(MinimumSize, screen.height()), windowSize.height(), screen.height());
    const int x = qBound(screen.left(), position.x(), screen.left() + screen.width() - width);
    const int y = qBound(screen.top(), position.y(), screen.top() + screen.height() - height);
    return QRect(x, y, width, height);
}

void MainWindow::restoreGeometrySettings()
{
    const QVariant savedPosition = SettingsKeys::value(SettingsKeys::Pos);
    const QVariant savedSize = SettingsKeys::value(SettingsKeys::Size);
    const QPoint position = savedPosition.canConvert<QPoint>() ? savedPosition.toPoint() : QPoint(200, 200);
    // The first start shows the whole task panel and a page without scroll bars; a smaller
    // screen gets all of itself.
    const QSize firstSize(FirstWidth, FirstHeight);
    QSize windowSize = savedSize.canConvert<QSize>() ? savedSize.toSize() : firstSize;
    if (!windowSize.isValid())
        windowSize = firstSize;
    QVector<QRect> available;
    for (const QScreen* screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    const QRect fitted = fitToScreens(position, windowSize, available);
    resize(fitted.size());
    move(fitted.topLeft());
    const QByteArray state = SettingsKeys::value(SettingsKeys::WindowState).toByteArray();
    if (state.size() <= MaxStateBytes)
        restoreState(state, 0);
    // The tool bar belongs to the pages, never to the main page at start.
    hideToolBar();
}
