// The connection wizard's pages on their own: preselection, the Wi-Fi page's values and checks,
// when they are stored, and the device page's selection that the summary needs.

#include "connectionfixture.h"
#include "programstore.h"
#include "silentline.h"

#include "ip4validator.h"
#include "trussianui.h"
#include "tselectcrwizardpage.h"
#include "tsetupwifiwizardpage.h"
#include "tstartwizardpage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Lines where nothing answers, the RS-232 link's port list while they stand.
struct SilentPorts
{
    // Asks for `count` lines and gathers their state in `ok` instead of failing here, so a test
    // must check `ok` before it relies on the ports.
    explicit SilentPorts(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            lines.push_back(std::make_unique<SilentLine>());
            ok = ok && lines.back()->ok();
            names << lines.back()->path();
        }
        // The provider gets its own copy of the names, so the lambda refers to nothing inside this
        // object, whichever thread asks for the list. It is set on the class, not on one link, and
        // so holds for links made before or after.
        const QStringList listed = names;
        RS232Thread::setPortListProvider([listed]() { return listed; });
    }
    // The provider goes first and the lines after it, since members are destroyed once the
    // destructor's body has run: no port is listed whose line is already closed. Without this the
    // next test would still get these names.
    ~SilentPorts() { RS232Thread::setPortListProvider(nullptr); }
    SilentPorts(const SilentPorts&) = delete;
    SilentPorts& operator=(const SilentPorts&) = delete;

    std::vector<std::unique_ptr<SilentLine>> lines;
    QStringList names;
    bool ok = true;
};
} // namespace

// Each test builds its own wizard and drives it through show(), next(), back() and reject(), as a
// person would with the buttons. What the tests share is the program store, emptied before every
// test and data row, and the default locale and port list, which the tests that change them put
// back.
class TestWizardPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void ip4Validator_data();
    void ip4Validator();
    void preselectionLeadsToItsPage_data();
    void preselectionLeadsToItsPage();
    void wifiPageDefaults();
    void wifiPageCompleteness_data();
    void wifiPageCompleteness();
    void wifiValuesStoredOnlyWithNext();
    void clearedSelectionKeepsNextOff();
    void windowAndPages();
    void scanGivenUpWithThePageOrTheWizard_data();
    void scanGivenUpWithThePageOrTheWizard();
    void scanNamesItsPortAndSaysWhenNothingWasFound();

private:
    // Holds the store's files for the whole run; as a member it outlives every test and is removed
    // with the test object.
    QTemporaryDir tmp;
};

void TestWizardPages::initTestCase()
{
    // A failure here makes Qt Test skip all the tests, so none of them runs without the temporary
    // store.
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestWizardPages::init()
{
    // wifiValuesStoredOnlyWithNext() leaves an address, a port and a protocol behind;
    // wifiPageDefaults() counts on finding none of them.
    store().clear();
}

void TestWizardPages::ip4Validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Empty text passes the validator, yet the Wi-Fi page must not accept an empty address: the
    // "empty address" row of wifiPageCompleteness_data() holds the page to that.
    QTest::newRow("empty") << "" << int(QValidator::Acceptable);
    QTest::newRow("whole") << "192.168.1.93" << int(QValidator::Acceptable);
    QTest::newRow("zeros") << "0.0.0.0" << int(QValidator::Acceptable);
    QTest::newRow("three parts") << "10.0.0" << int(QValidator::Intermediate);
    QTest::newRow("empty part") << "10..0.1" << int(QValidator::Intermediate);
    QTest::newRow("trailing dot") << "10.0.0." << int(QValidator::Intermediate);
    // Intermediate is for text that more typing can complete, Invalid for text it cannot. "10.0.0"
    // still lacks a part, while a fifth part can't be mended by going on.
    QTest::newRow("five parts") << "1.2.3.4.5" << int(QValidator::Invalid);
    QTest::newRow("above 255") << "1.2.3.256" << int(QValidator::Invalid);
    QTest::newRow("letters") << "1.2.x.4" << int(QValidator::Invalid);
    QTest::newRow("sign") << "1.2.+3.4" << int(QValidator::Invalid);
    QTest::newRow("blank") << "1.2. 3.4" << int(QValidator::Invalid);
    QTest::newRow("leading zeros") << "001.002.003.004" << int(QValidator::Acceptable);
    QTest::newRow("largest") << "255.255.255.255" << int(QValidator::Acceptable);
    QTest::newRow("lone point") << "." << int(QValidator::Intermediate);
    // Three points make four empty parts, which can still be filled in; the fourth point in the
    // next row opens a fifth part. "1.2.3.4." fails for the same reason.
    QTest::newRow("three points") << "..." << int(QValidator::Intermediate);
    QTest::newRow("four points") << "...." << int(QValidator::Invalid);
    QTest::newRow("four parts and a point") << "1.2.3.4." << int(QValidator::Invalid);
    QTest::newRow("letter after an empty part") << "1..a" << int(QValidator::Invalid);
    QTest::newRow("negative") << "-1.2.3.4" << int(QValidator::Invalid);
    QTest::newRow("leading sign") << "+3" << int(QValidator::Invalid);
    QTest::newRow("leading blank") << " 3" << int(QValidator::Invalid);
}

void TestWizardPages::ip4Validator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    IP4Validator validator;
    // It only judges: the text and the cursor stay as they were, and fixup changes nothing.
    const QString typed = text;
    int pos = text.size() / 2;
    const int cursor = pos;
    QCOMPARE(int(validator.validate(text, pos)), state);
    QCOMPARE(text, typed);
    QCOMPARE(pos, cursor);
    validator.fixup(text);
    QCOMPARE(text, typed);
}

void TestWizardPages::preselectionLeadsToItsPage_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("next");
    // The numbers in the last column are page ids: 2 is the device page, 1 the Wi-Fi page, which
    // comes first when an address has to be entered.
    QTest::newRow("RS-232") << 0 << "RS-232" << 2;
    QTest::newRow("USB") << 1 << "USB" << 2;
    QTest::newRow("Ethernet") << 2 << "Ethernet" << 2;
    QTest::newRow("Wi-Fi") << 3 << "Wi-Fi" << 1;
    // There is no button 7; the wizard must fall back to the first one instead of opening with
    // nothing checked.
    QTest::newRow("out of range") << 7 << "RS-232" << 2;
}

void TestWizardPages::preselectionLeadsToItsPage()
{
    QFETCH(int, button);
    QFETCH(QString, checked);
    QFETCH(int, next);
    TCommunicationWizard wizard(button);
    QCOMPARE(wizard.startPage()->checkedText(), checked);
    QCOMPARE(wizard.startPage()->nextId(), next);
}

void TestWizardPages::wifiPageDefaults()
{
    TCommunicationWizard wizard(3);
    // show() has to come before next(): QWizard enters its start page when it is shown, and next()
    // does nothing without a current page. The visibility checks below need a shown window too.
    wizard.show();
    wizard.next();
    QCOMPARE(wizard.currentId(), int(TCommunicationWizard::PageSetupWiFi));
    QCOMPARE(wizard.wifiPage()->findChild<QComboBox*>("comboBoxProtocol")->currentText(),
             QStringLiteral("UDP"));
    // init() has emptied the store, so these are the page's own defaults and not values kept from
    // earlier.
    QCOMPARE(wizard.field("ip").toString(), QStringLiteral("192.168.1.93"));
    QCOMPARE(wizard.field("port").toString(), QStringLiteral("9999"));
    QVERIFY(wizard.wifiPage()->isComplete());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::CustomButton1)->isVisible());
    wizard.reject();
    // Looking at the page stores nothing.
    QVERIFY(!store().contains("ip"));
}

void TestWizardPages::wifiPageCompleteness_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("russian");
    QTest::newRow("whole") << "127.0.0.1"
                           << "9999" << true << false;
    QTest::newRow("three parts") << "127.0.0"
                                 << "9999" << false << false;
    QTest::newRow("empty address") << ""
                                   << "9999" << false << false;
    QTest::newRow("empty port") << "127.0.0.1"
                                << "" << false << false;
    QTest::newRow("port 0") << "127.0.0.1"
                            << "0" << false << false;
    // 65535 is the largest number a 16-bit port can hold, so it must still pass.
    QTest::newRow("highest port") << "127.0.0.1"
                                  << "65535" << true << false;
    // A port is digits: a group separator of any locale would read as no number, and port 0
    // would be stored behind the person's back.
    QTest::newRow("C group separator") << "127.0.0.1"
                                       << "12,345" << false << false;
    // The same number as in the rows around it, but in plain digits: this shows that the separator
    // is what gets refused, not the number or the locale.
    QTest::newRow("Russian, whole") << "127.0.0.1"
                                    << "12345" << true << true;
    // U+00A0, the no-break space, is a group separator that a Russian locale may accept when it
    // reads a number; the next row tries the ordinary blank.
    QTest::newRow("Russian group separator") << "127.0.0.1" << QStringLiteral("12\u00A0345") << false << true;
    QTest::newRow("Russian, blank") << "127.0.0.1"
                                    << "12 345" << false << true;
}

void TestWizardPages::wifiPageCompleteness()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(bool, complete);
    QFETCH(bool, russian);
    // As the programs run: their default locale is Russian.
    QLocale::setDefault(russian ? TRussianUi::locale() : QLocale::c());
    // A failed QCOMPARE returns from the function at once; the guard puts the C locale back on
    // that way out as well, so later rows and tests don't inherit the Russian one.
    auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    TCommunicationWizard wizard(3);
    wizard.show();
    wizard.next();
    auto* lineIP = wizard.wifiPage()->findChild<QLineEdit*>("lineEditIP");
    auto* linePort = wizard.wifiPage()->findChild<QLineEdit*>("lineEditPort");
    // setText() isn't held back by a validator as typing is, so malformed values reach the page's
    // own check.
    lineIP->setText(ip);
    linePort->setText(port);
    QCOMPARE(wizard.wifiPage()->isComplete(), complete);
    // QWizard asks the page again when it emits completeChanged(). Comparing the button as well as
    // isComplete() catches a page that changes its answer without saying so.
    QCOMPARE(wizard.button(QWizard::NextButton)->isEnabled(), complete);
    wizard.reject();
}

void TestWizardPages::wifiValuesStoredOnlyWithNext()
{
    store().setValue("ip", QHostAddress("10.1.2.3").toIPv4Address());
    store().setValue("port", 4000u);
    store().setValue("protocol", 0u);
    // Declared before the wizard and so destroyed after it: the wizard uses a link that belongs to
    // the stack's switcher.
    MainStackedWidget stack;
    stack.interfaceSwitcher()->wifiThread()->setProbeWaits(200, 10, 200);
    TCommunicationWizard wizard(3);
    wizard.setLink(InterfaceType::WiFi, stack.interfaceSwitcher()->wifiThread());
    // As the stack's own wizard: the Wi-Fi link takes the stored values before each scan.
    QObject::connect(&wizard, &TCommunicationWizard::signalBeforeScan, stack.interfaceSwitcher(),
                     &TInterfaceSwitcher::slotPrepareScan);
    wizard.show();
    wizard.next();
    QCOMPARE(wizard.field("ip").toString(), QStringLiteral("10.1.2.3"));
    QCOMPARE(wizard.field("port").toString(), QStringLiteral("4000"));
    auto* lineIP = wizard.wifiPage()->findChild<QLineEdit*>("lineEditIP");
    // Every keystroke asks the page for its next page; none of them may store a half address.
    lineIP->clear();
    // Key clicks arrive one by one, so the page goes through every partial address from "1" to
    // "127.0."; setText() would skip those steps.
    QTest::keyClicks(lineIP, "127.0.");
    QCOMPARE(store().value("ip").toUInt(), QHostAddress("10.1.2.3").toIPv4Address());
    QTest::keyClicks(lineIP, "0.1");
    wizard.wifiPage()->findChild<QComboBox*>("comboBoxProtocol")->setCurrentIndex(1);
    wizard.setField("port", "9");
    // By now the page holds whole, valid values, and still the store must keep the old ones: being
    // complete is not enough, it takes Next.
    QCOMPARE(store().value("ip").toUInt(), QHostAddress("10.1.2.3").toIPv4Address());
    QCOMPARE(store().value("port").toUInt(), 4000u);
    // Next stores the whole values, and the scan uses them.
    wizard.next();
    QCOMPARE(wizard.currentId(), int(TCommunicationWizard::PageSelectCR));
    QCOMPARE(store().value("ip").toUInt(), QHostAddress("127.0.0.1").toIPv4Address());
    QCOMPARE(store().value("port").toUInt(), 9u);
    QCOMPARE(store().value("protocol").toUInt(), 1u);
    // Checked without waiting: the wizard and the switcher live in the same thread, so
    // signalBeforeScan runs slotPrepareScan directly, and the link must have the new values by the
    // time next() returns.
    QCOMPARE(stack.interfaceSwitcher()->wifiThread()->getHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(stack.interfaceSwitcher()->wifiThread()->getPort(), quint16(9));
    QCOMPARE(stack.interfaceSwitcher()->wifiThread()->getProtocol(), quint8(1));
    wizard.reject();
}

void TestWizardPages::clearedSelectionKeepsNextOff()
{
    SimulatedRegister reg(Wire::WiFiTcp, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    MainStackedWidget stack;
    aim(stack, reg);
    TCommunicationWizard wizard(3);
    wizard.setLink(InterfaceType::WiFi, stack.interfaceSwitcher()->wifiThread());
    // As the stack's own wizard: the Wi-Fi link takes the stored values before each scan.
    QObject::connect(&wizard, &TCommunicationWizard::signalBeforeScan, stack.interfaceSwitcher(),
                     &TInterfaceSwitcher::slotPrepareScan);
    wizard.show();
    // The first next() leads to the Wi-Fi page, the second to the device page, where the scan
    // starts.
    wizard.next();
    wizard.next();
    QVERIFY(waitForList(&wizard));
    QTableWidget* table = wizard.selectPage()->table();
    QCOMPARE(table->rowCount(), 1);
    // A person clicks the button: it must be shown, not only enabled.
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(wizard.button(QWizard::CustomButton1)->isVisible());
    table->clearSelection();
    QVERIFY(!wizard.selectPage()->isComplete());
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    // Next with nothing selected goes nowhere.
    wizard.next();
    QCOMPARE(wizard.currentId(), int(TCommunicationWizard::PageSelectCR));
    table->selectRow(0);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.next();
    QCOMPARE(wizard.currentId(), int(TCommunicationWizard::PageSetup));
    // The summary's values come from the row selected on the device page, so they are read only
    // after Next has been taken with a selection.
    QCOMPARE(wizard.getIdentifier(), QStringLiteral("00000042"));
    QCOMPARE(wizard.getTypeInterface(), InterfaceType::WiFi);
    QVERIFY(wizard.getSaveSettings());
    QVERIFY(!wizard.button(QWizard::CustomButton1)->isVisible());
    wizard.reject();
}

void TestWizardPages::windowAndPages()
{
    TCommunicationWizard wizard(0);
    QCOMPARE(wizard.objectName(), QStringLiteral("TCommunicationWizard"));
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Настройка интерфейса подключения ККТ"));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(wizard.minimumSize(), QSize(600, 440));
    QCOMPARE(wizard.maximumSize(), QSize(600, 440));
    // The page numbers are fixed here because preselectionLeadsToItsPage() compares nextId() with
    // plain numbers.
    QCOMPARE(wizard.pageIds(), (QList<int>{0, 1, 2, 3}));
    QCOMPARE(wizard.startId(), 0);
    QCOMPARE(wizard.buttonText(QWizard::CustomButton1), QStringLiteral("Обновить"));
    // The two blanks in the middle belong to the expected title.
    QCOMPARE(wizard.page(2)->title(), QStringLiteral("Выберите оборудование  для подключения."));
    auto* table = wizard.selectPage()->table();
    QStringList headers;
    for (int i = 0; i < table->columnCount(); ++i)
        headers << table->horizontalHeaderItem(i)->text();
    // Comparing the whole list checks the number of columns and their order along with the texts.
    QCOMPARE(headers, (QStringList{"Порт", "Оборудование", "Идентификатор"}));
}

void TestWizardPages::scanGivenUpWithThePageOrTheWizard_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("device page left with Back") << false;
    QTest::newRow("wizard cancelled") << true;
}

// Four lines where nothing answers: the scan would probe for seconds. Given up, it ends within
// half a second, and a wizard opened again scans at once instead of after it.
void TestWizardPages::scanGivenUpWithThePageOrTheWizard()
{
    QFETCH(bool, cancel);
    SilentPorts ports(4);
    QVERIFY(ports.ok);
    RS232Thread link;
    QObject receiver;
    bool ended = false;
    // finished() is emitted by the link's thread. Queued to `receiver`, which lives in this
    // thread, the lambda runs here, so `ended` needs no lock, but it changes only while the event
    // loop runs.
    connect(
        &link, &QThread::finished, &receiver, [&ended]() { ended = true; }, Qt::QueuedConnection);

    {
        TCommunicationWizard wizard(0);
        wizard.setLink(InterfaceType::RS232, &link);
        wizard.show();
        wizard.next();
        QCOMPARE(wizard.currentId(), int(TCommunicationWizard::PageSelectCR));
        QVERIFY(wizard.selectPage()->isSearching());
        QTest::qWait(100);
        // The scan must still be under way at this point, or the time measured below would say
        // nothing about giving it up.
        QVERIFY(!ended);
        QElapsedTimer clock;
        clock.start();
        if (cancel)
            wizard.reject();
        else
            wizard.back();
        // The wide limit here lets a slow end arrive, so that the next line can report how many
        // milliseconds it took instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 15000);
        QVERIFY2(clock.elapsed() <= 500, qPrintable(QStringLiteral("ran on for %1 ms").arg(clock.elapsed())));
    }

    // Reset for the second scan over the same link, whose end is awaited at the bottom.
    ended = false;
    TCommunicationWizard again(0);
    again.setLink(InterfaceType::RS232, &link);
    again.show();
    again.next();
    QVERIFY(again.selectPage()->isSearching());
    QTRY_VERIFY_WITH_TIMEOUT(link.isRunning() && link.runMode() == TInterfaceThread::RunSearch, 500);
    again.reject();
    // The link is a local QThread, which must not be destroyed while it runs, so the test waits
    // for the second scan to end before leaving.
    QTRY_VERIFY_WITH_TIMEOUT(ended, 15000);
}

// Two lines where nothing answers: while the scan runs the page names the port it is trying;
// once it has found nothing it says so, naming the interface as the first page does.
void TestWizardPages::scanNamesItsPortAndSaysWhenNothingWasFound()
{
    SilentPorts ports(2);
    QVERIFY(ports.ok);
    const QStringList& names = ports.names;
    RS232Thread link;
    link.setProbeWaits(20, 100);
    TCommunicationWizard wizard(0);
    wizard.setLink(InterfaceType::RS232, &link);
    // What the page says after each probe, read just after the page took it: a loaded machine
    // may deliver two reports in one pass of the event loop, so a look now and then can miss one.
    QStringList said;
    TSelectCRWizardPage* page = wizard.selectPage();
    // Connected after setLink() on purpose: Qt serves connections in the order they were made, so
    // the page's own handling of a report comes before this reading of its text.
    QObject::connect(
        &link, &TInterfaceThread::signalProbing, page, [&said, page]() { said << page->statusText(); },
        Qt::QueuedConnection);
    wizard.show();
    wizard.next();
    QVERIFY(page->isSearching());
    QVERIFY(waitForList(&wizard));
    // Ports are counted from 1 in the text, so the second of two is names.at(1). On failure
    // everything the page said is printed.
    QVERIFY2(said.contains(QStringLiteral("Опрашивается %1 (2 из 2)...").arg(names.at(1))),
             qPrintable(said.join(QLatin1String(" | "))));
    QCOMPARE(page->table()->rowCount(), 0);
    QCOMPARE(page->statusText(),
             QStringLiteral("ККТ не найдена (RS-232). Проверьте питание и подключение ККТ и "
                            "нажмите «Обновить»."));
    QCOMPARE(wizard.startPage()->checkedText(), QStringLiteral("RS-232"));
    wizard.reject();
}

// Widgets need the QApplication that QTEST_MAIN creates. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestWizardPages)
#include "tst_wizardpages.moc"
