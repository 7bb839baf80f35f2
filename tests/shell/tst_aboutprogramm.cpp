// The about-program page: alone without a network, in the page stack, whose start-up check runs
// against a local HTTPS server when the "Update" setting allows it, and in the main window at its
// first-start size, where every outcome's text is shown whole.

#include "boxanswerer.h"
#include "errorboxes.h"
#include "formaboutprogramm.h"
#include "httpsserver.h"
#include "mainstackedwidget.h"
#include "mainwindow.h"
#include "programstore.h"
#include "screenshots.h"
#include "tactionlabel.h"
#include "updatemanifest.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Each test gets a fresh local HTTPS server, and the manifest address, which is static in
// FormAboutProgramm, points to it from init() to cleanup(). Building a MainStackedWidget starts
// the update check, so the server's route and the "Update" setting must be in place before the
// stack is made. Results are read from the page's labels, from the boxes that BoxAnswerer saw and
// from the server's list of requests.
class TestAboutProgramm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageNamesTheProgram();
    void withoutAddressNothingIsAsked();
    void startUpWithoutUpdate();
    void startUpSkippedWhenSwitchedOff();
    void updateFoundAtStartUp();
    void taskPanelItemOpensThePage();
    void statusTextFitsTheWindow_data();
    void statusTextFitsTheWindow();

private:
    QLabel* label(QWidget* page, const char* name) const
    {
        // Finds the label by object name, so the names used in the tests must match those in the
        // form.
        return page->findChild<QLabel*>(QLatin1String(name));
    }
    TActionLabel* aboutItem(MainStackedWidget& stack) const
    {
        // The item is recognised by its visible text among those on the main page; null means that
        // no item carries it.
        for (TActionLabel* item : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
            if (item->text() == QStringLiteral("О программе"))
                return item;
        return nullptr;
    }

    QTemporaryDir tmp;
    // Replaced in init(), so the requests counted in a test are that test's own.
    std::unique_ptr<HttpsTestServer> server;
};

void TestAboutProgramm::initTestCase()
{
    // Qt needs this explicit call when resources are linked in from a static library.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    // The manifests are judged against this version: "1.0.0" counts as up to date, "2.0" as an
    // update. The version label shows it too.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

void TestAboutProgramm::init()
{
    store().clear();
    // Has to follow clear(), which would wipe it.
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));
    server = std::make_unique<HttpsTestServer>();
    QVERIFY(server->start());
    server->trustInThisProcess();
    FormAboutProgramm::setManifestUrl(server->url("/manifest.json").toString());
}

void TestAboutProgramm::cleanup()
{
    // Runs after failed tests too. By then the test function's own pages and stacks are gone, so
    // none of them outlives the server.
    server.reset();
    FormAboutProgramm::setManifestUrl(QString());
}

void TestAboutProgramm::pageNamesTheProgram()
{
    FormAboutProgramm page;
    QCOMPARE(label(&page, "labelName")->text(),
             QStringLiteral("<h3>") + QCoreApplication::applicationName() + QStringLiteral("</h3>"));
    QCOMPARE(label(&page, "labelVersion")->text(),
             QStringLiteral("Версия: 1.0.0\nРевизия: T-77F (FFD 1.05-1.1)"));
    // The page is never shown, so isVisible() would be false for every label; isHidden() tells
    // that these two were really hidden. The address is set at this point, so making the page
    // alone starts no search.
    QVERIFY(label(&page, "labelPng")->isHidden());
    QVERIFY(label(&page, "labelCheckUpdate")->isHidden());
}

void TestAboutProgramm::withoutAddressNothingIsAsked()
{
    // Takes away the address that init() has set, while the server keeps running, so that a stray
    // request would be counted at the end.
    FormAboutProgramm::setManifestUrl(QString());
    ErrorBoxes errors;
    BoxAnswerer answerer({});
    FormAboutProgramm page;
    page.show();
    auto* button = page.findChild<QPushButton*>(QStringLiteral("pushButtonFind"));
    QSignalSpy update(&page, &FormAboutProgramm::signalNotificationUpdateApp);
    QSignalSpy noUpdate(&page, &FormAboutProgramm::signalNotificationNotUpdateApp);

    // The automatic search stays silent when there is no address, whereas the button below has to
    // answer the person who pressed it.
    page.slotAutoFind();
    QVERIFY(button->isEnabled());
    QVERIFY(label(&page, "labelCheckUpdate")->isHidden());

    // The button says at once that this build has no update source, with the information
    // icon: no search, no failure, no box.
    button->click();
    QVERIFY(button->isEnabled());
    QCOMPARE(label(&page, "labelCheckUpdate")->text(), QStringLiteral("Эта сборка не проверяет обновления"));
    QVERIFY(label(&page, "labelCheckUpdate")->isVisible() && label(&page, "labelPng")->isVisible());
    // A QLabel shows either a movie or a pixmap; no movie here means that no search animation is
    // running.
    QVERIFY(!label(&page, "labelPng")->movie());
    // QPixmap has no comparison of its own, so the icons are compared as images, pixel by pixel.
    QCOMPARE(label(&page, "labelPng")->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/main/info-16.png")).toImage());
    QCOMPARE(update.count() + noUpdate.count(), 0);
    // Gives queued work a chance to run; without it the zeros below could merely mean that nothing
    // had happened yet.
    QTest::qWait(50);
    QCOMPARE(answerer.seen.size(), 0);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(server->requests().size(), 0);
}

void TestAboutProgramm::startUpWithoutUpdate()
{
    HttpsTestServer::Route route;
    route.contentType = "application/json";
    route.body = manifest(QStringLiteral("linux"), QStringLiteral("1.0.0"), QString(), QByteArray());
    // Slow enough to see the page searching.
    route.chunkSize = 16;
    // With 16 bytes to a chunk and 50 ms between chunks, a body of 160 bytes, for instance, would
    // take about half a second.
    route.chunkDelayMs = 50;
    server->setRoute("/manifest.json", route);
    ErrorBoxes errors;
    BoxAnswerer answerer({});
    MainStackedWidget stack;
    stack.resize(640, 480);
    auto* page = stack.widget(MainStackedWidget::AboutProgrammPage);
    QCOMPARE(page->objectName(), QStringLiteral("aboutProgrammPage"));
    // Read before any event is processed, so the search must already have begun while the stack
    // was being built.
    QCOMPARE(label(page, "labelCheckUpdate")->text(), QStringLiteral("Поиск обновлений..."));
    stack.show();
    stack.setCurrentIndex(MainStackedWidget::AboutProgrammPage);
    // A label is visible only when its page is the stack's current one, hence the switch above.
    QTRY_VERIFY(label(page, "labelCheckUpdate")->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    saveShot(&stack, QStringLiteral("about-searching.png"));

    QTRY_COMPARE_WITH_TIMEOUT(label(page, "labelCheckUpdate")->text(),
                              QStringLiteral("Используется обновлённая версия"), 20000);
    QCOMPARE(label(page, "labelPng")->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/main/info-16.png")).toImage());
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("pushButtonFind"))->isEnabled());
    // The item in the task panel gets an icon only for an update; updateFoundAtStartUp() checks
    // the opposite case.
    QVERIFY(aboutItem(stack)->icon().isNull());
    QTest::qWait(50);
    // An up-to-date result at start-up stays on the page. The same result after a click on the
    // button comes in a box, as the next test shows.
    QCOMPARE(answerer.seen.size(), 0);
    QCOMPARE(errors.count(), 0);
}

void TestAboutProgramm::startUpSkippedWhenSwitchedOff()
{
    HttpsTestServer::Route route;
    route.contentType = "application/json";
    route.body = manifest(QStringLiteral("linux"), QStringLiteral("1.0.0"), QString(), QByteArray());
    server->setRoute("/manifest.json", route);
    // The value 1 switches the start-up check off, contrary to what the key suggests. It is stored
    // before the stack is built, because the stack reads it then.
    store().setValue(QStringLiteral("Update"), 1);
    BoxAnswerer answerer({QMessageBox::Close});
    MainStackedWidget stack;
    auto* page = stack.widget(MainStackedWidget::AboutProgrammPage);
    QVERIFY(label(page, "labelCheckUpdate")->isHidden());
    // Only the button asks; its request is the server's first.
    page->findChild<QPushButton*>(QStringLiteral("pushButtonFind"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 20000);
    QCOMPARE(answerer.seen.first().text, QStringLiteral("<h3>Используется обновлённая версия</h3>"));
    // Exactly one request, the button's own, proves that start-up asked nothing.
    QCOMPARE(server->requests().size(), 1);
}

void TestAboutProgramm::updateFoundAtStartUp()
{
    HttpsTestServer::Route route;
    route.contentType = "application/json";
    route.body = manifest(QStringLiteral("linux"), QStringLiteral("2.0"), server->url("/setup.sh").toString(),
                          "signature");
    server->setRoute("/manifest.json", route);
    ErrorBoxes errors;
    // Answering No ends the matter at the question; no route is set for /setup.sh.
    BoxAnswerer answerer({QMessageBox::No});
    MainStackedWidget stack;
    // Waiting for the box also runs the event loop that brings the manifest in; the icon and the
    // label are checked after that.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 20000);
    QCOMPARE(answerer.seen.first().text, QStringLiteral("<h3>Доступна новая версия 2.0</h3>"));
    QCOMPARE(answerer.seen.first().informative, QStringLiteral("Загрузить обновление?"));
    QVERIFY(!aboutItem(stack)->icon().isNull());
    auto* page = stack.widget(MainStackedWidget::AboutProgrammPage);
    QCOMPARE(label(page, "labelCheckUpdate")->text(), QStringLiteral("Доступна новая версия 2.0"));
    QCOMPARE(errors.count(), 0);
}

void TestAboutProgramm::taskPanelItemOpensThePage()
{
    // Keeps the start-up check out of a test that is only about opening the page.
    store().setValue(QStringLiteral("Update"), 1);
    MainStackedWidget stack;
    TActionLabel* item = aboutItem(stack);
    QVERIFY(item && item->isEnabled());
    item->click();
    QCOMPARE(stack.currentIndex(), int(MainStackedWidget::AboutProgrammPage));
}

void TestAboutProgramm::statusTextFitsTheWindow_data()
{
    // `outcome` picks the way the page is brought to its text, and also names the screenshot.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("text");
    QTest::newRow("no update source") << "button"
                                      << "Эта сборка не проверяет обновления";
    QTest::newRow("failed search") << "error"
                                   << "Ошибка загрузки";
    QTest::newRow("up to date") << "none"
                                << "Используется обновлённая версия";
    // A long version number makes this text wider than a short one such as 2.0 would.
    QTest::newRow("update found") << "update"
                                  << "Доступна новая версия 2026.12.15.1000";
}

namespace
{
// Empty when the label's text, laid out as the label lays it out, lies inside the label and the
// label inside what the window shows of the page; else what sticks out.
QString cutOff(QLabel* text, QWidget* window)
{
    const QRect inside = text->contentsRect();
    // The same alignment and wrapping as the label's own. If a wrapped text needs 32 pixels in
    // height and the label has 16, the check below reports it.
    const int flags = int(text->alignment()) | (text->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = text->fontMetrics().boundingRect(inside, flags, text->text());
    if (!inside.contains(needed))
        return QStringLiteral("the text needs %1x%2, the label has %3x%4")
            .arg(needed.width())
            .arg(needed.height())
            .arg(inside.width())
            .arg(inside.height());
    // The page's scroll area shows part of the page, and the window part of that.
    QList<QWidget*> frames{window};
    // Goes up from the label and puts each scroll area's viewport before the window, so that what
    // a viewport cuts off is reported first.
    for (QWidget* above = text->parentWidget(); above; above = above->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(above))
            frames.prepend(area->viewport());
    for (QWidget* shown : frames)
    {
        // The label's rectangle in the frame's coordinates. A label 32 high at y 430 ends at 462
        // and so sticks out of a viewport 440 high.
        const QRect label(text->mapTo(shown, QPoint(0, 0)), text->size());
        if (!shown->rect().contains(label))
            return QStringLiteral("the label at %1,%2 %3x%4 leaves %5x%6")
                .arg(label.x())
                .arg(label.y())
                .arg(label.width())
                .arg(label.height())
                .arg(shown->width())
                .arg(shown->height());
    }
    return QString();
}
} // namespace

// At the size a first start gives the window, each outcome's text is there to read whole.
void TestAboutProgramm::statusTextFitsTheWindow()
{
    QFETCH(QString, outcome);
    QFETCH(QString, text);
    // No start-up check, so no late result can overwrite the text that this test puts on the page.
    store().setValue(QStringLiteral("Update"), 1);
    if (outcome == QLatin1String("button"))
        FormAboutProgramm::setManifestUrl(QString());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first start's size, as far as the screen allows.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen smaller than the first-start size the window is expected to take the available
    // size instead.
    QCOMPARE(window.size(), QSize(qMin(int(MainWindow::FirstWidth), screen.width()),
                                  qMin(int(MainWindow::FirstHeight), screen.height())));
    auto* stack = qobject_cast<MainStackedWidget*>(window.centralWidget());
    QVERIFY(stack);
    aboutItem(*stack)->click();
    auto* page = qobject_cast<FormAboutProgramm*>(stack->widget(MainStackedWidget::AboutProgrammPage));
    QVERIFY(page && page->isVisible());
    // This row goes through the real button, since the page chooses that text itself; the others
    // call the slot that a finished search would reach.
    if (outcome == QLatin1String("button"))
        page->findChild<QPushButton*>(QStringLiteral("pushButtonFind"))->click();
    else if (outcome == QLatin1String("error"))
        page->slotError(text);
    else if (outcome == QLatin1String("none"))
        page->slotNotificationNotUpdateApp(text);
    else
        page->slotNotificationUpdateApp(text);
    QLabel* status = label(page, "labelCheckUpdate");
    QCOMPARE(status->text(), text);
    QTRY_VERIFY(status->isVisible());
    // The layout may settle only after some events, so the check is repeated. cutOff() returns a
    // text rather than a bool so that a failure prints what sticks out and by how much.
    QTRY_COMPARE(cutOff(status, &window), QString());
    saveShot(&window, QStringLiteral("about-%1.png").arg(outcome));
}

QTEST_MAIN(TestAboutProgramm)
#include "tst_aboutprogramm.moc"
