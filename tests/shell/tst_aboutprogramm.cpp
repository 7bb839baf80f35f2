// The about-program page: alone without a network, and in the page stack, whose start-up check
// runs against a local HTTPS server when the "Update" setting allows it.

#include "boxanswerer.h"
#include "errorboxes.h"
#include "formaboutprogramm.h"
#include "httpsserver.h"
#include "mainstackedwidget.h"
#include "programstore.h"
#include "screenshots.h"
#include "tactionlabel.h"
#include "updatemanifest.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    QLabel* label(QWidget* page, const char* name) const
    {
        return page->findChild<QLabel*>(QLatin1String(name));
    }
    TActionLabel* aboutItem(MainStackedWidget& stack) const
    {
        for (TActionLabel* item : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
            if (item->text() == QStringLiteral("О программе"))
                return item;
        return nullptr;
    }

    QTemporaryDir tmp;
    std::unique_ptr<HttpsTestServer> server;
};

void TestAboutProgramm::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

void TestAboutProgramm::init()
{
    store().clear();
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));
    server = std::make_unique<HttpsTestServer>();
    QVERIFY(server->start());
    server->trustInThisProcess();
    FormAboutProgramm::setManifestUrl(server->url("/manifest.json").toString());
}

void TestAboutProgramm::cleanup()
{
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
    QVERIFY(label(&page, "labelPng")->isHidden());
    QVERIFY(label(&page, "labelCheckUpdate")->isHidden());
}

void TestAboutProgramm::withoutAddressNothingIsAsked()
{
    FormAboutProgramm::setManifestUrl(QString());
    ErrorBoxes errors;
    BoxAnswerer answerer({});
    FormAboutProgramm page;
    page.show();
    auto* button = page.findChild<QPushButton*>(QStringLiteral("pushButtonFind"));
    QSignalSpy update(&page, &FormAboutProgramm::signalNotificationUpdateApp);
    QSignalSpy noUpdate(&page, &FormAboutProgramm::signalNotificationNotUpdateApp);

    page.slotAutoFind();
    QVERIFY(button->isEnabled());
    QVERIFY(label(&page, "labelCheckUpdate")->isHidden());

    // The button says at once that this build has no update source, with the information
    // icon: no search, no failure, no box.
    button->click();
    QVERIFY(button->isEnabled());
    QCOMPARE(label(&page, "labelCheckUpdate")->text(), QStringLiteral("Эта сборка не проверяет обновления"));
    QVERIFY(label(&page, "labelCheckUpdate")->isVisible() && label(&page, "labelPng")->isVisible());
    QVERIFY(!label(&page, "labelPng")->movie());
    QCOMPARE(label(&page, "labelPng")->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/main/info-16.png")).toImage());
    QCOMPARE(update.count() + noUpdate.count(), 0);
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
    route.chunkDelayMs = 50;
    server->setRoute("/manifest.json", route);
    ErrorBoxes errors;
    BoxAnswerer answerer({});
    MainStackedWidget stack;
    stack.resize(640, 480);
    auto* page = stack.widget(MainStackedWidget::AboutProgrammPage);
    QCOMPARE(page->objectName(), QStringLiteral("aboutProgrammPage"));
    QCOMPARE(label(page, "labelCheckUpdate")->text(), QStringLiteral("Поиск обновлений..."));
    stack.show();
    stack.setCurrentIndex(MainStackedWidget::AboutProgrammPage);
    QTRY_VERIFY(label(page, "labelCheckUpdate")->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    saveShot(&stack, QStringLiteral("about-searching.png"));

    QTRY_COMPARE_WITH_TIMEOUT(label(page, "labelCheckUpdate")->text(),
                              QStringLiteral("Используется обновлённая версия"), 20000);
    QCOMPARE(label(page, "labelPng")->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/main/info-16.png")).toImage());
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("pushButtonFind"))->isEnabled());
    QVERIFY(aboutItem(stack)->icon().isNull());
    QTest::qWait(50);
    QCOMPARE(answerer.seen.size(), 0);
    QCOMPARE(errors.count(), 0);
}

void TestAboutProgramm::startUpSkippedWhenSwitchedOff()
{
    HttpsTestServer::Route route;
    route.contentType = "application/json";
    route.body = manifest(QStringLiteral("linux"), QStringLiteral("1.0.0"), QString(), QByteArray());
    server->setRoute("/manifest.json", route);
    store().setValue(QStringLiteral("Update"), 1);
    BoxAnswerer answerer({QMessageBox::Close});
    MainStackedWidget stack;
    auto* page = stack.widget(MainStackedWidget::AboutProgrammPage);
    QVERIFY(label(page, "labelCheckUpdate")->isHidden());
    // Only the button asks; its request is the server's first.
    page->findChild<QPushButton*>(QStringLiteral("pushButtonFind"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 20000);
    QCOMPARE(answerer.seen.first().text, QStringLiteral("<h3>Используется обновлённая версия</h3>"));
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
    BoxAnswerer answerer({QMessageBox::No});
    MainStackedWidget stack;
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
    store().setValue(QStringLiteral("Update"), 1);
    MainStackedWidget stack;
    TActionLabel* item = aboutItem(stack);
    QVERIFY(item && item->isEnabled());
    item->click();
    QCOMPARE(stack.currentIndex(), int(MainStackedWidget::AboutProgrammPage));
}

QTEST_MAIN(TestAboutProgramm)
#include "tst_aboutprogramm.moc"
