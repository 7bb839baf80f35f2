// The four correction pages in the real page stack, joined over a real link (RS-232 over a
// pseudo-terminal for the whole path, Wi-Fi over loopback TCP for the rest) to the register
// simulator, driven as a cashier drives them: the task panel's "Коррекция", "Коррекция (агент)"
// and "Коррекция (агенты)", the short correction's entry slot, the dialogs, the pages' buttons.
// What reached the register is read from the simulator's document log.

#include "connection/cashiertill.h"
#include "connection/connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"
#include "receipttags.h"

#include "formagentcorrection.h"
#include "formextcorrection.h"
#include "formmultiagentscorrection.h"
#include "formshortcorrection.h"
#include "osdpretty.h"
#include "tactionlabel.h"
#include "tdialogagentproduct.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "tproviderstore.h"
#include "trequestlock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

using namespace till;

// The basis as every test leaves it: 01.01.2017 (1483228800 in every zone), number "234".
QByteArray basis(const char* type)
{
    // Item 1174 is a container: its value is made of items 1178 and 1179. The date goes out least
    // significant byte first, so 1483228800, or 0x58684680, becomes 80466858. Only the type byte
    // in 1173 varies between tests, and it follows the index of the correction type combo box.
    return hex(1173, type) + item(1174, hex(1178, "80466858") + text(1179, "234"));
}

// The order is a rule: a sign runs from 1 to 4 and its button sits at sign - 1, so sign 4 is
// radioButtonReturnPurchasing. The lists of enabled flags that the tests compare follow the same
// order, with the refund signs at positions 1 and 3.
const char* const SignButtons[] = {"radioButtonSale", "radioButtonReturnSale", "radioButtonPurchasing",
                                   "radioButtonReturnPurchasing"};

// The register with an open shift, the page stack joined to it and one correction page.
struct CorrectionTill : CashierTill
{
    // By default parameter 214 is 3, with which the goods correction offers all four signs, and
    // there are no agent kinds. Tests of the agent pages must pass a bit mask of kinds, otherwise
    // the page refuses to open.
    CorrectionTill(Wire wire, int index, quint8 ffd = 3, quint8 agentKinds = 0)
        : CashierTill(wire, index, itemOf(index), agentKinds)
    {
        // Both changes are made before join(), so the register already has them at the first
        // exchange with the pages.
        sim->modifyState([](regsim::RegisterState& s) { s.drawerCash = 100000; });
        sim->setParameter(214, QByteArray(1, char(ffd)));
    }
    // Static because the constructor calls it while building the base class, before any part of
    // this object exists. An index without a panel item, such as the short correction's, gives an
    // empty string; open() cannot be used for such a page, and its slot is called instead.
    static QString itemOf(int index)
    {
        switch (index)
        {
        case MainStackedWidget::ExtCorrectionPage:
            return QStringLiteral("Коррекция");
        case MainStackedWidget::AgentCorrectionPage:
            return QStringLiteral("Коррекция (агент)");
        case MainStackedWidget::MultiAgentsCorrectionPage:
            return QStringLiteral("Коррекция (агенты)");
        default:
            return QString();
        }
    }
    bool join()
    {
        return joinPage<FormExtCorrection, FormAgentCorrection, FormMultiAgentsCorrection,
                        FormShortCorrection>();
    }
    // The cashier dialog, when it comes: the enabled signs are noted, the sign chosen (or the
    // dialog cancelled for sign 0).
    void answerCashier(int sign, QList<bool>* enabled = nullptr)
    {
        // The sign and the pointer are captured by value, since the lambda runs after this method
        // has returned.
        whenModal<TDialogOperator>(
            [sign, enabled](TDialogOperator* dialog)
            {
                for (const char* name : SignButtons)
                    if (enabled)
                        *enabled << field<QRadioButton>(dialog, name)->isEnabled();
                // Checked after the flags are read, so a cancelled dialog still reports which
                // signs it offered. It also keeps SignButtons[sign - 1] from being indexed with
                // -1.
                if (sign == 0)
                {
                    dialog->reject();
                    return;
                }
                typeInto(field<QLineEdit>(dialog, "lineEditOperator"), Cashier);
                typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), CashierINN);
                field<QRadioButton>(dialog, SignButtons[sign - 1])->click();
                // This choice is what the expected documents carry as item 1055 with the value 02;
                // picking another button here changes those bytes in every full comparison.
                field<QRadioButton>(dialog, "radioButton_02")->click();
                // The provider box is treated as optional, and the entry at index 1 is chosen only
                // if there is one. The agent correction then shows and sends SupplierPhone as the
                // supplier's phone.
                if (QComboBox* providers = dialog->findChild<QComboBox*>("comboBoxProvider"))
                    if (providers->count() > 1)
                        providers->setCurrentIndex(1);
                press(dialog, QDialogButtonBox::Ok);
            });
    }
    // The page's item with the cashier dialog answered; true once the page is in front.
    bool open(int sign = 1, QList<bool>* enabled = nullptr)
    {
        // The answer is armed first because the click inside the base open() raises the dialog.
        // The base method is named with its class since this open() hides it.
        answerCashier(sign, enabled);
        return StackRegsim::open(itemText, pageIndex);
    }
    void addService(const Service& service, int agentIndex = -1)
    {
        // Fixes the last argument to the word that multiAgentsCorrection() also passes to
        // multiAgentLines(), so both must change together. With the default agentIndex no agent is
        // picked for the line; otherwise it is the bit number of the kind, so with kinds 0x11 the
        // usable values are 0 and 4.
        CashierTill::addService(service, agentIndex, QStringLiteral("перевод"));
    }
    // Code of the document the register holds open: 0 when there is none, 20 for a correction
    // begun but not closed.
    quint8 openDocument() const { return sim->state().openDocument; }
};

QByteArray address()
{
    // The address block opens each expected correction made of goods or service lines; the short
    // correction's document does not have it.
    return text(1009, addressBlock(QStringLiteral("ул. Садовая, 7")));
}

QByteArray cashierItems()
{
    return text(1021, Cashier) + text(1203, CashierINN);
}

} // namespace

// Every test builds its own till, so register state and the document log start afresh; what the
// tests share is the program store, which init() seeds again before each test function and each
// data row.
class TestCorrectionPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void correctionWholePath();
    void refundSignsByVersion_data();
    void refundSignsByVersion();
    void correctionLeftOpen();
    void shortCorrectionNotInFiscalMode_data();
    void shortCorrectionNotInFiscalMode();
    void shortCorrection();
    void agentCorrection_data();
    void agentCorrection();
    void agentCorrectionWithoutKind();
    void multiAgentsCorrection();

private:
    // Holds the program store for the whole run. The directory is removed with this object, so it
    // has to be a member and not a local of initTestCase().
    QTemporaryDir tmp;
};

void TestCorrectionPage::initTestCase()
{
    // Registers the resources by hand, which Qt requires when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    // The store is redirected before init() first seeds it, so the tests write to the temporary
    // directory. A failed check above ends the run before anything is written.
    useTemporaryProgramStore(tmp.path());
}

void TestCorrectionPage::init()
{
    QVERIFY(seedStore());
}

void TestCorrectionPage::correctionWholePath()
{
    ErrorBoxes errors;
    CorrectionTill till(Wire::RS232, MainStackedWidget::ExtCorrectionPage);
    QVERIFY(till.join());
    QList<bool> enabled;
    // Sign 4 is the last one, so this also exercises the end of SignButtons; the title and item
    // 1054 below must both follow it.
    QVERIFY(till.open(4, &enabled));
    QCOMPARE(enabled, (QList<bool>{true, true, true, true}));
    QCOMPARE(field<QLabel>(till.page, "labelTitleSale")->text(),
             QStringLiteral("Коррекция возврата расхода"));
    QCOMPARE(field<QLabel>(till.page, "labelOperator")->text(), Cashier);

    // The date is checked but not entered: the page offers it by itself, and the expected basis
    // depends on it.
    QCOMPARE(field<QDateEdit>(till.page, "dateEdit")->date(), QDate(2017, 1, 1));
    field<QLineEdit>(till.page, "lineEditDocumentNumber")->setText("234");
    // Index 1 becomes 01 in item 1173. The other tests leave the box alone and expect 00.
    field<QComboBox>(till.page, "comboBoxTypeCorrection")->setCurrentIndex(1);
    till.addBread();
    QCOMPARE(field<QLabel>(till.page, "labelTotalReturnSum")->text(), QStringLiteral("Итог: 200.50"));
    till.pay(200.50);
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The comparison is byte for byte, so the order of items matters as much as their values. This
    // page sends 1055 before 1054, while the single agent page sends them the other way round. The
    // total is in hundredths, low byte first: 200.50 is 20050, or 0x4E52, written as 524E.
    const QByteArray items = address() + item(1059, breadLine()) + cashierItems() + hex(1055, "02") +
                             hex(1054, "04") + basis("01") + hex(1031, "524E");
    QCOMPARE(till.documents(95).size(), 1);
    QCOMPARE(till.documents(95).first().toHex(' '), document(95, items).toHex(' '));
    // The register keeps it as a correction receipt, and reads it back as one.
    const regsim::ArchiveDocument kept = till.sim->state().archive.last();
    // The same type is checked twice: 31 in the archive record is 0x1F, which heads the stored
    // document as the two bytes 1f 00.
    QCOMPARE(int(kept.ffdType), 31);
    const QByteArray readBack = till.sim->archiveDocumentBytes(kept.number);
    QCOMPARE(readBack.left(2).toHex(), QByteArray("1f00"));
    QVERIFY(readBack.contains(basis("01")));

    // The page is ready for the next correction with the same cashier and sign; the popup names
    // the correction with its number, and the payments stay in view until the next line.
    QTRY_COMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 0);
    QCOMPARE(field<QLabel>(till.page, "labelTotalReturnSum")->text(), QStringLiteral("Итог: 200.50"));
    QTRY_VERIFY(till.stack->popup()->isVisible());
    QCOMPARE(till.stack->popup()->messageText(),
             QStringLiteral("Чек коррекции № %1 (смена № %2) принят ФН, ФД № %3")
                 .arg(till.sim->state().receiptNumber)
                 .arg(kept.shift)
                 .arg(kept.number));
    QVERIFY(!field<QLabel>(till.page, "labelCashPayment")->isHidden());
    QCOMPARE(field<QLabel>(till.page, "labelTitleSale")->text(),
             QStringLiteral("Коррекция возврата расхода"));
}

void TestCorrectionPage::refundSignsByVersion_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<quint8>("ffd");
    QTest::addColumn<bool>("refunds");
    using M = MainStackedWidget;
    // Values are cast to the column types because Qt Test requires an exact match; a bare
    // enumerator or int literal would not fit an int or quint8 column as intended.
    QTest::newRow("goods, ФФД 2") << int(M::ExtCorrectionPage) << quint8(2) << false;
    QTest::newRow("goods, ФФД 3") << int(M::ExtCorrectionPage) << quint8(3) << true;
    QTest::newRow("agent, ФФД 2") << int(M::AgentCorrectionPage) << quint8(2) << false;
    QTest::newRow("agents, ФФД 2") << int(M::MultiAgentsCorrectionPage) << quint8(2) << false;
    QTest::newRow("agents, ФФД 4") << int(M::MultiAgentsCorrectionPage) << quint8(4) << true;
}

void TestCorrectionPage::refundSignsByVersion()
{
    QFETCH(int, index);
    QFETCH(quint8, ffd);
    QFETCH(bool, refunds);
    ErrorBoxes errors;
    // Kinds 0x11 are given to every row, so the agent pages reach the cashier dialog instead of
    // stopping at the message about agents. The goods row gets them too.
    CorrectionTill till(Wire::WiFiTcp, index, ffd, 0x11);
    QVERIFY(till.join());
    QList<bool> enabled;
    // The dialog is cancelled, so till.open(), which reports whether the page came to the front,
    // does not fit here; the item is clicked directly.
    till.answerCashier(0, &enabled);
    QVERIFY(till.item(till.itemText)->isEnabled());
    till.item(till.itemText)->click();
    // Four flags arrive only once the dialog has appeared and been read, so this wait also proves
    // that the cashier was asked.
    QTRY_COMPARE(enabled.size(), 4);
    QCOMPARE(enabled, (QList<bool>{true, refunds, true, refunds}));
    // Cancelled: the page stays behind.
    QVERIFY(till.settled());
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::MainPage));
    QCOMPARE(errors.count(), 0);
}

void TestCorrectionPage::correctionLeftOpen()
{
    // Set before the pages are built. With this value a line goes to the register as soon as it is
    // added, and the payment later sends a document of its own.
    store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    CorrectionTill till(Wire::WiFiTcp, MainStackedWidget::ExtCorrectionPage);
    QVERIFY(till.join());
    QVERIFY(till.open());
    QVERIFY(field<QPushButton>(till.page, "pushButtonCancellationGoods")->isHidden());
    till.addBread();
    QVERIFY(till.settled());
    // The line went alone, without the basis; the register holds an open correction.
    QCOMPARE(till.documents(95).size(), 1);
    QCOMPARE(till.documents(95).first().toHex(' '),
             document(95, address() + item(1059, breadLine())).toHex(' '));
    // The first line alone has opened the correction in the register, and the rest of the test
    // relies on it staying open.
    QCOMPARE(int(till.openDocument()), 20);

    // Opened anew, the page has no lines but the register's correction can still be closed.
    QVERIFY(till.open());
    auto* payment = field<QPushButton>(till.page, "pushButtonPayment");
    QCOMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 0);
    QVERIFY(payment->isEnabled());
    QVERIFY(field<QPushButton>(till.page, "pushButtonCancellationCheck")->isEnabled());
    till.pay(200.50);
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    QCOMPARE(till.documents(95).size(), 2);
    // The closing document ends with the basis and the total. The total is 200.50 although the
    // table is empty, matching the line sent earlier.
    QVERIFY(till.documents(95).last().endsWith(basis("00") + hex(1031, "524E")));
    QCOMPARE(int(till.openDocument()), 0);
    QCOMPARE(int(till.sim->state().archive.last().ffdType), 31);
    // With the correction closed and no lines on the page, there is nothing left to pay for.
    QTRY_VERIFY(!payment->isEnabled());

    // A correction left open when the cashier goes back to the main page is cancelled.
    till.addBread();
    QVERIFY(till.settled());
    QCOMPARE(int(till.openDocument()), 20);
    till.stack->slotGoToMainPage();
    QTRY_COMPARE(int(till.openDocument()), 0);
    QTRY_COMPARE(till.documents(0).size(), 1);
    // Three documents of type 95 in all: the first line, the closing one and the second line.
    // Cancelling adds an entry of type 0 and none of type 95.
    QCOMPARE(till.documents(95).size(), 3);
}

void TestCorrectionPage::shortCorrectionNotInFiscalMode_data()
{
    QTest::addColumn<quint8>("phase");
    QTest::newRow("phase 1") << quint8(1);
    QTest::newRow("phase 7") << quint8(7);
}

void TestCorrectionPage::shortCorrectionNotInFiscalMode()
{
    QFETCH(quint8, phase);
    ErrorBoxes errors;
    CorrectionTill till(Wire::WiFiTcp, MainStackedWidget::ShortCorrectionPage);
    // The phase is changed before join(), so the register is already in it when the page first
    // talks to it.
    till.sim->modifyState([phase](regsim::RegisterState& s) { s.phase = phase; });
    QVERIFY(till.join());
    bool asked = false;
    // Polls for a cashier dialog that must not come. If it did, it would be recorded and rejected,
    // so the test would fail on the flag and not hang in the dialog's event loop. The timer is
    // declared after the flag and so is destroyed before it, as the lambda holds a reference.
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
    static_cast<FormShortCorrection*>(till.page)->slotGoToShortCorrection();
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.boxes.first().title, QStringLiteral("Информация"));
    QCOMPARE(errors.boxes.first().text,
             QStringLiteral("<h3>Оформление документа невозможно, произведите замену ФН</h3>"));
    QVERIFY(till.settled());
    // Checked after the till has settled, so that a dialog arriving later than the message would
    // be noticed too.
    QVERIFY(!asked);
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::MainPage));
}

void TestCorrectionPage::shortCorrection()
{
    ErrorBoxes errors;
    CorrectionTill till(Wire::WiFiTcp, MainStackedWidget::ShortCorrectionPage);
    QVERIFY(till.join());
    QList<bool> enabled;
    till.answerCashier(1, &enabled);
    static_cast<FormShortCorrection*>(till.page)->slotGoToShortCorrection();
    QTRY_COMPARE(till.stack->currentIndex(), int(MainStackedWidget::ShortCorrectionPage));
    // Parameter 214 is 3 here, which lets the goods correction offer refunds, yet the short
    // correction still offers only the two signs that are not refunds.
    QCOMPARE(enabled, (QList<bool>{true, false, true, false}));
    QCOMPARE(field<QLabel>(till.page, "labelFlagCalculation")->text(), QStringLiteral("Приход"));
    QCOMPARE(field<QLabel>(till.page, "labelOperator")->text(), Cashier);

    typeAmount(field<QDoubleSpinBox>(till.page, "doubleSpinBoxCash"), 100.00);
    typeAmount(field<QDoubleSpinBox>(till.page, "doubleSpinBoxNonCash"), 50.50);
    QCOMPARE(field<QLabel>(till.page, "labelTotal")->text(), QStringLiteral("150.50"));
    // The tax is part of the amounts already entered, so the total stays at 100.00 + 50.50 =
    // 150.50.
    typeAmount(field<QDoubleSpinBox>(till.page, "doubleSpinBoxTax18"), 25.08);
    QCOMPARE(field<QLabel>(till.page, "labelTotal")->text(), QStringLiteral("150.50"));

    QPushButton* ok = field<QDialogButtonBox>(till.page, "buttonBox")->button(QDialogButtonBox::Ok);
    ok->click();
    // Held while the register works: a second press cannot send a second correction.
    QVERIFY(!ok->isEnabled());
    QVERIFY(till.settled());
    QVERIFY(ok->isEnabled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    // Amounts are in hundredths, low byte first: cash 100.00 is 10000, or 1027; non-cash 50.50 is
    // 5050, or BA13; tax 25.08 is 2508, or CC09. Fields left at zero are still sent, each as a
    // single 00 byte.
    const QByteArray items = cashierItems() + hex(1055, "02") + hex(1102, "CC09") + hex(1103, "00") +
                             hex(1104, "00") + hex(1105, "00") + hex(1106, "00") + hex(1107, "00") +
                             basis("00") + hex(1054, "01") + hex(1031, "1027") + hex(1081, "BA13") +
                             hex(1215, "00") + hex(1216, "00") + hex(1217, "00");
    QCOMPARE(till.documents(20).size(), 1);
    QCOMPARE(till.documents(20).first().toHex(' '), document(20, items).toHex(' '));

    // The form keeps what was typed; a later Ok sends it again.
    ok->click();
    QVERIFY(till.settled());
    QCOMPARE(till.documents(20).size(), 2);
    QCOMPARE(till.documents(20).last(), till.documents(20).first());
}

void TestCorrectionPage::agentCorrection_data()
{
    QTest::addColumn<quint8>("kinds");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QByteArray>("agentItems");
    // Kinds 0x03 have two bits set, and the page is expected to send the higher one, 02, with
    // command 98 and the operator's details. The double space in the last text is part of the
    // expected bytes.
    QTest::newRow("bank subagent") << quint8(0x03) << quint16(98)
                                   << QByteArray(hex(1057, "02") + text(1073, "+79031234567") +
                                                 text(1075, "+74951112233") + text(1171, SupplierPhone) +
                                                 text(1026, QStringLiteral("АО Перевод")) +
                                                 text(1005, QStringLiteral("Москва, ул. Тверская, 1")) +
                                                 text(1016, "7702070139") +
                                                 text(1044, QStringLiteral("перевод ден.  средств")));
    // This kind goes by command 95 and carries just the kind and the supplier's phone.
    QTest::newRow("commission agent")
        << quint8(0x20) << quint16(95) << QByteArray(hex(1057, "20") + text(1171, SupplierPhone));
}

void TestCorrectionPage::agentCorrection()
{
    QFETCH(quint8, kinds);
    QFETCH(quint16, type);
    QFETCH(QByteArray, agentItems);
    ErrorBoxes errors;
    CorrectionTill till(Wire::WiFiTcp, MainStackedWidget::AgentCorrectionPage, 3, kinds);
    QVERIFY(till.join());
    // The details are filled in for both rows. The commission agent's expected document leaves
    // them out, which shows that the page sends only what the agent's kind calls for.
    till.setting("lineEditAgentPhone1", "+79031234567");
    till.setting("lineEditOperatorPhone1", "+74951112233");
    till.setting("lineEditOperatorName1", QStringLiteral("АО Перевод"));
    till.setting("lineEditOperatorAddress1", QStringLiteral("Москва, ул. Тверская, 1"));
    till.setting("lineEditOperatorINN1", "7702070139");
    QVERIFY(till.open());
    QCOMPARE(field<QLabel>(till.page, "labelTitleSale")->text(), QStringLiteral("Коррекция прихода"));
    QCOMPARE(field<QLabel>(till.page, "labelProvider")->text(),
             QStringLiteral("Телефон поставщика: ") + SupplierPhone);
    till.addService(Water);
    QCOMPARE(field<QLabel>(till.page, "labelTotalSum")->text(), QStringLiteral("Итог: 150.00"));
    till.pay(150.00);
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // Here 1054 comes before 1055, and the agent items stand between them and the basis. The total
    // 150.00 is 15000, or 0x3A98, written as 983A.
    const QByteArray items = address() + item(1059, serviceLine(Water)) + cashierItems() + hex(1054, "01") +
                             hex(1055, "02") + agentItems + basis("00") + hex(1031, "983A");
    QCOMPARE(till.documents(type).size(), 1);
    QCOMPARE(till.documents(type).first().toHex(' '), document(type, items).toHex(' '));
    QCOMPARE(int(till.sim->state().archive.last().ffdType), 31);
}

void TestCorrectionPage::agentCorrectionWithoutKind()
{
    // A byte with no kind among its low seven bits: the page tells, and no cashier is asked.
    ErrorBoxes errors;
    CorrectionTill till(Wire::WiFiTcp, MainStackedWidget::AgentCorrectionPage, 3, 0x80);
    QVERIFY(till.join());
    till.item(till.itemText)->click();
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(
        errors.boxes.first().text,
        QStringLiteral("<h3>Нет возможности проведения расчетов пользователем, являющимся агентом</h3>"));
    QVERIFY(till.settled());
    // No answer was armed with answerCashier(), so a cashier dialog, had it come up, would still
    // be open at this point.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::MainPage));
}

void TestCorrectionPage::multiAgentsCorrection()
{
    ErrorBoxes errors;
    // Mask 0x11 has bits 0 and 4 set, the two kinds picked for the lines below and named in the
    // first column of the table.
    CorrectionTill till(Wire::WiFiTcp, MainStackedWidget::MultiAgentsCorrectionPage, 3, 0x11);
    QVERIFY(till.join());
    till.setBankOperator();
    QVERIFY(till.open());
    till.addService(Transfer, 0);
    till.addService(Power, 4);
    auto* table = field<QTableWidget>(till.page, "tableWidgetGoods");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Банковский платежный агент"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Поверенный"));
    QCOMPARE(field<QLabel>(till.page, "labelTotalReturnSum")->text(), QStringLiteral("Итог: 10.30"));
    till.pay(10.30, QStringLiteral("ООО Покупатель"), "7712345678");
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The agent kinds belong to the lines, so no item 1057 stands among the document's own items
    // as it does for a single agent. The buyer's name and INN follow the total, where 10.30 is
    // 1030, or 0x0406, written as 0604.
    const QByteArray items = address() + multiAgentLines(QStringLiteral("перевод")) + cashierItems() +
                             hex(1055, "02") + hex(1054, "01") + basis("00") + hex(1031, "0604") +
                             text(1227, QStringLiteral("ООО Покупатель")) + text(1228, "7712345678");
    QCOMPARE(till.documents(96).size(), 1);
    QCOMPARE(till.documents(96).first().toHex(' '), document(96, items).toHex(' '));

    // The next correction starts without the previous buyer.
    QTRY_COMPARE(table->rowCount(), 0);
    till.addService(Power, 4);
    QCOMPARE(till.buyerOffered(), (QStringList{QString(), QString()}));
}

QTEST_MAIN(TestCorrectionPage)
#include "tst_correctionpage.moc"
