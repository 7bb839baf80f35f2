// The sales receipt page in the real page stack, joined over a real link (Wi-Fi over loopback
// TCP, once RS-232 over a pseudo-terminal) to the register simulator, driven as a cashier drives
// it: the task panel's "Чек", the cashier, goods and payment dialogs, the page's buttons, the
// pause dialog. What reached the register is read from the simulator's logs.

#include "connection/cashiertill.h"
#include "connection/connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"
#include "receipttags.h"
#include "windowthreadwatch.h"

#include "formreceipt.h"
#include "osdpretty.h"
#include "tactionlabel.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tdialogitemcode.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "tdialogproviders.h"
#include "tproviderstore.h"
#include "trequestlock.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <memory>

// A thousand dialogs fill the address sanitizer's quarantine of freed memory (256 MiB), and
// emptying it stops the thread that frees for most of a second: the sanitizer's own work, not
// the page's, which a smaller quarantine keeps out of the watch. The environment still decides.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

namespace
{

using namespace till;

// The two lines of the sale: bread by the piece, and cheese with its marking code.
const QString Cheese = QStringLiteral("Сыр Российский");

QByteArray cheeseLine()
{
    // 44 4D, the GTIN as six bytes, the serial number, the price in kopecks as digits.
    const QByteArray code = QByteArray::fromHex("444D042F4EF3B2D5") + "5Fv3Kp9Qz" + "75000";
    return text(1030, Cheese) + hex(1079, "F82401") + hex(1023, "03E803") + hex(901, "00") + hex(1212, "01") +
           item(1162, code) + text(1197, "шт") + hex(1214, "04");
}

void fillCheese(TDialogProduct* dialog)
{
    typeInto(field<QLineEdit>(dialog, "lineEditName"), Cheese);
    typeInto(field<QLineEdit>(dialog, "lineEditUnitQuantity"), "шт");
    field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
    whenModal<TDialogItemCode>(
        [](TDialogItemCode* code)
        {
            field<QComboBox>(code, "comboBox")->setCurrentIndex(TDialogItemCode::GS1DataMatrix);
            typeInto(field<QLineEdit>(code, "lineEditGTIN"), "04601234567893");
            typeInto(field<QLineEdit>(code, "lineEditSerialNumber"), "5Fv3Kp9Qz");
            typeAmount(field<QDoubleSpinBox>(code, "doubleSpinBoxPrice"), 750.00);
            press(code, QDialogButtonBox::Ok);
        });
    QTest::mouseClick(field<QToolButton>(dialog, "toolButtonItemCode"), Qt::LeftButton);
    press(dialog, QDialogButtonBox::Ok);
}

// The register and the page stack joined to it, as the program runs them.
struct Till : CashierTill
{
    explicit Till(Wire wire, quint8 workModes = 0)
        : CashierTill(wire, MainStackedWidget::ReceiptPage, QStringLiteral("Чек"), 0)
    {
        sim->modifyState([workModes](regsim::RegisterState& s) { s.workModes = workModes; });
    }
    bool join() { return joinPage<FormReceipt>(); }
    FormReceipt* receipt() const { return qobject_cast<FormReceipt*>(page); }
    // "Чек" on the main page, the cashier dialog answered; true once the page is in front.
    bool open()
    {
        whenModal<TDialogOperator>(
            [](TDialogOperator* dialog)
            {
                typeInto(field<QLineEdit>(dialog, "lineEditOperator"), till::Cashier);
                typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), till::CashierINN);
                field<QRadioButton>(dialog, "radioButton_02")->click();
                press(dialog, QDialogButtonBox::Ok);
            });
        clickCheckItem();
        return QTest::qWaitFor([this]() { return stack->currentIndex() == MainStackedWidget::ReceiptPage; },
                               10000);
    }
    void clickCheckItem() { item(itemText)->click(); }
    void addLine(void (*fill)(TDialogProduct*))
    {
        whenModal<TDialogProduct>(fill);
        field<QPushButton>(page, "pushButtonProduct")->click();
    }
    QList<quint16> parametersRead() const
    {
        QList<quint16> numbers;
        for (const auto& entry : sim->commandLog())
            if (entry.command == 0x5C && entry.data.size() >= 2)
                numbers << qFromLittleEndian<quint16>(entry.data.constData());
        return numbers;
    }
    // The receipt documents the register accepted, whole or in portions.
    QList<QByteArray> receipts() const
    {
        QList<QByteArray> found;
        for (const auto& entry : sim->documentLog())
            if (entry.documentType == 4 && entry.result == 0)
                found << entry.data;
        return found;
    }
    // How often the line reached the register in any document it carried out, whatever it answered.
    int linesCarried(const QString& name) const
    {
        int n = 0;
        for (const auto& entry : sim->commandLog())
            if (entry.command == 0x53)
                n += entry.data.count(text(1030, name));
        return n;
    }
    int linesSent(const QString& name) const
    {
        int n = 0;
        for (const QByteArray& receipt : receipts())
            n += receipt.count(text(1030, name));
        return n;
    }
    QList<quint8> marks() const
    {
        QList<quint8> found;
        for (const LS::TGoods& goods : receipt()->check().qvecGoods)
            found << goods.quint8Sent;
        return found;
    }
};

} // namespace

class TestReceiptPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void sale_data();
    void sale();
    void portionsGoOnce();
    void portionBrokenOff();
    void portionRefused();
    void wholeBrokenOffKeepsItsLines();
    void answerLost_data();
    void answerLost();
    void fnNotFiscal();
    void receiptLeftOpen();
    void supplierEditorFromSettings();
    void thousandLines();

private:
    QTemporaryDir tmp;
};

void TestReceiptPage::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestReceiptPage::init()
{
    store().clear();
    store().setValue("Update", 1);
    store().setValue("Address1", QStringLiteral("ул. Садовая, 7"));
    store().setValue("Place1", QStringLiteral("Киоск"));
    store().setValue("Automat", QStringLiteral("A-17"));
}

void TestReceiptPage::sale_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<bool>("automatic");
    QTest::newRow("Wi-Fi") << Wire::WiFiTcp << false;
    QTest::newRow("Wi-Fi, automat") << Wire::WiFiTcp << true;
    QTest::newRow("RS-232") << Wire::RS232 << false;
}

void TestReceiptPage::sale()
{
    QFETCH(Wire, wire);
    QFETCH(bool, automatic);
    ErrorBoxes errors;
    Till till(wire, automatic ? LS::WorkMode::Automatic : 0);
    QVERIFY(till.join());

    QVERIFY(till.open());
    const QList<quint16> chain =
        automatic ? QList<quint16>{200, 201, 212, 208, 216} : QList<quint16>{200, 201, 208, 216};
    QCOMPARE(till.parametersRead(), chain);
    QCOMPARE(field<QLabel>(till.page, "labelOperator")->text(), QStringLiteral("Петрова А.В."));
    QCOMPARE(field<QLabel>(till.page, "labelTitleSale")->text(), QStringLiteral("Приход"));
    // Nothing to pay and nothing open yet.
    QVERIFY(!field<QPushButton>(till.page, "pushButtonPayment")->isEnabled());
    QVERIFY(!field<QPushButton>(till.page, "pushButtonCancellationCheck")->isEnabled());

    till.addLine(fillBread);
    till.addLine(fillCheese);
    auto* table = field<QTableWidget>(till.page, "tableWidgetGoods");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("2.000"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("750.00"));
    QCOMPARE(field<QLabel>(till.page, "labelTotalSum")->text(), QStringLiteral("Итог: 950.50"));
    QVERIFY(till.receipts().isEmpty());

    till.pay(1000.00);
    QCOMPARE(field<QLabel>(till.page, "labelChange")->text(), QStringLiteral("Сдача: 49.50"));
    QVERIFY(!field<QLabel>(till.page, "labelChange")->isHidden());
    QCOMPARE(field<QLabel>(till.page, "labelCashPayment")->text(), QStringLiteral("Наличными: 1000.00"));
    QVERIFY(till.settled());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));

    // The address from the settings, the register's own place; the automat number where the
    // register has none.
    QByteArray items = text(1009, addressBlock(QStringLiteral("ул. Садовая, 7")));
    if (automatic)
        items += text(1036, "A-17");
    items += item(1059, breadLine()) + item(1059, cheeseLine()) + text(1021, "Петрова А.В.") +
             text(1203, "500100732259") + hex(1055, "02") + hex(1054, "01") + hex(1031, "A08601");
    const QByteArray expected = document(4, items);
    QCOMPARE(till.receipts().size(), 1);
    QCOMPARE(till.receipts().first().toHex(' '), expected.toHex(' '));

    // Ready for the next receipt with the same cashier and sign; the popup names the receipt
    // with its number in the shift, as the tape prints it ("Смена 1  Чек 1"), and its ФД number,
    // and the payments, change and total stay in view until the next line.
    QTRY_COMPARE(table->rowCount(), 0);
    QTRY_VERIFY(till.stack->popup()->isVisible());
    const regsim::ArchiveDocument printed = till.sim->state().archive.last();
    QCOMPARE(till.sim->state().receiptNumber, quint16(1));
    QCOMPARE(till.stack->popup()->messageText(),
             QStringLiteral("Кассовый чек № 1 (смена № %1) принят ФН, ФД № %2\nСдача: 49.50")
                 .arg(printed.shift)
                 .arg(printed.number));
    QCOMPARE(field<QLabel>(till.page, "labelChange")->text(), QStringLiteral("Сдача: 49.50"));
    QVERIFY(!field<QLabel>(till.page, "labelChange")->isHidden());
    QVERIFY(!field<QLabel>(till.page, "labelCashPayment")->isHidden());
    QCOMPARE(field<QLabel>(till.page, "labelTotalSum")->text(), QStringLiteral("Итог: 950.50"));
    QCOMPARE(till.receipt()->check().qstrCashier, QStringLiteral("Петрова А.В."));
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::ReceiptPage));
    QVERIFY(!field<QPushButton>(till.page, "pushButtonPayment")->isEnabled());
    till.addLine(fillBread);
    QVERIFY(field<QLabel>(till.page, "labelChange")->isHidden());
    QVERIFY(field<QLabel>(till.page, "labelCashPayment")->isHidden());
    QCOMPARE(field<QLabel>(till.page, "labelTotalSum")->text(), QStringLiteral("Итог: 200.50"));
}

void TestReceiptPage::portionsGoOnce()
{
    store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    QVERIFY(till.join());
    QVERIFY(till.open());
    QVERIFY(field<QPushButton>(till.page, "pushButtonCancellationGoods")->isHidden());

    // The first line goes at once, alone and without the receipt's body.
    till.addLine(fillBread);
    QVERIFY(till.settled());
    QCOMPARE(till.receipts().size(), 1);
    QVERIFY(!till.receipts().first().contains(hex(1054, "01")));
    QCOMPARE(till.marks(), (QList<quint8>{1}));

    // The register holds its answer to the cheese; a line added meanwhile goes by itself.
    regsim::FaultSpec hold;
    hold.command = 0x53;
    hold.delayMs = 1500;
    till.sim->armFault(hold);
    till.addLine(fillCheese);
    // In flight once the ФН's state has been read before it.
    QTRY_COMPARE(till.marks(), (QList<quint8>{1, 2}));
    QVERIFY(till.receipt()->requestLock()->isLocked());
    whenModal<TDialogProduct>(
        [](TDialogProduct* dialog)
        {
            typeInto(field<QLineEdit>(dialog, "lineEditName"), QStringLiteral("Пакет"));
            press(dialog, QDialogButtonBox::Ok);
        });
    till.receipt()->slotProduct();
    QVERIFY(till.settled());
    QCOMPARE(till.marks(), (QList<quint8>{1, 1, 1}));
    QCOMPARE(till.linesSent(Bread), 1);
    QCOMPARE(till.linesSent(Cheese), 1);
    QCOMPARE(till.linesSent(QStringLiteral("Пакет")), 1);
    QCOMPARE(till.receipts().size(), 3);
    // A line needs only the ФН's state before it: the shift record judges a receipt's close alone.
    QVERIFY(!till.parametersRead().contains(206));

    // The close carries no line.
    till.sim->clearCommandLog();
    till.pay(1000.00);
    QVERIFY(till.settled());
    QCOMPARE(till.receipts().size(), 4);
    QCOMPARE(till.parametersRead().mid(0, 2), (QList<quint16>{206, 200}));
    QVERIFY(!till.receipts().last().contains(text(1030, Bread)));
    QVERIFY(till.receipts().last().contains(hex(1054, "01")));
    QCOMPARE(till.linesSent(Bread), 1);
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestReceiptPage::portionBrokenOff()
{
    // The register pauses on the first portion and the cashier aborts it: the register keeps
    // nothing, so the page keeps its line unsent and the close carries it.
    store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    QVERIFY(till.join());
    QVERIFY(till.open());
    regsim::FaultSpec pause;
    pause.command = 0x53;
    pause.pause = true;
    pause.pauseStatus = 0x2C;
    till.sim->armFault(pause);

    till.addLine(fillBread);
    QTRY_VERIFY(till.stack->pauseDialog()->isVisible());
    QTest::mouseClick(till.stack->pauseDialog()->abortButton(), Qt::LeftButton);
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY(errors.boxes.first().text.contains(TError::codeLine(10)));
    QVERIFY(till.settled());
    QCOMPARE(till.marks(), (QList<quint8>{0}));
    QCOMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 1);
    QVERIFY(till.receipts().isEmpty());

    till.pay(300.00);
    QVERIFY(till.settled());
    QCOMPARE(till.receipts().size(), 1);
    QVERIFY(till.receipts().first().contains(item(1059, breadLine())));
    QVERIFY(till.receipts().first().contains(text(1009, addressBlock(QStringLiteral("ул. Садовая, 7")))));
    QCOMPARE(errors.count(), 1);
}

void TestReceiptPage::portionRefused()
{
    // A refused portion leaves its line to the next one.
    store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    QVERIFY(till.join());
    QVERIFY(till.open());
    regsim::FaultSpec refuse;
    refuse.command = 0x53;
    refuse.result = 12;
    till.sim->armFault(refuse);

    till.addLine(fillBread);
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY(till.settled());
    QCOMPARE(till.marks(), (QList<quint8>{0}));
    QVERIFY(till.receipts().isEmpty());

    till.addLine(fillCheese);
    QVERIFY(till.settled());
    QCOMPARE(till.marks(), (QList<quint8>{1, 1}));
    QCOMPARE(till.receipts().size(), 1);
    // Both lines, and the settlement requisites the refused portion did not deliver.
    QVERIFY(till.receipts().first().contains(item(1059, breadLine()) + item(1059, cheeseLine())));
    QVERIFY(till.receipts().first().contains(text(1009, addressBlock(QStringLiteral("ул. Садовая, 7")))));
}

void TestReceiptPage::wholeBrokenOffKeepsItsLines()
{
    // The register takes the sale's lines into the receipt, then breaks it off and keeps it
    // open: the page says so, and "Закрыть чек" closes it without its lines.
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    QVERIFY(till.join());
    QVERIFY(till.open());
    till.addLine(fillBread);
    till.addLine(fillCheese);
    regsim::FaultSpec cut;
    cut.command = 0x53;
    cut.documentType = 4;
    cut.breakAfterLines = true;
    cut.result = 4;
    till.sim->armFault(cut);

    till.pay(1000.00);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
    QVERIFY(errors.boxes.at(0).text.contains(TError::codeLine(4)));
    QVERIFY2(errors.boxes.at(1).text.contains(QStringLiteral("Чек не закрыт: ФН держит открытый чек")),
             qPrintable(errors.boxes.at(1).text));
    QVERIFY(till.settled());
    QCOMPARE(till.sim->state().openDocument, quint8(4));
    QCOMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 2);
    QCOMPARE(till.marks(), (QList<quint8>{1, 1}));
    QVERIFY(field<QPushButton>(till.page, "pushButtonPayment")->isEnabled());
    QVERIFY(field<QPushButton>(till.page, "pushButtonCancellationCheck")->isEnabled());

    till.pay(1000.00);
    QVERIFY(till.settled());
    QCOMPARE(till.sim->state().openDocument, quint8(0));
    QCOMPARE(till.linesCarried(Bread), 1);
    QCOMPARE(till.linesCarried(Cheese), 1);
    // The receipt the ФН keeps holds each line once.
    const QByteArray kept = till.sim->state().archive.last().tags;
    QCOMPARE(kept.count(text(1030, Bread)), 1);
    QCOMPARE(kept.count(text(1030, Cheese)), 1);
    QCOMPARE(errors.count(), 2);
}

void TestReceiptPage::answerLost_data()
{
    QTest::addColumn<bool>("made");
    QTest::newRow("made, its answer lost") << true;
    QTest::newRow("not made") << false;
}

void TestReceiptPage::answerLost()
{
    // The sale's answer never comes: the page asks the ФН before anything goes again, and says
    // whether the register made the receipt.
    QFETCH(bool, made);
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    QVERIFY(till.join());
    till.stack->protocolLayer()->setAnswerTimeout(400);
    QVERIFY(till.open());
    till.addLine(fillBread);
    regsim::FaultSpec fault;
    fault.command = 0x53;
    fault.lostAnswer = made;
    fault.silent = !made;
    till.sim->armFault(fault);

    till.pay(300.00);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
    QVERIFY(errors.boxes.at(0).text.contains(TError::codeLine(0x1011)));
    QVERIFY(till.settled());
    auto* table = field<QTableWidget>(till.page, "tableWidgetGoods");
    if (made)
    {
        const quint32 number = till.sim->state().archive.last().number;
        QVERIFY2(errors.boxes.at(1).text.contains(QStringLiteral("Документ принят ФН (ФД № %1)").arg(number)),
                 qPrintable(errors.boxes.at(1).text));
        QCOMPARE(till.stack->popup()->messageText(),
                 QStringLiteral("Кассовый чек № 1 (смена № %1) принят ФН, ФД № %2\nСдача: 99.50")
                     .arg(till.sim->state().shiftNumber)
                     .arg(number));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!field<QPushButton>(till.page, "pushButtonPayment")->isEnabled());
        QCOMPARE(till.receipts().size(), 1);
        QCOMPARE(till.linesCarried(Bread), 1);
        return;
    }
    QVERIFY2(errors.boxes.at(1).text.contains(QStringLiteral("Документ не принят ФН")),
             qPrintable(errors.boxes.at(1).text));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(till.marks(), (QList<quint8>{0}));
    QVERIFY(till.receipts().isEmpty());
    till.pay(300.00);
    QVERIFY(till.settled());
    QCOMPARE(till.receipts().size(), 1);
    QCOMPARE(till.linesCarried(Bread), 1);
    QCOMPARE(errors.count(), 2);
}

void TestReceiptPage::fnNotFiscal()
{
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    till.sim->modifyState([](regsim::RegisterState& s) { s.phase = 1; });
    QVERIFY(till.join());
    till.clickCheckItem();
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.boxes.first().title, QStringLiteral("Информация"));
    QCOMPARE(errors.boxes.first().text,
             QStringLiteral("<h3>Оформление документа невозможно, произведите замену ФН</h3>"));
    QVERIFY(till.settled());
    QCOMPARE(till.parametersRead(), QList<quint16>{200});
    QCOMPARE(till.stack->currentIndex(), int(MainStackedWidget::MainPage));
    QVERIFY(!till.stack->commandDialog()->isVisible());
}

void TestReceiptPage::receiptLeftOpen()
{
    // A receipt already open in the ФН can be closed or cancelled over an empty table; leaving
    // the page cancels it.
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    till.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.openDocument = 4;
            s.pendingType = 4;
        });
    QVERIFY(till.join());
    QVERIFY(till.open());
    QCOMPARE(field<QTableWidget>(till.page, "tableWidgetGoods")->rowCount(), 0);
    QVERIFY(field<QPushButton>(till.page, "pushButtonPayment")->isEnabled());
    QVERIFY(field<QPushButton>(till.page, "pushButtonCancellationCheck")->isEnabled());

    till.stack->slotGoToMainPage();
    QTRY_VERIFY(!till.sim->documentLog().isEmpty());
    QCOMPARE(till.sim->documentLog().first().documentType, quint16(0));
    QCOMPARE(till.sim->documentLog().first().result, quint16(0));
    QTRY_COMPARE(till.sim->state().openDocument, quint8(0));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestReceiptPage::supplierEditorFromSettings()
{
    // The stack gives the settings page its supplier editor before it builds the page.
    MainStackedWidget stack;
    auto* button =
        stack.getProgramSettingsPage()->findChild<QPushButton*>(QStringLiteral("pushButtonProviders"));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QFile::remove(TProviderStore::fileName(true));
    whenModal<TDialogProviders>(
        [](TDialogProviders* dialog)
        {
            auto* table = field<QTableWidget>(dialog, "tableWidgetSelectOFD");
            QTest::keyClick(table, Qt::Key_N, Qt::ControlModifier);
            table->item(0, 0)->setText(QStringLiteral("ООО Поставка"));
            press(dialog, QDialogButtonBox::Ok);
        });
    button->click();
    TProviderStore suppliers;
    QVERIFY(suppliers.load(true));
    QCOMPARE(suppliers.count(), 1);
    QCOMPARE(suppliers.at(0).name(), QStringLiteral("ООО Поставка"));
}

void TestReceiptPage::thousandLines()
{
    // A receipt of a thousand lines: adding them, showing them and sending the receipt never
    // stand the window's thread still, and the register takes every line.
    constexpr int Lines = 1000;
    ErrorBoxes errors;
    Till till(Wire::WiFiTcp);
    QVERIFY(till.join());
    QVERIFY(till.open());
    auto* table = field<QTableWidget>(till.page, "tableWidgetGoods");
    WindowThreadWatch watch(WindowThreadWatch::Computing);
    for (int i = 0; i < Lines; ++i)
        till.addLine(fillBread);
    QCOMPARE(table->rowCount(), Lines);
    QCOMPARE(field<QLabel>(till.page, "labelTotalSum")->text(), QStringLiteral("Итог: 200500.00"));
    QVERIFY2(watch.finish(), qPrintable(watch.report()));

    watch.restart();
    till.pay(200500.00);
    QVERIFY(till.settled());
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 0, 30000);
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    QCOMPARE(till.receipts().size(), 1);
    QCOMPARE(till.linesSent(till::Bread), Lines);
}

QTEST_MAIN(TestReceiptPage)
#include "tst_receiptpage.moc"
