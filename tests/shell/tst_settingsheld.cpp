// A settings change made on a full disk holds for the rest of the run wherever it is read: each
// key a page changes, against each other place that reads it, in the same run. The person is
// told once; with room again the next save of any key writes it.

#include "errorboxes.h"
#include "fulldisk.h"
#include "programstore.h"

#include "communicationpage2.h"
#include "formdownloader.h"
#include "formprogramsettings.h"
#include "formreportegais.h"
#include "nakopawizard.h"
#include "settingskeys.h"
#include "tbackupstore.h"
#include "tdownloadmanager.h"
#include "treceiptsheet.h"
#include "tsettingssaver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{
// The change, made as the person makes it (the page is open and stays so), and what the other
// place makes of the key afterwards.
struct Held
{
    std::function<void(QWidget*& page)> change;
    std::function<QVariant()> read;
    QVariant expected;
    // The store the key lives in and the key itself.
    QString application;
    QString key;
};

QVariant onDisk(const QString& application, const QString& key)
{
    return QSettings(QStringLiteral("Quorvane"), application).value(key);
}

template <typename T> T* child(QWidget* page, const char* name)
{
    T* widget = page->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("page has no %s", name);
    return widget;
}

// The settings page opened, and a change made on it.
std::function<void(QWidget*&)> onSettingsPage(std::function<void(FormProgramSettings&)> change)
{
    return [change](QWidget*& page)
    {
        auto* settings = new FormProgramSettings;
        page = settings;
        settings->slotProgramSettings();
        change(*settings);
    };
}

// Which document the ЕГАИС page's OK sends: 81 for the report on the last receipt, 80 otherwise.
QVariant egaisDocumentSent()
{
    FormReportEGAIS page;
    page.slotGoToPage();
    QSignalSpy full(&page, &FormReportEGAIS::signalReportEGAIS);
    QSignalSpy last(&page, &FormReportEGAIS::signalLastReportEGAIS);
    child<QLineEdit>(&page, "lineEditKEP")->setText(QString(128, QLatin1Char('A')));
    child<QLineEdit>(&page, "lineEditShift")->setText(QStringLiteral("1"));
    child<QLineEdit>(&page, "lineEditCheck")->setText(QStringLiteral("1"));
    page.slotReportEGAIS();
    return full.count() + last.count() != 1 ? QVariant() : QVariant(last.count() == 1 ? 81 : 80);
}
} // namespace

Q_DECLARE_METATYPE(Held)

class TestSettingsHeld : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void changeHeldEverywhere_data();
    void changeHeldEverywhere();

private:
    QTemporaryDir tmp;
};

void TestSettingsHeld::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("config")));
}

void TestSettingsHeld::init()
{
    store().clear();
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).clear();
}

// What a failed case left waiting goes to the disk, which has room again, and is cleared there.
void TestSettingsHeld::cleanup()
{
    for (const QString& application : {QStringLiteral("Кассадеск"), QStringLiteral("nakopa")})
        TSettingsSaver::save(QStringLiteral("Quorvane"), application, {}, TSettingsSaver::OnFailure::Wait);
}

void TestSettingsHeld::changeHeldEverywhere_data()
{
    QTest::addColumn<Held>("held");
    const QString program = QStringLiteral("Кассадеск");
    const auto folder = [](FormProgramSettings& page)
    { page.slotSaveSettings(QStringLiteral("/srv/kassa")); };
    QTest::newRow("PortionPrintSales × receipt sheet")
        << Held{onSettingsPage([](FormProgramSettings& page)
                               { child<QCheckBox>(&page, "checkBoxPortionPrintSales")->click(); }),
                []() { return QVariant(TReceiptSheet::portionMode()); }, true, program, "PortionPrintSales"};
    QTest::newRow("Report × ЕГАИС page")
        << Held{onSettingsPage([](FormProgramSettings& page)
                               { child<QCheckBox>(&page, "checkBoxLastDocumentEGAIS")->click(); }),
                egaisDocumentSent, 81, program, "Report"};
    QTest::newRow("dFolder × backup list")
        << Held{onSettingsPage(folder), []() { return QVariant(TBackupStore().filePath(true)); },
                "/srv/kassa/Backup.dat", program, "dFolder"};
    QTest::newRow("dFolder × firmware and update downloads")
        << Held{onSettingsPage(folder), []() { return QVariant(TDownloadManager().dataFolder()); },
                "/srv/kassa/", program, "dFolder"};
    QTest::newRow("dFolder × installer download window")
        << Held{onSettingsPage(folder), []() { return QVariant(FormDownloader().downloadFolder()); },
                "/srv/kassa/", program, "dFolder"};
    QTest::newRow("InspectorMode × task panel")
        << Held{onSettingsPage([](FormProgramSettings& page)
                               { child<QCheckBox>(&page, "checkBoxInspectorMode")->click(); }),
                []() { return QVariant(SettingsKeys::inspectorMode()); }, 2, program, "InspectorMode"};
    QTest::newRow("nakopa's interface × its search")
        << Held{[](QWidget*& page)
                {
                    auto* choice = new CommunicationPage2;
                    page = choice;
                    choice->initializePage();
                    child<QRadioButton>(choice, "radioButtonUSB")->click();
                },
                []()
                {
                    nakopaWizard wizard;
                    return QVariant(uint(wizard.interfaceType()));
                },
                2u, QStringLiteral("nakopa"), "interface"};
}

void TestSettingsHeld::changeHeldEverywhere()
{
    QFETCH(Held, held);
    FullDisk disk;
    QString why;
    if (!disk.mount(tmp.filePath(QStringLiteral("config/Quorvane")), why))
        QSKIP(qPrintable(QStringLiteral("no file system of our own: ") + why));
    // Both stores hold something already, and the disk is full.
    store().setValue(QStringLiteral("Update"), 1);
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa"))
        .setValue(QStringLiteral("dateSync"), false);
    QVERIFY(disk.fill());

    ErrorBoxes boxes;
    QWidget* page = nullptr;
    held.change(page);
    QScopedPointer<QWidget> owned(page);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.boxes.first().text.contains(QStringLiteral("Недостаточно места на диске")),
             qPrintable(boxes.texts()));
    QVERIFY(onDisk(held.application, held.key).isNull());

    // The other place, in the same run, uses the change.
    QCOMPARE(held.read(), held.expected);
    // And again, told no more.
    QCOMPARE(held.read(), held.expected);
    QCOMPARE(boxes.count(), 1);

    // With room again the next save of another key takes it along.
    disk.free();
    QVERIFY(TSettingsSaver::saveOrTell(QStringLiteral("Quorvane"), held.application,
                                       {qMakePair(QStringLiteral("SNumber"), QVariant(7))},
                                       TSettingsSaver::OnFailure::Wait, nullptr));
    QVERIFY(!onDisk(held.application, held.key).isNull());
    QCOMPARE(held.read(), held.expected);
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestSettingsHeld)
#include "tst_settingsheld.moc"
