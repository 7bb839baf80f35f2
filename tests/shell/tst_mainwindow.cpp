// The main window: its remembered place, the hidden tool bar, the way home, device changes, and
// the pages built after it is up.
#include "fakelink.h"
#include "mainstackedwidget.h"
#include "maintoolbar.h"
#include "mainwindow.h"
#include "programstore.h"
#include "regsimrig.h"
#include "tactionlabel.h"
#include "tbasewidget.h"
#include "tdevicechangenotifier.h"
#include "terror.h"
#include "tinterfaceswitcher.h"
#include "ttaskpanel.h"
#include "usbthread.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

static QtMessageHandler previousHandler = nullptr;
static void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        previousHandler(type, context, message);
}

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void firstStartUsesDefaults();
    void restoresWhatWasSavedAtClose();
    void unknownWindowStateChangesNothing();
    void toolBarHiddenAfterRestart();
    void toolBarHasNoMenu();
    void homeActionLeadsToMainPage();
    void deviceChangeReachesTheStack();
    void usbLinkLooksOftenWhereNoChangeIsTold();
    void programWidePointers();
    void absentSavedRegisterIsToldOnceTheWindowIsUp();
    void pagesFollowOnceTheWindowIsUp();
    void eachItemOpensItsPageRightAfterTheStart_data();
    void eachItemOpensItsPageRightAfterTheStart();
    void pagesAreBuiltAtFirstUseBeforeTheWindowIsUp_data();
    void pagesAreBuiltAtFirstUseBeforeTheWindowIsUp();
    void geometryFitsTheScreens_data();
    void geometryFitsTheScreens();

private:
    static QSettings store()
    {
        return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    }
    QTemporaryDir qtmp;
};

void TestMainWindow::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    previousHandler = qInstallMessageHandler(quietHandler);
    QVERIFY(qtmp.isValid());
    useTemporaryProgramStore(qtmp.path());
}

void TestMainWindow::init()
{
    QSettings s(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    s.clear();
    s.setValue("Update", 1);
}

void TestMainWindow::firstStartUsesDefaults()
{
    MainWindow window;
    // Large enough for the task panel and a page without scroll bars, as far as the screen allows.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(qMin(1100, screen.width()), qMin(720, screen.height()));
    QCOMPARE(window.size(), size);
    QCOMPARE(window.pos(), QPoint(qMin(200, screen.right() + 1 - size.width()),
                                  qMin(200, screen.bottom() + 1 - size.height())));
    QVERIFY(pMainToolBar);
    QVERIFY(pMainToolBar->isHidden());
    QCOMPARE(pMainToolBar->windowTitle(), QString("Управление"));
}

void TestMainWindow::restoresWhatWasSavedAtClose()
{
    {
        MainWindow window;
        window.show();
        window.resize(640, 480);
        window.move(50, 60);
        QVERIFY(window.close());
    }
    QSettings s(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    QCOMPARE(s.value("size").toSize(), QSize(640, 480));
    QVERIFY(s.contains("pos"));
    QVERIFY(!s.value("windowState").toByteArray().isEmpty());
    const QPoint saved = s.value("pos").toPoint();
    MainWindow again;
    QCOMPARE(again.size(), QSize(640, 480));
    QCOMPARE(again.pos(), saved);
}

void TestMainWindow::unknownWindowStateChangesNothing()
{
    QSettings s(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    s.setValue("pos", QPoint(10, 20));
    s.setValue("size", QSize(500, 300));
    s.setValue("windowState", QByteArray("not a window state"));
    s.sync();
    MainWindow window;
    QCOMPARE(window.pos(), QPoint(10, 20));
    QCOMPARE(window.size(), QSize(500, 300));
    QVERIFY(pMainToolBar->isHidden());
}

void TestMainWindow::toolBarHiddenAfterRestart()
{
    {
        MainWindow window;
        window.show();
        showToolBar();
        QVERIFY(pMainToolBar->isVisible());
        window.close();
    }
    MainWindow again;
    again.show();
    QVERIFY(!pMainToolBar->isVisible());
}

void TestMainWindow::toolBarHasNoMenu()
{
    MainWindow window;
    QCOMPARE(pMainToolBar->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(pMainToolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(pMainToolBar->actions().size(), 1);
    QCOMPARE(pMainToolBar->actions().first()->text(), QString("Начальная страница"));
}

void TestMainWindow::homeActionLeadsToMainPage()
{
    MainWindow window;
    window.show();
    MainStackedWidget* stack = window.stack();
    auto* settingsPage = qobject_cast<TBaseWidget*>(stack->page(MainStackedWidget::ProgramSettingsPage));
    QVERIFY(settingsPage);
    settingsPage->slotGoToPage();
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::ProgramSettingsPage));
    QVERIFY(pMainToolBar->isVisible());
    int reads = 0;
    connect(stack, &MainStackedWidget::signalGetSettings, this,
            [&reads](quint16, QQueue<quint16>&) { ++reads; });
    pMainToolBar->actions().first()->trigger();
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::MainPage));
    QVERIFY(!pMainToolBar->isVisible());
    QCOMPARE(reads, 0); // the settings page is not a receipt page
}

void TestMainWindow::deviceChangeReachesTheStack()
{
    MainWindow window;
    QSignalSpy spy(&window, &MainWindow::signalUSBDeviceNodesChanged);
#ifndef Q_OS_WIN
    QVERIFY(window.deviceChangeNotifier());
    emit window.deviceChangeNotifier()->deviceNodesChanged();
    QCOMPARE(spy.count(), 1);
    // The window started listening as far as this system allows.
    TDeviceChangeNotifier probe;
    const TDeviceChangeNotifier::Mode here = probe.start();
    if (here == TDeviceChangeNotifier::Off)
        QSKIP("neither kernel device events nor a USB device folder on this system");
    QCOMPARE(window.deviceChangeNotifier()->mode(), here);
#endif
}

void TestMainWindow::usbLinkLooksOftenWhereNoChangeIsTold()
{
    MainWindow window;
    USBThread* link = window.stack()->interfaceSwitcher()->usbThread();
#ifndef Q_OS_WIN
    // A udev monitor with no daemon behind it (CI, containers) hears no register pulled out: the
    // joined link's own look is then what finds it gone, so it looks every 2 s, not every 30 s.
    const bool told = window.deviceChangeNotifier()->tellsEveryChange();
    QCOMPARE(told, QFile::exists(QStringLiteral("/run/udev/control")) ||
                       !qEnvironmentVariableIsEmpty("KD_USB_BUS_SOCKET"));
    QCOMPARE(link->watchMs(), told ? USBThread::WatchToldMs : USBThread::WatchMs);
#else
    QCOMPARE(link->watchMs(), USBThread::WatchToldMs);
#endif
}

void TestMainWindow::programWidePointers()
{
    {
        MainWindow window;
        QVERIFY(window.stack()->getProgramSettingsPage());
        QCOMPARE(window.stack()->getProgramSettingsPage()->objectName(), QString("programSettingsPage"));
    }
    QCOMPARE(pMainToolBar, nullptr);
}

void TestMainWindow::absentSavedRegisterIsToldOnceTheWindowIsUp()
{
    // A saved Wi-Fi register on a loopback port where nothing listens.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    {
        QSettings s = store();
        s.setValue("interface", 4u);
        s.setValue("ID", "00000099");
        s.setValue("protocol", 1u);
        s.setValue("ip", QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address());
        s.setValue("port", uint(port));
    }
    MainWindow window;
    TInterfaceSwitcher* switcher = window.stack()->interfaceSwitcher();
    QStringList events;
    QString notice;
    struct ShowRecorder : QObject
    {
        QStringList* events;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                *events << QStringLiteral("shown");
            return false;
        }
    } recorder;
    recorder.events = &events;
    window.installEventFilter(&recorder);
    connect(switcher->usbReconnection(), &TUSBReconnection::signalTryFailed, this,
            [&events]() { events << QStringLiteral("try failed"); });
    connect(switcher, &TInterfaceSwitcher::signalNotice, this,
            [&events, &notice](const QString& text)
            {
                events << QStringLiteral("notice");
                notice = text;
            });
    // Nothing is tried before the window is up, and a command meanwhile ends at once.
    QCOMPARE(switcher->interfaceType(), InterfaceType::None);
    QVERIFY(!switcher->usbReconnection()->isRunning());

    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 15000);
    // The window came up before the first try ended; one notice follows that end, saying that
    // the program goes on looking (it does, with the mark that says so).
    QCOMPARE(events.first(), QStringLiteral("shown"));
    QCOMPARE(events.mid(1), (QStringList{QStringLiteral("notice"), QStringLiteral("try failed")}));
    QVERIFY2(notice.contains(QStringLiteral("00000099")) && notice.contains(QStringLiteral("Wi-Fi")) &&
                 notice.contains(QStringLiteral("ищет")) &&
                 notice.contains(QStringLiteral("«Интерфейс подключения»")),
             qPrintable(notice));
    QCOMPARE(switcher->interfaceType(), InterfaceType::None);
    QVERIFY(switcher->isRestoring());
    QCOMPARE(switcher->interfaceIconName(), TInterfaceSwitcher::lookingIconName());
    // The keys stay: the next start tries the same register.
    QCOMPARE(store().value("ID").toString(), QStringLiteral("00000099"));
}

namespace
{
// The program's own start: the stack holds its main page only until the window is on screen.
struct PagesAfterExposure
{
    PagesAfterExposure() { MainStackedWidget::setPagesAfterExposure(true); }
    ~PagesAfterExposure() { MainStackedWidget::setPagesAfterExposure(false); }
};

TActionLabel* taskItem(MainStackedWidget* stack, const QString& text)
{
    for (TActionLabel* item : stack->widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
        if (item->text() == text)
            return item;
    return nullptr;
}

// The pages built so far (the main page not counted).
int builtPages(MainStackedWidget* stack)
{
    int built = 0;
    for (int i = 1; i < stack->count(); ++i)
        built += qobject_cast<TBaseWidget*>(stack->widget(i)) ? 1 : 0;
    return built;
}

// Counts the pages built in each turn of the window thread's event loop until the stack is
// whole: a call queued anew at every turn looks at what the turn before it built.
struct TurnProbe : QObject
{
    explicit TurnProbe(MainStackedWidget* stack) : stack(stack), last(builtPages(stack)) { queue(); }
    void queue()
    {
        QMetaObject::invokeMethod(
            this,
            [this]()
            {
                const int built = builtPages(stack);
                mostInOneTurn = qMax(mostInOneTurn, built - last);
                last = built;
                ++turns;
                if (!stack->isBuilt())
                    queue();
            },
            Qt::QueuedConnection);
    }
    MainStackedWidget* stack;
    int last;
    int mostInOneTurn = 0;
    int turns = 0;
};

void verifyWholeStack(MainStackedWidget* stack, int current = MainStackedWidget::MainPage)
{
    QVERIFY(stack->isBuilt());
    QCOMPARE(stack->count(), MainStackedWidget::pageCount());
    for (int i = 0; i < stack->count(); ++i)
    {
        QCOMPARE(stack->widget(i)->objectName(), QString::fromLatin1(MainStackedWidget::PageNames[i]));
        QCOMPARE(stack->widget(i)->parentWidget(), static_cast<QWidget*>(stack));
    }
    QCOMPARE(stack->currentIndex(), current);
}
} // namespace

void TestMainWindow::pagesFollowOnceTheWindowIsUp()
{
    PagesAfterExposure program;
    MainWindow window;
    MainStackedWidget* stack = window.stack();
    // Before the window is up: the main page with all its items, no other page built yet.
    QCOMPARE(builtPages(stack), 0);
    QVERIFY(!stack->isBuilt());
    TActionLabel* copy = taskItem(stack, QStringLiteral("Копия документа"));
    QVERIFY(copy);
    QVERIFY(taskItem(stack, QStringLiteral("Интерфейс подключения")));
    QCOMPARE(stack->taskPanel()->interfaceItem()->text(), QStringLiteral("Интерфейс подключения"));

    // The window is exposed (and its main page painted) before the other pages are built.
    struct ExposeRecorder : QObject
    {
        MainStackedWidget* stack = nullptr;
        int exposures = 0;
        bool builtAtFirst = true;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && exposures++ == 0)
                builtAtFirst = stack->isBuilt();
            return false;
        }
    } recorder;
    recorder.stack = stack;
    window.createWinId();
    window.windowHandle()->installEventFilter(&recorder);
    TurnProbe turns(stack);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(stack->isBuilt());
    QVERIFY(recorder.exposures > 0);
    QVERIFY(!recorder.builtAtFirst);
    // The pages came one a turn of the event loop, the window's events taken between them.
    QVERIFY2(turns.mostInOneTurn <= 1, qPrintable(QString::number(turns.mostInOneTurn)));
    QVERIFY(turns.turns >= MainStackedWidget::pageCount() - 1);
    verifyWholeStack(stack);
    // The items reach the pages built after them.
    QVERIFY(copy->isEnabled());
    copy->click();
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::PrintBufferDocumentFNPage));
    pMainToolBar->actions().first()->trigger();
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::MainPage));
    taskItem(stack, QStringLiteral("Настройки"))->click();
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::ProgramSettingsPage));
}

void TestMainWindow::eachItemOpensItsPageRightAfterTheStart_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("index");
    for (const TPageEntry& entry : MainStackedWidget::pageRegistry().entries())
        if (entry.box != TaskBox::None && entry.label)
            QTest::newRow(entry.name) << int(entry.box) << QString::fromUtf8(entry.label) << entry.index;
    // The one task that opens a page.
    QTest::newRow("settings task") << int(TaskBox::Setup) << QStringLiteral("Настройки")
                                   << int(MainStackedWidget::ProgramSettingsPage);
}

void TestMainWindow::eachItemOpensItsPageRightAfterTheStart()
{
    QFETCH(int, box);
    QFETCH(QString, label);
    QFETCH(int, index);
    PagesAfterExposure program;
    // A register on a link of the program's own, joined before the window is up, so that the
    // pages that read it first have their answers.
    FakeLink link;
    SimulatedRegister reg(link);
    // An agent of every kind, so that the agent pages have their cashier dialog.
    reg.registerCore()->modifyState([](regsim::RegisterState& state) { state.agentKinds = 0x7F; });
    link.setDeviceList({QStringLiteral("fake"), QStringLiteral("Fake register"), QStringLiteral("00000001")});
    QStringList boxes;
    TError::setPresenter([&boxes](const TError::Box& box) { boxes << box.text; });
    {
        MainWindow window;
        MainStackedWidget* stack = window.stack();
        stack->interfaceSwitcher()->setLink(InterfaceType::RS232, &link);
        stack->connectByType(quint8(InterfaceType::RS232), QStringLiteral("00000001"));
        QTRY_COMPARE(stack->getTypeInterface(), quint8(InterfaceType::RS232));
        TActionLabel* item = stack->taskPanel()->item(TaskBox(box), label.toUtf8().constData());
        QVERIFY(item);
        // A page that asks the person something first (a receipt's cashier) is answered.
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this,
                []()
                {
                    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                        dialog->accept();
                });
        answerer.start(20);
        window.show();
        // Clicked at once: the page is not built yet, and nothing of the click is lost.
        QVERIFY(!stack->isBuilt());
        QVERIFY(item->isEnabled());
        item->click();
        QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), index, 10000);
        QCOMPARE(stack->widget(index)->objectName(),
                 QString::fromLatin1(MainStackedWidget::PageNames[index]));
        QVERIFY(stack->widget(index)->isVisible());
        QTRY_VERIFY(stack->isBuilt());
        verifyWholeStack(stack, index);
        // The register joined meanwhile is kept once the stack is whole.
        QCOMPARE(stack->getTypeInterface(), quint8(InterfaceType::RS232));
    }
    TError::setPresenter(nullptr);
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
}

void TestMainWindow::pagesAreBuiltAtFirstUseBeforeTheWindowIsUp_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("settings page") << QStringLiteral("page");
    QTest::newRow("popup") << QStringLiteral("popup");
    QTest::newRow("pause dialog") << QStringLiteral("pause");
}

void TestMainWindow::pagesAreBuiltAtFirstUseBeforeTheWindowIsUp()
{
    QFETCH(QString, use);
    PagesAfterExposure program;
    MainWindow window;
    MainStackedWidget* stack = window.stack();
    QVERIFY(!stack->isBuilt());
    // Asked for before the window is up, a member is there, built alone (a page with the rows
    // of the wiring up to its own); the rest follows once the window is up.
    if (use == QLatin1String("page"))
    {
        FormProgramSettings* settings = stack->getProgramSettingsPage();
        QVERIFY(settings);
        QCOMPARE(settings->objectName(), QStringLiteral("programSettingsPage"));
        QVERIFY(builtPages(stack) < MainStackedWidget::pageCount() - 1);
    }
    else
    {
        if (use == QLatin1String("popup"))
            QVERIFY(stack->popup());
        else
            QVERIFY(stack->pauseDialog());
        QCOMPARE(builtPages(stack), 0);
    }
    QVERIFY(!stack->isBuilt());
    QWidget* settings = stack->getProgramSettingsPage();
    auto* popup = stack->popup();
    auto* pause = stack->pauseDialog();
    // Showing the window builds the rest, nothing twice.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(stack->isBuilt());
    verifyWholeStack(stack);
    QCOMPARE(stack->widget(MainStackedWidget::ProgramSettingsPage), settings);
    QCOMPARE(stack->popup(), popup);
    QCOMPARE(stack->pauseDialog(), pause);
    taskItem(stack, QStringLiteral("Копия документа"))->click();
    QCOMPARE(stack->currentIndex(), int(MainStackedWidget::PrintBufferDocumentFNPage));
}

void TestMainWindow::geometryFitsTheScreens_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("fitted");
    // Two screens side by side; the second one's task bar takes 40 pixels at its foot.
    QTest::newRow("kept as it was") << QPoint(120, 130) << QSize(520, 440) << QRect(120, 130, 520, 440);
    QTest::newRow("absurd size") << QPoint(0, 0) << QSize(100000, 100000) << QRect(0, 0, 1024, 768);
    QTest::newRow("negative size") << QPoint(10, 10) << QSize(-5, -5) << QRect(10, 10, 200, 200);
    QTest::newRow("off every screen") << QPoint(50000, -70000) << QSize(520, 440) << QRect(504, 0, 520, 440);
    QTest::newRow("hanging over the edge")
        << QPoint(900, 700) << QSize(520, 440) << QRect(504, 328, 520, 440);
    QTest::newRow("on the second screen")
        << QPoint(1100, 100) << QSize(3000, 3000) << QRect(1024, 0, 1280, 984);
}

void TestMainWindow::geometryFitsTheScreens()
{
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QRect, fitted);
    const QVector<QRect> screens{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 984)};
    QCOMPARE(MainWindow::fitToScreens(position, size, screens), fitted);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
