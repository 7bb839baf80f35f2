// The payment-agent and multi-agent receipt pages in the real page stack, joined over Wi-Fi on
// loopback TCP to the register simulator, driven as a cashier drives them: the task panel's
// "Чек (агент)" and "Чек (агенты)", the cashier, service and payment dialogs, the pages'
// buttons. What reached the register is read from the simulator's document log.

#include "connection/cashiertill.h"
#include "connection/connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"
#include "receipttags.h"

#include "formagent.h"
#include "formmultiagents.h"
#include "formprogramsettings.h"
#include "tactionlabel.h"
#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "terror.h"
#include "tproviderstore.h"
#include "trequestlock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

using namespace till;
// AgentTill::addService passes this text with every service, and multiAgents expects it again
// through multiAgentLines, so both sides share one constant.
const QString Operation = QStringLiteral("перевод средств");

// The register registered as an agent of the given kinds, and the page stack joined to it,
// with one of the two agent pages in view.
struct AgentTill : CashierTill
{
    // The flag picks the page index and the task panel caption together; the two must agree,
    // because open() clicks the item by its caption and then waits for that index.
    explicit AgentTill(quint8 agentKinds, bool multi = false)
        : CashierTill(Wire::WiFiTcp,
                      multi ? MainStackedWidget::MultiAgentsPage : MainStackedWidget::AgentPage,
                      multi ? QStringLiteral("Чек (агенты)") : QStringLiteral("Чек (агент)"), agentKinds)
    {
    }
    // Both page types are named, so the same join serves the single-agent and the multi-agent
    // page.
    bool join() { return joinPage<FormAgent, FormMultiAgents>(); }
    void clickAgentItem() { item(itemText)->click(); }
    // The page's item, the cashier dialog answered with the second supplier; the agent kinds it
    // offered are noted. True once the page is in front.
    bool open(QStringList* offered = nullptr, QString* chosen = nullptr)
    {
        // The answer is armed before the click below, because the dialog comes up as a result of
        // that click.
        whenModal<TDialogOperator>(
            [offered, chosen](TDialogOperator* dialog)
            {
                for (const char* name :
                     {"radioButtonBankAgent", "radioButtonBankSubagent", "radioButtonPayAgent",
                      "radioButtonPaySubagent", "radioButtonProcurator", "radioButtonCommission",
                      "radioButtonAgent"})
                {
                    auto* button = field<QRadioButton>(dialog, name);
                    // isHidden() reads the button's own hidden state, while isVisible() would also
                    // depend on its parents being shown. A kind counts as offered only when its
                    // button is not hidden.
                    if (offered && !button->isHidden())
                        *offered << button->text();
                    // The preselected kind is only read, never clicked, so the receipt goes out
                    // with the dialog's own choice.
                    if (chosen && button->isChecked() && !button->isHidden())
                        *chosen = button->text();
                }
                typeInto(field<QLineEdit>(dialog, "lineEditOperator"), Cashier);
                typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), CashierINN);
                field<QRadioButton>(dialog, "radioButton_02")->click();
                // Indexes count from zero, so 1 is the second supplier; the tests then look for
                // SupplierPhone on the page and in tag 1171.
                field<QComboBox>(dialog, "comboBoxProvider")->setCurrentIndex(1);
                press(dialog, QDialogButtonBox::Ok);
            });
        clickAgentItem();
        // Turning to the page may take further event processing after the click, hence the wait;
        // after ten seconds without the page the result is false.
        return QTest::qWaitFor([this]() { return stack->currentIndex() == pageIndex; }, 10000);
    }
    void addService(const Service& service, int agentIndex = -1)
    {
        // This method hides the base class's addService, so the call has to be qualified to reach
        // the version that takes the operation text. The default index of -1 is used on the
        // single-agent page, where the agent is chosen once for the receipt.
        CashierTill::addService(service, agentIndex, Operation);
    }
};

// The items every receipt of these tests begins and ends with.
QByteArray head()
{
    // Order matters, because the tests compare whole documents byte for byte. multiAgents spells
    // out its own items instead of using this, since there 1055 comes before 1054.
    return text(1009, addressBlock(QStringLiteral("ул. Садовая, 7"))) + item(1059, serviceLine(Water)) +
           item(1059, serviceLine(Phone)) + text(1021, Cashier) + text(1203, CashierINN) + hex(1054, "01") +
           hex(1055, "02");
}
// The two services come to 175.50, that is 17550 kopecks or 0x448E, written low byte first as 8E
// 44.
const QByteArray Cash = hex(1031, "8E44");

} // namespace

// Qt Test runs the private slots: initTestCase once, init before each test function and each data
// row, and a function with a matching _data slot once per row. Each test builds its own till, so
// only the program store and its directory are shared.
class TestAgentPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void payingAgent();
    void bankSubagent();
    void commissionAgent_data();
    void commissionAgent();
    void noAgentKind_data();
    void noAgentKind();
    void missingPhonesRefusedByRegister();
    void multiAgents();
    void multiAgentsInPortions();

private:
    // The directory holds the program store and is removed with the test object, so it outlasts
    // the tests.
    QTemporaryDir tmp;
};

void TestAgentPage::initTestCase()
{
    // Registers the compiled-in resources explicitly, which is needed when they are linked from a
    // static library.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestAgentPage::init()
{
    // Seeding precedes the test body, so a value such as PortionPrintSales set inside a test is
    // not overwritten by it.
    QVERIFY(seedStore());
}

void TestAgentPage::payingAgent()
{
    // Declared before the till and therefore destroyed after it, so boxes are watched from the
    // join until the till is gone.
    ErrorBoxes errors;
    AgentTill till(0x04);
    QVERIFY(till.join());
    // One field holds two numbers, each starting with its own plus sign; the receipt must carry
    // them as two separate 1073 items.
    till.setting("lineEditPayAgentPhone", "+79161112233+79162223344");
    till.setting("lineEditPayOperatorPhone", "+74957654321");

    QStringList offered;
    QVERIFY(till.open(&offered));
    QCOMPARE(offered, QStringList{QStringLiteral("Платежный агент")});
    QCOMPARE(field<QLabel>(till.page, "labelAgent")->text(), QStringLiteral("Платежный агент"));
    QCOMPARE(field<QLabel>(till.page, "labelProvider")->text(),
             QStringLiteral("Телефон поставщика: ") + SupplierPhone);
    // The operation field belongs to the bank kinds; bankSubagent checks that it is shown there.
    QVERIFY(field<QLineEdit>(till.page, "lineEditOperation")->isHidden());

    till.addService(Water);
    till.addService(Phone);
    QCOMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 2);
    QCOMPARE(field<QLabel>(till.page, "labelTotalSum")->text(), QStringLiteral("Итог: 175.50"));
    till.pay(175.50);
    // The exchange has to finish before the error list and the document log are read, or they
    // could be checked too early.
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    const QByteArray items = head() + hex(1057, "04") + text(1073, "+79161112233") +
                             text(1073, "+79162223344") + text(1074, "+74957654321") +
                             text(1171, SupplierPhone) + Cash;
    QCOMPARE(till.documents(84).size(), 1);
    QCOMPARE(till.documents(84).first().toHex(' '), document(84, items).toHex(' '));
    // The table is emptied only after a successful receipt, possibly a little later than the
    // exchange ends, so the check is retried.
    QTRY_COMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 0);
}

void TestAgentPage::bankSubagent()
{
    ErrorBoxes errors;
    // Two bits are set, so two kinds are offered. Tag 1057 below must be 02, the chosen kind
    // alone, and not the whole mask 03.
    AgentTill till(0x03);
    QVERIFY(till.join());
    till.setting("lineEditAgentPhone1", "+79031234567");
    till.setting("lineEditOperatorPhone1", "+74951112233");
    till.setting("lineEditOperatorName1", QStringLiteral("АО Перевод"));
    till.setting("lineEditOperatorAddress1", QStringLiteral("Москва, ул. Тверская, 1"));
    till.setting("lineEditOperatorINN1", "7702070139");

    QStringList offered;
    QString chosen;
    QVERIFY(till.open(&offered, &chosen));
    QCOMPARE(offered, (QStringList{QStringLiteral("Банковский платежный агент"),
                                   QStringLiteral("Банковский платежный субагент")}));
    QCOMPARE(chosen, QStringLiteral("Банковский платежный субагент"));
    QVERIFY(!field<QLineEdit>(till.page, "lineEditOperation")->isHidden());
    QVERIFY(!field<QLabel>(till.page, "labelOperation")->isHidden());

    till.addService(Water);
    till.addService(Phone);
    till.pay(175.50);
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The 1044 text differs from Operation, and its double space is part of the byte comparison.
    const QByteArray items =
        head() + hex(1057, "02") + text(1073, "+79031234567") + text(1075, "+74951112233") +
        text(1171, SupplierPhone) + text(1026, QStringLiteral("АО Перевод")) +
        text(1005, QStringLiteral("Москва, ул. Тверская, 1")) + text(1016, "7702070139") +
        text(1044, QStringLiteral("перевод ден.  средств")) + Cash;
    QCOMPARE(till.documents(85).size(), 1);
    QCOMPARE(till.documents(85).first().toHex(' '), document(85, items).toHex(' '));
}

void TestAgentPage::commissionAgent_data()
{
    QTest::addColumn<bool>("portions");
    QTest::newRow("whole") << false;
    QTest::newRow("portions") << true;
}

void TestAgentPage::commissionAgent()
{
    QFETCH(bool, portions);
    // Set before the till is built, so the page works in portion mode from the start.
    if (portions)
        store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    AgentTill till(0x20);
    QVERIFY(till.join());
    QStringList offered;
    QVERIFY(till.open(&offered));
    QCOMPARE(offered, QStringList{QStringLiteral("Комиссионер")});

    till.addService(Water);
    QVERIFY(till.settled());
    till.addService(Phone);
    QVERIFY(till.settled());
    // In portion mode each service went as it was added, by itself.
    const QList<QByteArray> sent = till.documents(4);
    if (portions)
    {
        QCOMPARE(sent.size(), 2);
        // The address item opens the first portion only; the second holds nothing but its own
        // service line.
        QCOMPARE(sent.at(0).toHex(' '),
                 document(4, text(1009, addressBlock(QStringLiteral("ул. Садовая, 7"))) +
                                 item(1059, serviceLine(Water)))
                     .toHex(' '));
        QCOMPARE(sent.at(1).toHex(' '), document(4, item(1059, serviceLine(Phone))).toHex(' '));
    }
    else
    {
        QVERIFY(sent.isEmpty());
    }

    till.pay(175.50);
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    const QByteArray tail = hex(1057, "20") + text(1171, SupplierPhone) + Cash;
    // With portions the goods have already gone, so the closing document carries just the cashier,
    // the agent data and the cash. Otherwise head() puts the address and both lines into the
    // single document.
    const QByteArray closing =
        portions ? text(1021, Cashier) + text(1203, CashierINN) + hex(1054, "01") + hex(1055, "02") + tail
                 : head() + tail;
    // Three documents are the two service portions and the closing one, which is why last() is
    // compared next.
    QCOMPARE(till.documents(4).size(), portions ? 3 : 1);
    QCOMPARE(till.documents(4).last().toHex(' '), document(4, closing).toHex(' '));
    QVERIFY(till.documents(84).isEmpty());
}

void TestAgentPage::noAgentKind_data()
{
    QTest::addColumn<quint8>("kinds");
    QTest::newRow("none") << quint8(0);
    // A byte with no kind among its low seven bits offers the cashier nothing to choose.
    QTest::newRow("0x80 alone") << quint8(0x80);
}

void TestAgentPage::noAgentKind()
{
    QFETCH(quint8, kinds);
    ErrorBoxes errors;
    AgentTill till(kinds);
    QVERIFY(till.join());
    // A cashier dialog, should one come up, is noted and closed; the watch ends with the test.
    bool asked = false;
    // Declared after the flag its handler captures by reference, so the timer is destroyed first
    // and cannot fire into a dead variable.
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout,
            [&asked]()
            {
                if (auto* dialog = qobject_cast<TDialogOperator*>(QApplication::activeModalWidget()))
                {
                    asked = true;
                    dialog->reject();
                }
            });
    watch.start();
    // open() is not used here, since it would wait for an agent page that must not appear.
    till.clickAgentItem();
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.boxes.first().title, QStringLiteral("Информация"));
    QCOMPARE(
        errors.boxes.first().text,
        QStringLiteral("<h3>Нет возможности проведения расчетов пользователем, являющимся агентом</h3>"));
    QVERIFY(till.settled());
    QVERIFY(!asked);
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::MainPage));
}

void TestAgentPage::missingPhonesRefusedByRegister()
{
    // The page sends the paying agent's phones as they stand; the register refuses a receipt
    // without them, and the cashier fills them in and closes the same receipt again.
    ErrorBoxes errors;
    AgentTill till(0x04);
    QVERIFY(till.join());
    QVERIFY(till.open());
    till.addService(Water);
    till.addService(Phone);
    till.pay(175.50);
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY(errors.boxes.first().text.contains(
        QStringLiteral("Отсутствуют данные, необходимые для корректного учета в ФН.")));
    QVERIFY(till.settled());
    // The refused attempt is found under result 0x010D, while the plain call on the next line must
    // find no document.
    QCOMPARE(till.documents(84, 0x010D).size(), 1);
    QVERIFY(till.documents(84).isEmpty());
    // After the refusal the page, both lines and the cash amount stay in place, so payment can be
    // repeated without entering the services again.
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::AgentPage));
    QCOMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 2);
    QCOMPARE(field<QLabel>(till.page, "labelCashPayment")->text(), QStringLiteral("Наличными: 175.50"));
    QVERIFY(field<QPushButton>(till.page, "pushButtonPayment")->isEnabled());

    till.setting("lineEditPayAgentPhone", "+79161112233");
    till.setting("lineEditPayOperatorPhone", "+74957654321");
    till.pay(175.50);
    QVERIFY(till.settled());
    // The count still stands at one, the box from the first attempt, so the second added none.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(till.documents(84).size(), 1);
    QVERIFY(till.documents(84).first().contains(text(1073, "+79161112233")));
    QVERIFY(
        till.documents(84).first().contains(item(1059, serviceLine(Water)) + item(1059, serviceLine(Phone))));
    QTRY_COMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 0);
}

void TestAgentPage::multiAgents()
{
    // A bank agent's service and an attorney's on one receipt; the bank line names its agent.
    ErrorBoxes errors;
    // 0x11 has bits 0 and 4 set, matching the agent indexes given to addService below.
    AgentTill till(0x11, true);
    QVERIFY(till.join());
    till.setBankOperator();
    QStringList offered;
    QVERIFY(till.open(&offered));
    // The agent is chosen per line.
    QVERIFY(offered.isEmpty());

    till.addService(Transfer, 0);
    till.addService(Power, 4);
    auto* table = field<QTableWidget>(till.page, "tableWidgetGoods");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Банковский платежный агент"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Поверенный"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("0.20"));
    QCOMPARE(field<QLabel>(till.page, "labelTotalReturnSum")->text(), QStringLiteral("Итог: 10.30"));
    till.pay(10.30, QStringLiteral("ООО Покупатель"), "7712345678");
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The total of 10.30 is 1030 kopecks or 0x0406, hence 06 04 in tag 1031. The buyer's name and
    // number close the document.
    const QByteArray items = text(1009, addressBlock(QStringLiteral("ул. Садовая, 7"))) +
                             multiAgentLines(Operation) + text(1021, Cashier) + text(1203, CashierINN) +
                             hex(1055, "02") + hex(1054, "01") + hex(1031, "0604") +
                             text(1227, QStringLiteral("ООО Покупатель")) + text(1228, "7712345678");
    QCOMPARE(till.documents(89).size(), 1);
    QCOMPARE(till.documents(89).first().toHex(' '), document(89, items).toHex(' '));

    // The next receipt starts without the previous buyer.
    QTRY_COMPARE(table->rowCount(), 0);
    till.addService(Power, 4);
    QCOMPARE(till.buyerOffered(), (QStringList{QString(), QString()}));
}

void TestAgentPage::multiAgentsInPortions()
{
    store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    AgentTill till(0x11, true);
    QVERIFY(till.join());
    QVERIFY(till.open());
    QVERIFY(field<QPushButton>(till.page, "pushButtonCancellationGoods")->isHidden());
    till.addService(Power, 4);
    QVERIFY(till.settled());
    QCOMPARE(till.documents(89).size(), 1);
    till.addService(Transfer, 4);
    QVERIFY(till.settled());
    QCOMPARE(till.documents(89).size(), 2);
    // Each portion holds only the service just added; a repeated earlier line would count it
    // twice.
    QVERIFY(till.documents(89).at(1).contains(text(1030, Transfer.name)));
    QVERIFY(!till.documents(89).at(1).contains(text(1030, Power.name)));
    till.pay(10.30);
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    QCOMPARE(till.documents(89).size(), 3);
    QVERIFY(!till.documents(89).last().contains(text(1030, Power.name)));
    // The closing document names no service again, yet its cash covers both portions sent before
    // it.
    QVERIFY(till.documents(89).last().contains(hex(1031, "0604")));
}

// Supplies main() with a QApplication, which the widgets need; the moc file is included below
// because the class is defined in this source.
QTEST_MAIN(TestAgentPage)
#include "tst_agentpage.moc"
