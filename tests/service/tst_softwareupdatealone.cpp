// The firmware update page on its own, without the DFU service on the library path: every file
// check fails with "Ошибка открытия файла «…»" saying the service is missing, nothing is flashed
// and leaving asks nothing. Also
// the page's reading of the stored result and of a file's version word, and its check against
// a server that never answers: the error shown, and no report when the page goes meanwhile.

#include "formsoftwareupdate.h"
#include "httpsserver.h"
#include "programstore.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestSoftwareUpdateAlone : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    HttpsTestServer server;

    // The check's download, as the register's parameters 80 and 83 and its identification start it.
    static void startCheck(FormSoftwareUpdate& page, QString address)
    {
        QString name = QStringLiteral("fw.dfu");
        page.slotUpdateServer(FormSoftwareUpdate::SessionParameters, address);
        page.slotUpdateFile(FormSoftwareUpdate::SessionParameters, name);
        page.slotSessionCompleted(FormSoftwareUpdate::SessionAbout);
    }

    static QString text(FormSoftwareUpdate& page, const char* name)
    {
        return page.findChild<QLabel*>(QLatin1String(name))->text();
    }
    // What a file check says without the service.
    static QString noService(const QString& path)
    {
        return QStringLiteral("Ошибка открытия файла «%1»:\nслужба прошивки ККТ (DFU) не загружена. "
                              "Проверьте, что программа установлена полностью.")
            .arg(path);
    }
    static QPushButton* button(FormSoftwareUpdate& page, const char* name)
    {
        return page.findChild<QPushButton*>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        useTemporaryProgramStore(home.path() + QStringLiteral("/store"));
        store().setValue(QStringLiteral("dFolder"), home.path());
        QVERIFY(server.start());
        server.trustInThisProcess();
    }

    void init()
    {
        for (const char* key : {"stUpdate", "lsUpdate", "liUpdate", "vUpdate", "bUpdate", "flUpdate"})
            store().remove(QLatin1String(key));
    }

    void cleanup() { TDownloadManager::setStallTimeout(0); }

    void freshStore()
    {
        FormSoftwareUpdate page;
        page.show();
        page.slotViewPage();
        QCOMPARE(text(page, "labelCheckUpdate"), QStringLiteral("Поиск обновления ПО ККТ не производился"));
        QCOMPARE(text(page, "labelLastSearch"), QStringLiteral("Последний поиск обновлений: не определено"));
        QCOMPARE(text(page, "labelLastInstall"), QStringLiteral("Обновления устанавливались: не определено"));
        QVERIFY(!button(page, "pushButtonUpdate")->isVisible());
        QVERIFY(!button(page, "pushButtonSave")->isVisible());
    }

    // The register's address, port and file as the check asks for them: a whole address as it
    // was set before the port counted, a server's name with the port of parameter 81.
    void downloadAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("asked");
        const QString whole = QStringLiteral("https://upd.example.ru/fw/a.dfu");
        QTest::newRow("whole address") << whole << 8080 << whole;
        QTest::newRow("whole address, its own port")
            << "https://upd.example.ru:8443/a.dfu" << 8080 << "https://upd.example.ru:8443/a.dfu";
        QTest::newRow("plain http is left to be refused")
            << "http://upd.example.ru/a.dfu" << 8080 << "http://upd.example.ru/a.dfu";
        QTest::newRow("server and port") << "127.0.0.1" << 8080 << "https://127.0.0.1:8080/talvir77.dfu";
        QTest::newRow("server with its own port")
            << "upd.example.ru:9443" << 8080 << "https://upd.example.ru:9443/talvir77.dfu";
        QTest::newRow("server and folder")
            << " upd.example.ru/fw/ " << 4443 << "https://upd.example.ru:4443/fw/talvir77.dfu";
        QTest::newRow("server and file")
            << "upd.example.ru/fw/new.dfu" << 4443 << "https://upd.example.ru:4443/fw/new.dfu";
        QTest::newRow("no port") << "upd.example.ru" << 0 << "https://upd.example.ru/talvir77.dfu";
        QTest::newRow("nothing set") << "" << 8080 << "";
    }

    void downloadAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(QString, asked);
        QCOMPARE(FormSoftwareUpdate::downloadAddress(address, quint16(port), QStringLiteral("talvir77.dfu")),
                 asked);
    }

    // A check that fails stores its time, and the label shows it at once, not "не определено".
    void lastSearchAfterAFailedCheck_data()
    {
        QTest::addColumn<bool>("downloaded"); // false: the download itself failed
        QTest::addColumn<QString>("shown");
        QTest::newRow("download failed") << false << "Ошибка загрузки\n";
        QTest::newRow("file not accepted") << true << noService(home.path() + QLatin1Char('/'));
    }

    void lastSearchAfterAFailedCheck()
    {
        QFETCH(bool, downloaded);
        QFETCH(QString, shown);
        FormSoftwareUpdate page;
        page.show();
        page.slotViewPage();
        QCOMPARE(text(page, "labelLastSearch"), QStringLiteral("Последний поиск обновлений: не определено"));
        if (downloaded)
            page.slotDownloadsFinished();
        else
            page.slotError(shown);
        QCOMPARE(text(page, "labelCheckUpdate"), shown);
        QVERIFY(store().value(QStringLiteral("lsUpdate")).toDateTime().isValid());
        const QString last = text(page, "labelLastSearch");
        QVERIFY2(!last.endsWith(QStringLiteral("не определено")), qPrintable(last));
        QVERIFY2(last.contains(QString::number(QDate::currentDate().year())), qPrintable(last));
        // As the page shows it when opened again.
        page.slotViewPage();
        QCOMPARE(text(page, "labelLastSearch"), last);
    }

    void unknownStateLeavesTheLabelEmpty()
    {
        store().setValue(QStringLiteral("stUpdate"), 2);
        FormSoftwareUpdate page;
        page.show();
        page.slotViewPage();
        QVERIFY(button(page, "pushButtonUpdate")->isVisible());
        store().setValue(QStringLiteral("stUpdate"), 7);
        page.slotViewPage();
        QCOMPARE(text(page, "labelCheckUpdate"), QString());
        QVERIFY(button(page, "pushButtonUpdate")->isVisible());
    }

    void withoutTheServiceNoFileIsAccepted()
    {
        const QString path = home.path() + QStringLiteral("/any.dfu");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DfuSe");
        file.close();
        FormSoftwareUpdate::setOpenFileChooser([&](QWidget*, const QString&, const QString&, const QString&)
                                               { return path; });
        FormSoftwareUpdate page;
        page.show();
        QSignalSpy tests(&page, &FormSoftwareUpdate::signalTest);
        QSignalSpy holds(&page, &FormSoftwareUpdate::signalUpdateInProgress);
        button(page, "pushButtonUpdateFromFile")->click();
        QCOMPARE(text(page, "labelCheckUpdate"), noService(path));
        QVERIFY(!page.isInstalling());
        QCOMPARE(holds.count(), 0);

        // The found update, likewise: refused before test 3 would strand the register.
        store().setValue(QStringLiteral("stUpdate"), 2);
        store().setValue(QStringLiteral("flUpdate"), QStringLiteral("any.dfu"));
        page.slotViewPage();
        button(page, "pushButtonUpdate")->click();
        QCOMPARE(text(page, "labelCheckUpdate"), noService(path));
        QCOMPARE(tests.count(), 0);

        // A download that ended: the check fails, the state stays.
        page.slotDownloadsFinished();
        QCOMPARE(text(page, "labelCheckUpdate"), noService(home.path() + QLatin1Char('/')));
        QCOMPARE(store().value(QStringLiteral("stUpdate")).toInt(), 2);
        QVERIFY(store().value(QStringLiteral("lsUpdate")).toDateTime().isValid());

        // No operation of the missing service counts as running: leaving asks nothing.
        int asked = 0;
        FormSoftwareUpdate::setQuestion(
            [&](QWidget*, const QString&, const QString&)
            {
                ++asked;
                return false;
            });
        QCOMPARE(page.confirmAbortUpdate(), 0);
        QCOMPARE(asked, 0);
        FormSoftwareUpdate::setQuestion(nullptr);
        FormSoftwareUpdate::setOpenFileChooser(nullptr);
    }

    // A server that accepts and never answers: the check ends with the downloader's error after
    // its time-out, the buttons come back, and the next check runs to its end.
    void silentServerEndsTheCheck()
    {
        TDownloadManager::setStallTimeout(1000);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        FormSoftwareUpdate page;
        page.show();
        startCheck(page, QStringLiteral("https://127.0.0.1:%1/fw.dfu").arg(silent.serverPort()));
        QCOMPARE(text(page, "labelCheckUpdate"), QStringLiteral("Поиск обновлений."));
        QVERIFY(!button(page, "pushButtonFind")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(
            text(page, "labelCheckUpdate"),
            QStringLiteral("Ошибка загрузки «https://127.0.0.1:%1/fw.dfu»\n(сервер 127.0.0.1, "
                           "порт %1):\nсервер принял соединение, но за 1 с не прислал ни одного байта. "
                           "Повторите поиск позже.")
                .arg(silent.serverPort()),
            10000);
        QVERIFY(button(page, "pushButtonFind")->isEnabled());
        QCOMPARE(store().value(QStringLiteral("stUpdate")).toInt(), 1);

        HttpsTestServer::Route route;
        route.body = "not a DFU file";
        server.setRoute("/fw.dfu", route);
        startCheck(page, server.url("/fw.dfu").toString());
        // Downloaded and checked: without the DFU service no file passes.
        QTRY_COMPARE_WITH_TIMEOUT(text(page, "labelCheckUpdate"),
                                  noService(home.path() + QStringLiteral("/fw.dfu")), 10000);
        QVERIFY(button(page, "pushButtonFind")->isEnabled());
    }

    // The program closed while a download waits: nothing reaches the page after it is gone
    // (under the address sanitizer a late signal is a report and a failed test).
    void destroyedWithDownloadPending()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto* page = new FormSoftwareUpdate;
        page->show();
        startCheck(*page, QStringLiteral("https://127.0.0.1:%1/fw.dfu").arg(silent.serverPort()));
        QTRY_VERIFY(silent.hasPendingConnections());
        delete page;
        QTest::qWait(100);
        QVERIFY(QDir(home.path()).entryList({QStringLiteral("fw.dfu*")}, QDir::Files).isEmpty());
    }

    void versionWord_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<uint>("version");
        QTest::addColumn<uint>("build");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0x1234") << 0x1234 << 1u << 234u << "1.234";
        QTest::newRow("0x0123") << 0x0123 << 1u << 23u << "1.23";
        QTest::newRow("letter in the build") << 0x1A00 << 1u << 0u << "1.a00";
        QTest::newRow("0x1034") << 0x1034 << 1u << 34u << "1.034";
    }

    void versionWord()
    {
        QFETCH(int, word);
        QFETCH(uint, version);
        QFETCH(uint, build);
        QFETCH(QString, shown);
        quint32 v = 99;
        quint32 b = 99;
        QString text;
        FormSoftwareUpdate::splitVersion(word, &v, &b, &text);
        QCOMPARE(v, version);
        QCOMPARE(b, build);
        QCOMPARE(text, shown);
    }
};

QTEST_MAIN(TestSoftwareUpdateAlone)
#include "tst_softwareupdatealone.moc"
