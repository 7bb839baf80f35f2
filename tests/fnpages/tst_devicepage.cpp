// nakopa's device page offscreen, searching registers simulated on pseudo-terminals on the
// RS-232 link's own thread: its rows, its buttons while searching and after, a selection the
// user clears, and the whole way from the start page to a bound layer.
#include "communicationpage3.h"
#include "nakopavariants.h"
#include "nakopawizard.h"
#include "operationpage4.h"
#include "registerstate.h"
#include "regsimrig.h"
#include "screenshots.h"

#include <QAbstractButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString Equipment = QString::fromUtf8("Тальвир-77Ф");
} // namespace

class TestDevicePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void twoRegistersTwoRows();
    void nothingFound();
    void onlyTheSearchedLinkAnswers();
    void startToBoundLayer();
    void handOverFillsTheRowWithoutSearch();
    void readmeSimulatorServesNakopa();

private:
    SimulatedRegister& addLine(const QString& number);
    // A wizard on the device page, its search started.
    void openDevicePage();
    QAbstractButton* button(QWizard::WizardButton which) const { return wizard->button(which); }
    QTableWidget* table() const
    {
        return wizard->builtPage(nakopaWizard::CommunicationDevicePage)->findChild<QTableWidget*>();
    }

    QTemporaryDir tmp;
    std::unique_ptr<RegisterRack> lines;
    std::unique_ptr<nakopaWizard> wizard;
};

void TestDevicePage::initTestCase()
{
    Q_INIT_RESOURCE(nakopa);
    QVERIFY(tmp.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    QSettings(QStringLiteral("Quorvane"), QStringLiteral("nakopa")).setValue("interface", 1);
    installNakopaVariants();
    lines.reset(new RegisterRack);
}

void TestDevicePage::cleanupTestCase()
{
    lines.reset();
}

void TestDevicePage::cleanup()
{
    wizard.reset();
    lines->clear();
}

SimulatedRegister& TestDevicePage::addLine(const QString& number)
{
    SimulatedRegister& line = lines->add(number);
    if (!line.ok)
        qFatal("no pty: %s", qPrintable(line.failure));
    return line;
}

void TestDevicePage::openDevicePage()
{
    wizard.reset(new nakopaWizard);
    wizard->rs232Thread()->setProbeWaits(20, 150);
    wizard->show();
    QCOMPARE(wizard->currentId(), int(nakopaWizard::StartPage));
    wizard->next();
    QCOMPARE(wizard->currentId(), int(nakopaWizard::CommunicationInterfacePage));
    saveShot(wizard.get(), QStringLiteral("page1.png"));
    wizard->next();
    QCOMPARE(wizard->currentId(), int(nakopaWizard::CommunicationDevicePage));
    if (!qEnvironmentVariableIsEmpty("KD_SHOTS_DIR"))
    {
        // A few frames of the animation over the empty table.
        QTest::qWait(120);
        saveShot(wizard.get(), QStringLiteral("page2-searching.png"));
    }
    // Searching: nothing to choose, nothing to refresh, no way back until it has reported.
    QVERIFY(wizard->testOption(QWizard::HaveCustomButton1));
    QVERIFY(!button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    QVERIFY(!button(QWizard::BackButton)->isEnabled());
}

void TestDevicePage::twoRegistersTwoRows()
{
    addLine(QStringLiteral("00000101"));
    addLine(QStringLiteral("00000102"));
    openDevicePage();

    QTRY_VERIFY_WITH_TIMEOUT(button(QWizard::CustomButton1)->isEnabled(), 20000);
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(table()->item(1, 0)->text(), lines->ports().at(1));
    QCOMPARE(table()->item(1, 1)->text(), Equipment);
    QCOMPARE(table()->item(1, 2)->text(), QStringLiteral("00000102"));
    saveShot(wizard.get(), QStringLiteral("page2-two-rows.png"));
    QCOMPARE(wizard->selectedDevice(),
             (QStringList{lines->ports().at(0), Equipment, QStringLiteral("00000101")}));
    QVERIFY(button(QWizard::NextButton)->isEnabled());
    QVERIFY(button(QWizard::BackButton)->isEnabled());

    // The user clears the selection: nothing to connect to, so no Next.
    table()->clearSelection();
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    table()->selectRow(1);
    QVERIFY(button(QWizard::NextButton)->isEnabled());

    // "Обновить" searches again: the table empties and fills once more.
    button(QWizard::CustomButton1)->click();
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(!button(QWizard::CustomButton1)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button(QWizard::CustomButton1)->isEnabled(), 20000);
    QCOMPARE(table()->rowCount(), 2);
}

void TestDevicePage::nothingFound()
{
    openDevicePage();
    QTRY_VERIFY_WITH_TIMEOUT(button(QWizard::CustomButton1)->isEnabled(), 20000);
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
    QVERIFY(button(QWizard::BackButton)->isEnabled());
}

void TestDevicePage::onlyTheSearchedLinkAnswers()
{
    addLine(QStringLiteral("00000301"));
    openDevicePage();
    QTRY_VERIFY_WITH_TIMEOUT(button(QWizard::CustomButton1)->isEnabled(), 20000);
    QCOMPARE(table()->rowCount(), 1);

    // The USB link was not searched: what it reports leaves the RS-232 rows alone.
    emit wizard->usbThread()->signalFindDevices(0);
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(table()->item(0, 2)->text(), QStringLiteral("00000301"));

    // The searched link's report does fill the page.
    emit wizard->rs232Thread()->signalFindDevices(0);
    QCOMPARE(table()->rowCount(), 0);
    QVERIFY(!button(QWizard::NextButton)->isEnabled());
}

void TestDevicePage::startToBoundLayer()
{
    SimulatedRegister& line = addLine(QStringLiteral("00000201"));
    openDevicePage();
    QTRY_VERIFY_WITH_TIMEOUT(button(QWizard::NextButton)->isEnabled(), 20000);
    line.core.clearCommandLog();

    wizard->next();
    QCOMPARE(wizard->currentId(), int(nakopaWizard::OperationPage));
    // Connected on the link's thread by the number the register keeps, then bound; the
    // read-out starts with the identification.
    QTRY_COMPARE_WITH_TIMEOUT(wizard->boundInterface(), quint8(1), 20000);
    QCOMPARE(wizard->rs232Thread()->getDeviceID(), QStringLiteral("00000201"));
    auto identified = [&line]
    {
        const auto log = line.core.commandLog();
        return log.size() >= 2 && log.at(1).command == 0x45;
    };
    QTRY_VERIFY_WITH_TIMEOUT(identified(), 10000);
    QCOMPARE(line.core.commandLog().first().command, quint8(0x5C));
}

void TestDevicePage::handOverFillsTheRowWithoutSearch()
{
    addLine(QStringLiteral("00000301"));
    wizard.reset(new nakopaWizard);
    wizard->rs232Thread()->setProbeWaits(20, 150);
    QSignalSpy searches(wizard->rs232Thread(), &TInterfaceThread::signalFindDevices);
    wizard->startWithDevice(lines->ports().at(0), Equipment, QStringLiteral("00000301"));
    wizard->show();
    QCOMPARE(wizard->currentId(), int(nakopaWizard::OperationPage));
    QTRY_COMPARE_WITH_TIMEOUT(wizard->boundInterface(), quint8(1), 20000);
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(wizard->selectedDevice(),
             (QStringList{lines->ports().at(0), Equipment, QStringLiteral("00000301")}));
    QCOMPARE(searches.count(), 0);
}

QTEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"

// The README's by-hand simulator line serves nakopa as written: it offers a link nakopa speaks
// (a pseudo-terminal) and a firmware version nakopa takes (regsim's own default when the line
// names none).
void TestDevicePage::readmeSimulatorServesNakopa()
{
    QFile readme(QStringLiteral(KD_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll());
    const int section = text.indexOf(QStringLiteral("### The register simulator by hand"));
    QVERIFY(section >= 0);
    // The first command line of the section, in a code block or inline.
    const QRegularExpression command(QStringLiteral("(build/tools/regsim/regsim [^`\\n]*)"));
    const QRegularExpressionMatch found = command.match(text, section);
    QVERIFY(found.hasMatch());
    const QStringList arguments = found.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(arguments.contains(QStringLiteral("--pty")), qPrintable(found.captured(1)));
    regsim::RegisterState defaults;
    unsigned version = defaults.version;
    unsigned build = defaults.build;
    const int firmware = arguments.indexOf(QStringLiteral("--firmware"));
    if (firmware >= 0)
    {
        const QStringList parts = arguments.value(firmware + 1).split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 2);
        version = parts.at(0).toUInt();
        build = parts.at(1).toUInt();
    }
    QCOMPARE(OperationPage4::firmwareRefusal(version, build), QString());
}
