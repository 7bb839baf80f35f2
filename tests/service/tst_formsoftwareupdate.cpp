// The firmware update page end to end, offscreen: the page stack joined to the register on the
// stand-in libusb-0.1, the firmware published on a local HTTPS server, our DFU service
// (libSTDFUService.so beside kassadesk) over the stand-in libusb-1.0 playing the boot loader.
// Test 3 makes the register leave the bus for its boot loader (the simulator's hook), and the
// boot loader's manifestation brings it back with the file's build. The files lie where a
// person has them: the program's default data folder (…/Quorvane/Кассадеск/) and ~/Загрузки.

#include "dfufilewriter.h"
#include "errorboxes.h"
#include "formsoftwareupdate.h"
#include "httpsserver.h"
#include "regsimdfu.h"
#include "stackregsim.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

using dfu::DfuFileWriter;

namespace
{
constexpr quint32 Flash = 0x08000000;
constexpr int FirmwareSize = 6 * 2048 + 100;

struct Swap
{
    regsim::RegisterSimulator* sim = nullptr;
    int usbIndex = 0;
    quint32 build = 0;
};

void comeBack(void* context)
{
    // The boot loader has left the bus: the register starts again with the new firmware.
    auto* swap = static_cast<Swap*>(context);
    const quint32 build = swap->build;
    swap->sim->modifyState([build](regsim::RegisterState& state) { state.build = build; });
    regsim_usb_replug(swap->usbIndex);
}
} // namespace

class TestFormSoftwareUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    QString folder;
    HttpsTestServer server;
    DfuFileWriter firmware;
    std::unique_ptr<StackRegsim> rig;
    Swap swap;

    FormSoftwareUpdate* page() const
    {
        return static_cast<FormSoftwareUpdate*>(rig->stack->page(MainStackedWidget::SoftwareUpdatePage));
    }
    QString message() const { return page()->findChild<QLabel*>(QStringLiteral("labelCheckUpdate"))->text(); }
    QPushButton* button(const char* name) const
    {
        return page()->findChild<QPushButton*>(QLatin1String(name));
    }
    int tests3() const
    {
        int n = 0;
        for (const auto& entry : rig->sim->commandLog())
            n += entry.command == 0x65 && entry.data == QByteArray::fromHex("0300") ? 1 : 0;
        return n;
    }
    std::vector<uint8_t> flashed() const
    {
        std::vector<uint8_t> out(FirmwareSize);
        regsim_dfu_read(0, Flash, out.data(), out.size());
        return out;
    }

    // With KD_SHOTS_DIR set (a run under a real X server), the window as the user sees it.
    void shot(const char* name)
    {
        const QString dir = qEnvironmentVariable("KD_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(150);
        QScreen* screen = rig->stack->screen();
        QVERIFY(screen->grabWindow(rig->stack->winId()).save(dir + QLatin1Char('/') + QLatin1String(name)));
    }

    // The register's firmware, then the page opened from its item.
    bool openWith(quint16 version, quint16 build)
    {
        rig->sim->modifyState(
            [=](regsim::RegisterState& state)
            {
                state.version = version;
                state.build = build;
            });
        return rig->open(QStringLiteral("Обновление ПО ККТ"), MainStackedWidget::SoftwareUpdatePage);
    }

    bool search()
    {
        button("pushButtonFind")->click();
        return QTest::qWaitFor([this]() { return button("pushButtonFind")->isEnabled() && rig->idle(); },
                               20000);
    }

    // The data folder: the program's default one (no "dFolder"), or a folder the person chose.
    void useFolder(const QString& chosen)
    {
        if (chosen.isEmpty())
        {
            store().remove(QStringLiteral("dFolder"));
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
        }
        else
        {
            folder = chosen;
            store().setValue(QStringLiteral("dFolder"), folder);
        }
        QDir(folder).removeRecursively();
    }

    static QString downloads() { return QDir::homePath() + QStringLiteral("/Загрузки/"); }

    // The register goes to its boot loader: it leaves the bus and the boot loader comes; the
    // boot loader's manifestation brings it back with the new build.
    void armSwap()
    {
        swap = Swap{rig->sim, rig->reg.usbIndex, 234};
        regsim_dfu_on_manifest(comeBack, &swap);
    }
    void toBootLoader()
    {
        regsim_usb_unplug(swap.usbIndex);
        regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
    }

    // A check that finds the update, then "Установить" with the register's swap armed.
    bool installFound()
    {
        if (!openWith(1, 233) || !search() || store().value("stUpdate").toInt() != 2)
            return false;
        armSwap();
        rig->sim->setBootLoaderHook([this]() { toBootLoader(); });
        button("pushButtonUpdate")->click();
        return true;
    }

    // "Установить обновления из файла" with the file at path; the register is then switched to
    // its boot loader by hand.
    bool installFromFile(const QString& path)
    {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            !firmware.save(QFile::encodeName(path).toStdString()))
            return false;
        FormSoftwareUpdate::setOpenFileChooser(
            [path](QWidget*, const QString&, const QString&, const QString&) { return path; });
        if (!openWith(1, 233))
            return false;
        armSwap();
        button("pushButtonUpdateFromFile")->click();
        FormSoftwareUpdate::setOpenFileChooser(nullptr);
        if (!page()->isInstalling())
            return false;
        toBootLoader();
        return true;
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(kassadesk);
        QVERIFY(home.isValid());
        useTemporaryProgramStore(home.path() + QStringLiteral("/store"));
        QVERIFY(server.start());
        server.trustInThisProcess();
        firmware.bcdDevice = 0x1234;
        firmware.targets.push_back(DfuFileWriter::patternTarget(0, "ST...", Flash, FirmwareSize));
        const std::vector<uint8_t> bytes = firmware.bytes();
        HttpsTestServer::Route route;
        route.body = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        server.setRoute("/fw/kkt.dfu", route);
        // The same file at the server's root: where a server name and port lead.
        server.setRoute("/kkt.dfu", route);
        // A web server's own page where the firmware should be: what a mistyped address brings.
        HttpsTestServer::Route page;
        page.contentType = "text/html; charset=utf-8";
        page.body = "<!DOCTYPE html>\n<html><head><title>Сайт</title></head><body>" + QByteArray(2000, 'x') +
                    "</body></html>\n";
        server.setRoute("/fw/page.dfu", page);
        // The same, slow enough to be cancelled half-way.
        page.chunkSize = 500;
        page.chunkDelayMs = 30000;
        server.setRoute("/fw/slowpage.dfu", page);
        // 1000 of 200000 bytes, then silence.
        HttpsTestServer::Route halting;
        halting.body = QByteArray(200000, 'f');
        halting.chunkSize = 1000;
        halting.chunkDelayMs = 30000;
        server.setRoute("/fw/halting.dfu", halting);
        FormSoftwareUpdate::setQuestion([](QWidget*, const QString&, const QString&) { return false; });
    }

    void init()
    {
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
        useFolder(QString());
        QVERIFY2(folder.endsWith(QStringLiteral("/Quorvane/Кассадеск/")), qPrintable(folder));
        regsim_dfu_reset();
        regsim_dfu_set_poll_ms(1, 1);
        FormSoftwareUpdate::setBootLoaderWait(0);
        rig = std::make_unique<StackRegsim>(Wire::USB);
        QVERIFY(rig->join());
        rig->sim->setParameter(80, server.url("/fw/kkt.dfu").toString().toLatin1());
        rig->sim->setParameter(83, QByteArray("kkt.dfu"));
        rig->stack->resize(820, 600);
        rig->stack->show();
    }

    void cleanup()
    {
        TDownloadManager::setStallTimeout(0);
        rig.reset();
        regsim_dfu_reset();
    }

    void check_data()
    {
        QTest::addColumn<quint16>("version");
        QTest::addColumn<quint16>("build");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("chosen"); // the data folder; empty: the default one
        for (const QString& chosen : {QString(), downloads()})
        {
            const QByteArray where = chosen.isEmpty() ? " in …/Кассадеск/" : " in ~/Загрузки/";
            QTest::newRow(("older build" + where).constData())
                << quint16(1) << quint16(233) << 2 << "Доступна новая версия 1.234" << true << chosen;
            QTest::newRow(("same build" + where).constData())
                << quint16(1) << quint16(234) << 3 << "Обновление ПО ККТ не требуется" << false << chosen;
            QTest::newRow(("other version" + where).constData())
                << quint16(2) << quint16(233) << 1 << "Программное обеспечение не для этой версии ККТ"
                << false << chosen;
        }
    }

    void check()
    {
        QFETCH(quint16, version);
        QFETCH(quint16, build);
        QFETCH(int, state);
        QFETCH(QString, shown);
        QFETCH(bool, offered);
        QFETCH(QString, chosen);
        useFolder(chosen);
        ErrorBoxes boxes;
        QVERIFY(openWith(version, build));
        QCOMPARE(message(), QStringLiteral("Поиск обновления ПО ККТ не производился"));
        QVERIFY(search());
        QCOMPARE(store().value("stUpdate").toInt(), state);
        QCOMPARE(message(), shown);
        QCOMPARE(store().value("vUpdate").toInt(), 1);
        QCOMPARE(store().value("bUpdate").toInt(), 234);
        QVERIFY(store().value("lsUpdate").toDateTime().isValid());
        // The stored time is on the page at once, a mismatch's too.
        const QString last = page()->findChild<QLabel*>(QStringLiteral("labelLastSearch"))->text();
        QVERIFY2(!last.endsWith(QStringLiteral("не определено")), qPrintable(last));
        QCOMPARE(button("pushButtonUpdate")->isVisible(), offered);
        // The task-panel item carries the update mark exactly while an update is offered.
        QCOMPARE(rig->item(QStringLiteral("Обновление ПО ККТ"))->icon().isNull(), !offered);
        QCOMPARE(boxes.count(), 0);
    }

    // The times of the last search and installation read in Russian whatever the system's
    // language (this test runs under the C locale).
    void lastTimesInRussian()
    {
        const QDateTime searched(QDate(2026, 12, 15), QTime(9, 5, 7));
        store().setValue(QStringLiteral("lsUpdate"), searched);
        store().remove(QStringLiteral("liUpdate"));
        QVERIFY(openWith(1, 234));
        const QString last = page()->findChild<QLabel*>(QStringLiteral("labelLastSearch"))->text();
        QVERIFY2(last.startsWith(QStringLiteral("Последний поиск обновлений: ")), qPrintable(last));
        QVERIFY2(last.contains(QStringLiteral("15 декабря 2026")), qPrintable(last));
        QVERIFY2(last.contains(QStringLiteral("9:05:07")), qPrintable(last));
        for (const char* english : {"December", "Tuesday"})
            QVERIFY2(!last.contains(QLatin1String(english)), qPrintable(last));
        QCOMPARE(page()->findChild<QLabel*>(QStringLiteral("labelLastInstall"))->text(),
                 QStringLiteral("Обновления устанавливались: не определено"));
    }

    void installs_data()
    {
        QTest::addColumn<QString>("file"); // empty: the update found in the default data folder
        QTest::newRow("found update in …/Кассадеск/") << QString();
        QTest::newRow("file from ~/Загрузки/") << downloads() + QStringLiteral("прошивка 1.234.dfu");
    }

    void installs()
    {
        QFETCH(QString, file);
        ErrorBoxes boxes;
        // Blocks slow enough for the progress polls to see them.
        regsim_dfu_set_poll_ms(1, 100);
        QSignalSpy progress(page()->findChild<QProgressBar*>(), &QProgressBar::valueChanged);
        QVERIFY2(file.isEmpty() ? installFound() : installFromFile(file), qPrintable(message()));
        if (!qEnvironmentVariableIsEmpty("KD_SHOTS_DIR"))
        {
            QTRY_VERIFY_WITH_TIMEOUT(page()->findChild<QProgressBar*>()->value() > 20, 30000);
            shot("flashing.png");
        }
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Обновление ПО ККТ завершено."), 60000);
        shot("done.png");
        // Test 3 only for the found update: a file's register is switched by hand.
        QCOMPARE(tests3(), file.isEmpty() ? 1 : 0);
        bool between = false;
        for (const QList<QVariant>& value : progress)
            between = between || (value.at(0).toInt() > 0 && value.at(0).toInt() < 100);
        QVERIFY(between);
        const std::vector<uint8_t>& element = firmware.targets.front().elements.front().data;
        QVERIFY(flashed() == element);
        QCOMPARE(regsim_dfu_manifestations(), 1);
        QCOMPARE(store().value("stUpdate").toInt(), 3);
        QVERIFY(store().value("liUpdate").toDateTime().isValid());
        // The register comes back on its own, and now needs nothing.
        QTRY_COMPARE_WITH_TIMEOUT(int(rig->stack->getTypeInterface()), 2, 20000);
        QVERIFY(search());
        QCOMPARE(message(), QStringLiteral("Обновление ПО ККТ не требуется"));
        QCOMPARE(boxes.count(), 0);
    }

    // A check that cannot reach the firmware names the address, the port and why: the
    // register's server name and port (parameters 80 and 81) count together, a whole address
    // keeps its own port. A file that arrives but is no firmware: searchEndsPlainly.
    void searchNamesTheCause_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("shown"); // "%1": the data folder

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString closedPort = QString::number(closed.serverPort());
        closed.close();
        const QString serverPort = QString::number(server.port());
        QTest::newRow("server and port")
            << "127.0.0.1" << int(server.port()) << false << "Доступна новая версия 1.234";
        QTest::newRow("nothing listening")
            << "127.0.0.1" << closedPort.toInt() << false
            << QStringLiteral("Ошибка загрузки «https://127.0.0.1:%1/kkt.dfu»\n(сервер 127.0.0.1, порт %1):\n"
                              "сервер не принимает соединения. Проверьте адрес и номер порта.")
                   .arg(closedPort);
        QTest::newRow("not found") << server.url("/fw/none.dfu").toString() << closedPort.toInt() << false
                                   << QStringLiteral(
                                          "Ошибка загрузки «https://127.0.0.1:%1/fw/none.dfu»\n"
                                          "(сервер 127.0.0.1, порт %1):\nсервер ответил «404 Not Found»: "
                                          "файла по этому адресу нет. Проверьте адрес и имя файла ПО ККТ.")
                                          .arg(serverPort);
        QTest::newRow("full disk") << server.url("/fw/kkt.dfu").toString() << closedPort.toInt() << true
                                   << "Ошибка записи файла «%1kkt.dfu»:\nНедостаточно места на диске";
    }

    void searchNamesTheCause()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(bool, fullDisk);
        QFETCH(QString, shown);
        rig->sim->setParameter(80, address.toUtf8());
        rig->sim->setParameter(81, QByteArray(1, char(port & 0xFF)) + char(port >> 8));
        if (fullDisk)
        {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder + QStringLiteral("kkt.dfu.part")));
        }
        ErrorBoxes boxes;
        QVERIFY(openWith(1, 233));
        QVERIFY(search());
        if (shown.contains(QLatin1String("%1")))
            shown = shown.arg(folder);
        QCOMPARE(message(), shown);
        if (QByteArray(QTest::currentDataTag()) == "nothing listening")
            shot("firmware-refused.png");
        QCOMPARE(boxes.count(), 0);
    }

    // A search that goes wrong at the server says so in plain words with the address, the server
    // and the way forward, and leaves nothing under the firmware's name: a web page where the
    // firmware should be, a server that accepts and sends no byte, one that stops half-way. Each
    // can be cancelled at once while it runs, and shows meanwhile what has come.
    void searchEndsPlainly_data()
    {
        QTest::addColumn<QString>("route"); // empty: a server that accepts and never answers
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("progress"); // what the bar shows before the end
        QTest::addColumn<QString>("why");      // the reason after the address and the server
        const QString forward =
            QStringLiteral("\nПроверьте адрес на странице «Параметры обновления ПО ККТ».");
        QTest::newRow("not firmware")
            << "/fw/page.dfu" << false << QString()
            << "сервер прислал страницу сайта (2079 байт), а не файл ПО этой ККТ." + forward;
        QTest::newRow("not firmware, cancelled")
            << "/fw/slowpage.dfu" << true << "Получено 500 из 2079 байт" << QString();
        QTest::newRow("no byte ever came") << "" << false << "Получено 0 байт"
                                           << "сервер принял соединение, но за 3 с не прислал ни одного "
                                              "байта. Повторите поиск позже.";
        QTest::newRow("no byte ever came, cancelled") << "" << true << "Получено 0 байт" << QString();
        QTest::newRow("stops half-way")
            << "/fw/halting.dfu" << false << "Получено 1000 из 200000 байт"
            << "сервер перестал передавать данные: получено 1000 из 200000 байт, больше ничего не "
               "приходило 3 с. Повторите поиск позже.";
        QTest::newRow("stops half-way, cancelled")
            << "/fw/halting.dfu" << true << "Получено 1000 из 200000 байт" << QString();
    }

    void searchEndsPlainly()
    {
        QFETCH(QString, route);
        QFETCH(bool, cancel);
        QFETCH(QString, progress);
        QFETCH(QString, why);
        TDownloadManager::setStallTimeout(3000);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QUrl address =
            route.isEmpty() ? QUrl(QStringLiteral("https://127.0.0.1:%1/kkt.dfu").arg(silent.serverPort()))
                            : server.url(route.toLatin1());
        rig->sim->setParameter(80, address.toString().toLatin1());
        ErrorBoxes boxes;
        QVERIFY(openWith(1, 233));
        auto* bar = page()->findChild<QProgressBar*>();
        button("pushButtonFind")->click();
        if (!progress.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(bar->isVisible() ? bar->format() : QString(), progress, 10000);
        if (cancel)
        {
            QVERIFY(button("pushButtonCancel")->isVisible());
            QCOMPARE(message(), QStringLiteral("Поиск обновлений."));
            button("pushButtonCancel")->click();
            // At once: no wait for the server.
            QCOMPARE(message(), QStringLiteral("Поиск обновлений отменён."));
            QVERIFY(store().value("stUpdate").isNull());
        }
        else
        {
            // Idle: the register's part is over, so the download has begun; enabled: it has ended.
            QTRY_VERIFY_WITH_TIMEOUT(button("pushButtonFind")->isEnabled() && rig->idle(), 20000);
            QCOMPARE(message(), QStringLiteral("Ошибка загрузки «%1»\n(сервер 127.0.0.1, порт %2):\n%3")
                                    .arg(address.toString())
                                    .arg(address.port())
                                    .arg(why));
            QCOMPARE(store().value("stUpdate").toInt(), 1);
        }
        QVERIFY(button("pushButtonFind")->isEnabled());
        QVERIFY(button("pushButtonUpdateFromFile")->isEnabled());
        QVERIFY(!button("pushButtonCancel")->isVisible());
        QVERIFY(!button("pushButtonSave")->isVisible());
        QVERIFY(!bar->isVisible());
        // Nothing under the firmware's name, and no part of it.
        QTest::qWait(100);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("kkt.dfu*")}, QDir::Files), QStringList());
        QCOMPARE(boxes.count(), 0);
    }

    void badFoundFileSendsNoTest()
    {
        ErrorBoxes boxes;
        QVERIFY(openWith(1, 233));
        QVERIFY(search());
        QVERIFY(QFile::remove(folder + QStringLiteral("kkt.dfu")));
        button("pushButtonUpdate")->click();
        QCOMPARE(message(),
                 QStringLiteral("Ошибка открытия файла «%1kkt.dfu»:\nНе удалось открыть файл.").arg(folder));
        QTest::qWait(100);
        // The register was never sent into its boot loader for a file that cannot be flashed.
        QCOMPARE(tests3(), 0);
        QVERIFY(!page()->isInstalling());
    }

    void flashingFails_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("status error") << int(REGSIM_DFU_FAULT_STATUS);
        QTest::newRow("unplugged") << int(REGSIM_DFU_FAULT_UNPLUG);
    }

    void flashingFails()
    {
        QFETCH(int, fault);
        ErrorBoxes boxes;
        regsim_dfu_set_fault(fault, 3, 0);
        QVERIFY(installFound());
        const QString stopped = QStringLiteral("Обновление ПО ККТ прервано.\n\n");
        QTRY_VERIFY_WITH_TIMEOUT(message().startsWith(stopped), 60000);
        QVERIFY2(message().size() > stopped.size(), qPrintable(message()));
        QCOMPARE(store().value("stUpdate").toInt(), 2);
        QVERIFY(button("pushButtonFind")->isEnabled());
        QVERIFY(!page()->isInstalling());
    }

    void leavingWhileFlashing()
    {
        ErrorBoxes boxes;
        // Slow blocks, so that there is time to ask.
        regsim_dfu_set_poll_ms(1, 100);
        QVERIFY(installFound());
        QTRY_VERIFY_WITH_TIMEOUT(regsim_dfu_blocks() > 0, 30000);
        int asked = 0;
        bool answer = false;
        FormSoftwareUpdate::setQuestion(
            [&](QWidget*, const QString& title, const QString& text)
            {
                ++asked;
                return title == QStringLiteral("Предупреждение") &&
                       text.contains(QStringLiteral("Обновление ПО ККТ не завершено.")) && answer;
            });
        rig->stack->slotGoToMainPage();
        QCOMPARE(asked, 1);
        QCOMPARE(rig->stack->currentIndex(), int(MainStackedWidget::SoftwareUpdatePage));
        const unsigned long blocks = regsim_dfu_blocks();
        QTRY_VERIFY_WITH_TIMEOUT(regsim_dfu_blocks() > blocks, 10000);
        answer = true;
        rig->stack->slotGoToMainPage();
        QCOMPARE(asked, 2);
        QCOMPARE(rig->stack->currentIndex(), int(MainStackedWidget::MainPage));
        QCOMPARE(message(), QStringLiteral("Обновление ПО ККТ прервано пользователем."));
        QCOMPARE(regsim_dfu_manifestations(), 0);
        FormSoftwareUpdate::setQuestion([](QWidget*, const QString&, const QString&) { return false; });
    }

    void leavingWhileWaiting()
    {
        ErrorBoxes boxes;
        QVERIFY(openWith(1, 233));
        QVERIFY(search());
        // The register ignores test 3: the page waits for a boot loader that does not come.
        button("pushButtonUpdate")->click();
        QVERIFY2(page()->isInstalling(), qPrintable(message()));
        QTRY_COMPARE(tests3(), 1);
        QVERIFY(page()->isInstalling());
        rig->stack->slotGoToMainPage();
        QCOMPARE(rig->stack->currentIndex(), int(MainStackedWidget::MainPage));
        QVERIFY(!page()->isInstalling());
        QCOMPARE(message(), QStringLiteral("Обновление ПО ККТ отменено."));
        // A boot loader that turns up now is left alone.
        regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
        QTest::qWait(600);
        QCOMPARE(regsim_dfu_transfers(), 0ul);
    }

    // «Сохранить...» copies the found firmware where the person chose, over a file they agreed to
    // replace; a copy that fails names the file and why, in Russian, and leaves no half file.
    void savesFoundFile_data()
    {
        QTest::addColumn<QString>("target"); // "%1": a scratch folder
        QTest::addColumn<QString>("before"); // "file", "full" (/dev/full there), "gone" (no source)
        QTest::addColumn<QString>("shown");  // the box; empty: saved, no box
        QTest::newRow("new file") << "%1/копия.dfu"
                                  << ""
                                  << "";
        QTest::newRow("replaces a file") << "%1/копия.dfu"
                                         << "file"
                                         << "";
        QTest::newRow("parent is a file")
            << "%1/копия.dfu/вложенная.dfu"
            << "file"
            << "Не удалось сохранить файл ПО ККТ «%1/копия.dfu/вложенная.dfu»: часть пути не является папкой";
        QTest::newRow("full disk")
            << "%1/копия.dfu"
            << "full"
            << "Не удалось сохранить файл ПО ККТ «%1/копия.dfu»: Недостаточно места на диске";
        QTest::newRow("found file gone") << "%1/копия.dfu"
                                         << "gone"
                                         << "Не удалось прочитать файл ПО ККТ «%2kkt.dfu»: файл не найден";
    }

    void savesFoundFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, before);
        QFETCH(QString, shown);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        target = target.arg(scratch.path());
        const QString copy = scratch.path() + QStringLiteral("/копия.dfu");
        if (before == QLatin1String("file"))
        {
            QFile old(copy);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.write("прежний файл") > 0);
        }
        else if (before == QLatin1String("full"))
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), copy));
        ErrorBoxes boxes;
        QVERIFY(openWith(1, 233));
        QVERIFY(search());
        QVERIFY(button("pushButtonSave")->isVisible());
        const QString found = folder + QStringLiteral("kkt.dfu");
        QFile source(found);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        source.close();
        if (before == QLatin1String("gone"))
            QVERIFY(QFile::remove(found));
        QString offered;
        FormSoftwareUpdate::setSaveFileChooser(
            [&](QWidget*, const QString&, const QString& start, const QString&)
            {
                offered = start;
                return target;
            });
        button("pushButtonSave")->click();
        FormSoftwareUpdate::setSaveFileChooser(nullptr);
        QCOMPARE(offered, found);
        if (shown.isEmpty())
        {
            QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
            QFile saved(target);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll() == bytes);
            return;
        }
        QCOMPARE(boxes.count(), 1);
        shown.replace(QLatin1String("%1"), scratch.path()).replace(QLatin1String("%2"), folder);
        QCOMPARE(boxes.boxes.first().text, shown);
        QVERIFY(boxes.boxes.first().plainText);
        // Nothing but what was there before: no half copy, no temporary file.
        QStringList left =
            QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QCOMPARE(left, before.isEmpty() || before == QLatin1String("gone") ? QStringList()
                                                                           : QStringList{"копия.dfu"});
    }

    void noBootLoaderEndsTheWait_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("shown");
        QTest::newRow("time-out") << false << "ККТ в режиме обновления ПО не обнаружена";
        QTest::newRow("Отмена") << true << "Обновление ПО ККТ отменено.";
    }

    void noBootLoaderEndsTheWait()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, shown);
        ErrorBoxes boxes;
        FormSoftwareUpdate::setBootLoaderWait(cancel ? 60000 : 500);
        const QString path = home.path() + QStringLiteral("/own.dfu");
        QVERIFY(firmware.save(path.toStdString()));
        FormSoftwareUpdate::setOpenFileChooser([&](QWidget*, const QString&, const QString&, const QString&)
                                               { return path; });
        QVERIFY(openWith(1, 233));
        button("pushButtonUpdateFromFile")->click();
        QVERIFY2(message().contains(QStringLiteral("Версия ПО: 1.234")), qPrintable(message()));
        QVERIFY(message().contains(QStringLiteral("Файл: ") + path));
        QVERIFY(button("pushButtonCancel")->isVisible());
        if (cancel)
            shot("instructions.png");
        if (cancel)
            button("pushButtonCancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(message(), shown, 10000);
        QVERIFY(!page()->isInstalling());
        QVERIFY(!button("pushButtonCancel")->isVisible());
        QVERIFY(button("pushButtonUpdateFromFile")->isEnabled());
        // No test command for a file: the register is switched by hand.
        QCOMPARE(tests3(), 0);
        FormSoftwareUpdate::setOpenFileChooser(nullptr);
    }
};

QTEST_MAIN(TestFormSoftwareUpdate)
#include "tst_formsoftwareupdate.moc"
