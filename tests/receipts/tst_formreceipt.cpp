// The sales receipt page alone, its answers given by the test: line cancellation, the payment
// block by calculation sign, the portion marks through refusals, write-offs and a break-off
// after which the register kept the receipt, and a rejected cashier dialog. The reads the rule
// for fiscal documents makes before each document and after a lost answer are answered at once
// with the ФН's state the test sets.

#include "dialogdriver.h"
#include "formreceipt.h"
#include "programstore.h"
#include "ruleresponder.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "trequestlock.h"

#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Finds a child at any depth by type and object name. It does not return null: a wrong name or
// type ends the run with the name printed, where a null pointer would crash inside some dialog's
// callback.
template <class T> T* field(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// The page in a stack of its own, as the current page, with its chain answered.
struct Desk
{
    QStackedWidget stack;
    FormReceipt* page = new FormReceipt;

    // Initialised from page and stack, and members are initialised in the order they are declared,
    // so it has to stay below both.
    RuleResponder fnSide{page->outcome(), &stack};

    Desk()
    {
        // An empty page at index 0 is the current one at first, so a test can tell whether the
        // receipt page has brought itself to the front.
        stack.addWidget(new QWidget);
        stack.addWidget(page);
        QObject::connect(page, &TBaseWidget::signalShowMe, &stack,
                         [this]() { stack.setCurrentWidget(page); });
    }
    // The register answers the document in flight.
    void complete()
    {
        // The page and its outcome object are told separately, the page first. The status read
        // that follows a portion is not part of this; the tests give it themselves with status().
        page->slotCompleted();
        page->outcome()->slotCompleted();
    }
    // Opens the page with the calculation sign chosen by its radio button, or cancels the
    // cashier dialog.
    void open(const char* sign, bool accept = true, quint8 openDocument = 0)
    {
        // Armed before anything else, since the dialog's exec() blocks whichever call below opens
        // it, and only the polling timer can then press its buttons.
        whenModal<TDialogOperator>(
            [sign, accept](TDialogOperator* dialog)
            {
                typeInto(field<QLineEdit>(dialog, "lineEditOperator"), "Иванова");
                field<QRadioButton>(dialog, sign)->click();
                press(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            });
        LS::TStatusFN status{};
        status.quint8Phase = 3;
        status.quint8OpenDocument = openDocument;
        LS::TFiscalizationResultFN registration{};
        registration.quint8TaxSystems = 0x01;
        // The opening runs as a chain of three sessions, answered here in order: status,
        // registration, requisites. The first two hand over their data before they are reported
        // complete; the third completes without any. With accept false the same answers are given,
        // and the page has to cope with the cancelled dialog.
        page->slotReceipt();
        page->slotGetGetStatusFN(FormReceipt::SessionStatus, status);
        page->slotSessionCompleted(FormReceipt::SessionStatus);
        page->slotGetFiscalizationResultFN(FormReceipt::SessionRegistration, registration);
        page->slotSessionCompleted(FormReceipt::SessionRegistration);
        page->slotSessionCompleted(FormReceipt::SessionRequisites);
    }
    // With a price: one piece at the price typed as given; else the dialog's own 1.234 at 20.56.
    void addLine(const QString& name, const QString& price = QString())
    {
        // As in open(), the answer is armed before slotProduct() runs the dialog. An empty price
        // leaves quantity and price as the dialog proposes them, which makes 1.234 * 20.56 =
        // 25.37104, shown as 25.37.
        whenModal<TDialogProduct>(
            [name, price](TDialogProduct* dialog)
            {
                typeInto(field<QLineEdit>(dialog, "lineEditName"), name);
                if (!price.isEmpty())
                {
                    // With a quantity of 1 the line's sum is the price itself, so a test can
                    // choose the sums it adds up.
                    typeInto(field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity"), "1");
                    typeInto(field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice"), price);
                }
                press(dialog, QDialogButtonBox::Ok);
            });
        page->slotProduct();
    }
    // Gives the page a status read under any session number, its own or a foreign one.
    // openDocument says what document the ФН holds open: in these tests 0 stands for none and 4
    // for a receipt still open.
    void status(quint16 session, quint8 openDocument)
    {
        LS::TStatusFN status{};
        status.quint8Phase = 3;
        status.quint8OpenDocument = openDocument;
        page->slotGetGetStatusFN(session, status);
    }
    // The marks of the lines, in receipt order. As the tests below use them, 0 is a line still to
    // be sent, 2 one whose portion is on its way or whose fate is unknown, and 1 one the register
    // holds.
    QList<quint8> marks() const
    {
        QList<quint8> found;
        for (const LS::TGoods& goods : page->check().qvecGoods)
            found << goods.quint8Sent;
        return found;
    }
    QStringList names() const
    {
        QStringList found;
        for (const LS::TGoods& goods : page->check().qvecGoods)
            found << goods.qstrName;
        return found;
    }
};
} // namespace

// A test builds its own Desk, so receipts do not carry over. What the tests do share is the
// program store, which init() empties.
class TestFormReceipt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void cancelLine_data();
    void cancelLine();
    void paymentBlock_data();
    void paymentBlock();
    void changeInKopecks_data();
    void changeInKopecks();
    void otherSessionsIgnored();
    void portionMarks_data();
    void portionMarks();
    void breakWithReceiptKept();
    void cashierCancelledOnReopening();

private:
    // One directory for the whole run, removed together with the test object.
    QTemporaryDir tmp;
};

void TestFormReceipt::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Redirects the store before the first test writes to it, so the settings set here end up in
    // the temporary directory.
    useTemporaryProgramStore(tmp.path());
}

void TestFormReceipt::init()
{
    // Runs before each data row too, so a PortionPrintSales left by one row does not switch the
    // next into portion mode.
    store().clear();
}

void TestFormReceipt::cancelLine_data()
{
    QTest::addColumn<int>("portion");
    QTest::addColumn<QStringList>("left");
    // The first line is cancelled in both rows. Without portions it simply leaves the receipt;
    // with them all three lines stay listed.
    QTest::newRow("portion mode off") << 0 << QStringList{"Б", "В"};
    QTest::newRow("portion mode on") << 2 << QStringList{"А", "Б", "В"};
}

void TestFormReceipt::cancelLine()
{
    QFETCH(int, portion);
    QFETCH(QStringList, left);
    store().setValue("PortionPrintSales", portion);
    Desk desk;
    desk.open("radioButtonSale");
    for (const char* name : {"А", "Б", "В"})
        desk.addLine(QString::fromUtf8(name));
    auto* table = field<QTableWidget>(desk.page, "tableWidgetGoods");
    table->selectRow(0);
    // Called directly and not through its button, because the button is hidden in portion mode.
    desk.page->slotCancellationGoods();
    QCOMPARE(desk.page->check().iCancelRow, 0);
    QCOMPARE(desk.names(), left);
    QCOMPARE(table->rowCount(), left.size());
    // The total follows the lines left: two make 50.74, three make 76.11.
    QCOMPARE(field<QPushButton>(desk.page, "pushButtonCancellationGoods")->isHidden(), portion == 2);
    // 25.37 a line (1.234 at 20.56).
    QCOMPARE(field<QLabel>(desk.page, "labelTotalSum")->text(),
             QStringLiteral("Итог: ") + QString::number(25.37 * left.size(), 'f', 2));
}

void TestFormReceipt::paymentBlock_data()
{
    // Object name of the radio button that open() clicks, not a text on the screen.
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("change");
    QTest::newRow("sale") << "radioButtonSale"
                          << "Приход" << true;
    QTest::newRow("expense") << "radioButtonPurchasing"
                             << "Расход" << false;
}

void TestFormReceipt::paymentBlock()
{
    QFETCH(QString, sign);
    QFETCH(QString, title);
    QFETCH(bool, change);
    Desk desk;
    // The callback in open() keeps only the pointer, and the byte array behind it dies at the end
    // of this statement, so the cashier dialog has to be answered within the call.
    desk.open(sign.toLatin1().constData());
    QCOMPARE(field<QLabel>(desk.page, "labelTitleSale")->text(), title);
    desk.addLine(QStringLiteral("Товар"));
    QSignalSpy sent(desk.page, &FormReceipt::signalReceipt);
    // Has to be armed before the click, which does not return until the payment dialog is closed.
    whenModal<TDialogPayment>(
        [](TDialogPayment* dialog)
        {
            typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash"), 30.00);
            press(dialog, QDialogButtonBox::Ok);
        });
    field<QPushButton>(desk.page, "pushButtonPayment")->click();
    QCOMPARE(sent.count(), 1);
    QCOMPARE(field<QLabel>(desk.page, "labelCashPayment")->text(), QStringLiteral("Наличными: 30.00"));
    QVERIFY(!field<QLabel>(desk.page, "labelCounterclaims")->isHidden());
    // 30.00 in cash against one line of 25.37 leaves 4.63. The expense receipt takes the same cash
    // but must not show a change line.
    QCOMPARE(!field<QLabel>(desk.page, "labelChange")->isHidden(), change);
    if (change)
        QCOMPARE(field<QLabel>(desk.page, "labelChange")->text(), QStringLiteral("Сдача: 4.63"));
    // The register works: the buttons wait for it.
    QVERIFY(desk.page->requestLock()->isLocked());
    QVERIFY(!field<QPushButton>(desk.page, "pushButtonProduct")->isEnabled());
}

// Totals and change as the page shows them, for lines whose sum in doubles is not the sum in
// kopecks (0.1 + 0.2 is 0.30000000000000004): never "-0.00".
void TestFormReceipt::changeInKopecks_data()
{
    // One receipt line per price. Cash is the text as typed into the payment dialog; total and
    // change are the texts expected on the page, without their captions.
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("change");
    // In doubles 0.30 less this sum is about -0.00000000000000006, which prints as -0.00. In
    // kopecks it is 10 + 20 = 30, and 30 - 30 = 0.
    QTest::newRow("0.10 + 0.20 paid 0.30") << QStringList{"0.10", "0.20"} << "0.30"
                                           << "0.30"
                                           << "0.00";
    QTest::newRow("0.10 + 0.20 + 0.30 paid 0.60") << QStringList{"0.10", "0.20", "0.30"} << "0.60"
                                                  << "0.60"
                                                  << "0.00";
    QTest::newRow("0.10 + 0.10 + 0.10 paid 0.30") << QStringList{"0.10", "0.10", "0.10"} << "0.30"
                                                  << "0.30"
                                                  << "0.00";
    QTest::newRow("0.04 + 0.78 paid 0.82") << QStringList{"0.04", "0.78"} << "0.82"
                                           << "0.82"
                                           << "0.00";
    QTest::newRow("0.04 + 0.92 paid 0.96") << QStringList{"0.04", "0.92"} << "0.96"
                                           << "0.96"
                                           << "0.00";
    QTest::newRow("0.07 + 0.08 paid 0.15") << QStringList{"0.07", "0.08"} << "0.15"
                                           << "0.15"
                                           << "0.00";
    QTest::newRow("0.07 + 0.22 paid 0.29") << QStringList{"0.07", "0.22"} << "0.29"
                                           << "0.29"
                                           << "0.00";
    QTest::newRow("0.07 + 0.50 paid 0.57") << QStringList{"0.07", "0.50"} << "0.57"
                                           << "0.57"
                                           << "0.00";
    QTest::newRow("0.07 + 1.06 paid 1.13") << QStringList{"0.07", "1.06"} << "1.13"
                                           << "1.13"
                                           << "0.00";
    QTest::newRow("0.13 + 0.08 paid 0.21") << QStringList{"0.13", "0.08"} << "0.21"
                                           << "0.21"
                                           << "0.00";
    QTest::newRow("0.16 + 0.78 paid 0.94") << QStringList{"0.16", "0.78"} << "0.94"
                                           << "0.94"
                                           << "0.00";
    QTest::newRow("0.19 + 0.64 paid 0.83") << QStringList{"0.19", "0.64"} << "0.83"
                                           << "0.83"
                                           << "0.00";
    QTest::newRow("0.28 + 0.01 paid 0.29") << QStringList{"0.28", "0.01"} << "0.29"
                                           << "0.29"
                                           << "0.00";
    QTest::newRow("0.28 + 0.15 paid 0.43") << QStringList{"0.28", "0.15"} << "0.43"
                                           << "0.43"
                                           << "0.00";
    QTest::newRow("0.34 + 0.50 paid 0.84") << QStringList{"0.34", "0.50"} << "0.84"
                                           << "0.84"
                                           << "0.00";
    QTest::newRow("0.40 + 0.43 paid 0.83") << QStringList{"0.40", "0.43"} << "0.83"
                                           << "0.83"
                                           << "0.00";
    QTest::newRow("0.46 + 0.36 paid 0.82") << QStringList{"0.46", "0.36"} << "0.82"
                                           << "0.82"
                                           << "0.00";
    QTest::newRow("0.52 + 0.64 paid 1.16") << QStringList{"0.52", "0.64"} << "1.16"
                                           << "1.16"
                                           << "0.00";
    QTest::newRow("0.55 + 0.29 paid 0.84") << QStringList{"0.55", "0.29"} << "0.84"
                                           << "0.84"
                                           << "0.00";
    QTest::newRow("0.61 + 0.78 paid 1.39") << QStringList{"0.61", "0.78"} << "1.39"
                                           << "1.39"
                                           << "0.00";
    QTest::newRow("0.67 + 0.99 paid 1.66") << QStringList{"0.67", "0.99"} << "1.66"
                                           << "1.66"
                                           << "0.00";
    QTest::newRow("0.79 + 0.85 paid 1.64") << QStringList{"0.79", "0.85"} << "1.64"
                                           << "1.64"
                                           << "0.00";
    QTest::newRow("0.91 + 1.06 paid 1.97") << QStringList{"0.91", "1.06"} << "1.97"
                                           << "1.97"
                                           << "0.00";
    QTest::newRow("1.03 + 0.36 paid 1.39") << QStringList{"1.03", "0.36"} << "1.39"
                                           << "1.39"
                                           << "0.00";
    QTest::newRow("1.06 + 0.85 paid 1.91") << QStringList{"1.06", "0.85"} << "1.91"
                                           << "1.91"
                                           << "0.00";
    // Overpaid: 100 - 30 = 70 kopecks.
    QTest::newRow("0.10 + 0.20 paid 1.00") << QStringList{"0.10", "0.20"} << "0.30"
                                           << "1.00"
                                           << "0.70";
    // 3 * 3333 = 9999 kopecks, so 10000 leaves exactly one. The cash is typed with a comma.
    QTest::newRow("33.33 x 3 paid 100,00") << QStringList{"33.33", "33.33", "33.33"} << "99.99"
                                           << "100,00"
                                           << "0.01";
    // 123456789012 + 876543210987 = 999999999999 kopecks, far beyond what a 32-bit integer holds.
    QTest::newRow("big lines") << QStringList{"1234567890.12", "8765432109.87"} << "9999999999.99"
                               << "9999999999.99"
                               << "0.00";
    // Commas, and a price with no digit before its comma, are typed; the page still writes points
    // and two decimals.
    QTest::newRow("comma prices") << QStringList{"0,1", "0,2", ",3"} << "0.60"
                                  << "0,6"
                                  << "0.00";
}

void TestFormReceipt::changeInKopecks()
{
    QFETCH(QStringList, prices);
    QFETCH(QString, total);
    QFETCH(QString, cash);
    QFETCH(QString, change);
    Desk desk;
    desk.open("radioButtonSale");
    for (const QString& price : prices)
        desk.addLine(QStringLiteral("Товар"), price);
    // Checked before the payment, so a wrong sum of the lines is not mistaken for wrong change.
    QCOMPARE(field<QLabel>(desk.page, "labelTotalSum")->text(), QStringLiteral("Итог: ") + total);
    QSignalSpy sent(desk.page, &FormReceipt::signalReceipt);
    whenModal<TDialogPayment>(
        [cash](TDialogPayment* dialog)
        {
            // Typed as the row gives it and not through typeAmount(), which would write the number
            // in the box's own form and lose the comma.
            typeInto(field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash"), cash);
            press(dialog, QDialogButtonBox::Ok);
        });
    field<QPushButton>(desk.page, "pushButtonPayment")->click();
    // Exact cash has to be enough: compared in doubles, 0.30 would fall short of
    // 0.30000000000000004 and the receipt might not go.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(field<QLabel>(desk.page, "labelChange")->text(), QStringLiteral("Сдача: ") + change);
}

void TestFormReceipt::otherSessionsIgnored()
{
    Desk desk;
    desk.open("radioButtonSale");
    desk.addLine(QStringLiteral("Товар"));
    // Another page's status read neither resets nor shows this page.
    desk.status(34 + 1, 0);
    // Both session numbers differ from the page's own, and the status says no document is open. If
    // the page took it for its own, the line just added could be lost.
    desk.status(FormReceipt::SessionStatus + 100, 0);
    QCOMPARE(desk.names(), QStringList{"Товар"});
    QString other = QStringLiteral("чужой");
    // The same rule for text answers: the address of a foreign session must not get into the
    // receipt.
    desk.page->slotAddressFN(74, other);
    QVERIFY(desk.page->check().qstrSettlementAddress.isEmpty());
}

void TestFormReceipt::portionMarks_data()
{
    // What becomes of a portion's line: the register answers it, refuses it, or its answer is
    // lost and the ФН tells what it holds, or cannot tell. A line added meanwhile waits: it goes
    // alone once the register has answered, with the next line after a refusal or once the ФН
    // has told, and never while the ФН has not.
    QTest::addColumn<QString>("answer");
    // marks is the mark of the first line once the answer is in; carried lists the lines sent
    // during the whole test, in order, so a name that went twice stands there twice.
    QTest::addColumn<QList<quint8>>("marks");
    QTest::addColumn<QStringList>("carried");
    // А is held, so the status read lets Б go alone. В then waits, because Б is still on its way.
    QTest::newRow("accepted") << "accepted" << QList<quint8>{1} << QStringList{"А", "Б"};
    // А drops back to 0 and stays there until the next line is added; then А, Б and В go together,
    // which puts А in the list twice.
    QTest::newRow("refused") << "refused" << QList<quint8>{0} << QStringList{"А", "А", "Б", "В"};
    // А counts as sent although its answer was lost, so adding В sends only Б and В.
    QTest::newRow("lost, the ФН holds the receipt")
        << "lost open" << QList<quint8>{1} << QStringList{"А", "Б", "В"};
    QTest::newRow("lost, the ФН holds nothing")
        << "lost" << QList<quint8>{0} << QStringList{"А", "А", "Б", "В"};
    // Nobody knows whether А is in the register. It keeps mark 2, and neither it nor the later
    // lines may go, or А could be sold twice.
    QTest::newRow("lost, the ФН silent") << "lost silent" << QList<quint8>{2} << QStringList{"А"};
}

void TestFormReceipt::portionMarks()
{
    QFETCH(QString, answer);
    QFETCH(QList<quint8>, marks);
    QFETCH(QStringList, carried);
    store().setValue("PortionPrintSales", 2);
    Desk desk;
    desk.open("radioButtonSale");
    // Each portion's lines, in the order they went.
    QStringList went;
    // The signal brings the whole receipt, with lines the register already holds. Those going now
    // still have mark 0 while the signal is emitted and turn to 2 afterwards, so the marks must be
    // read here and not after addLine().
    connect(desk.page, &FormReceipt::signalPartionReceipt, this,
            [&went](LS::TCheck& check)
            {
                for (const LS::TGoods& goods : qAsConst(check.qvecGoods))
                    if (goods.quint8Sent == 0)
                        went << goods.qstrName;
            });
    desk.addLine(QStringLiteral("А"));
    QCOMPARE(went, QStringList{"А"});
    QCOMPARE(desk.marks(), QList<quint8>{2});
    // While the register works on it the next line waits: nothing is carried twice.
    desk.addLine(QStringLiteral("Б"));
    QCOMPARE(went, QStringList{"А"});
    QCOMPARE(desk.marks(), (QList<quint8>{2, 0}));

    if (answer == "accepted")
    {
        desk.complete();
        // The completion alone is not the end of a portion: the page also gets this read, which
        // finds the receipt still open.
        desk.status(FormReceipt::SessionAfterPortion, 4);
    }
    else if (answer == "refused")
    {
        // A plain refusal: the register has answered, so the line is known not to be in the
        // receipt.
        desk.page->outcome()->slotRefused(12);
    }
    else
    {
        // Set before the refusal below, because the reads it sets off are answered at once from
        // these values.
        desk.fnSide.fn.quint8OpenDocument = answer == "lost open" ? 4 : 0;
        desk.fnSide.silent = answer == "lost silent";
        // This code stands for a lost answer, unlike the 12 above: the line's mark now depends on
        // what the ФН reports.
        desk.page->outcome()->slotRefused(0x1011);
    }
    // Only the first line is compared, for in the accepted case Б has already gone and has a mark
    // of its own.
    QCOMPARE(desk.marks().mid(0, 1), marks);

    desk.addLine(QStringLiteral("В"));
    QCOMPARE(went, carried);
}

void TestFormReceipt::breakWithReceiptKept()
{
    // The first line is in the register; the second's portion is broken off, and the register
    // keeps the receipt open: only the second goes again.
    store().setValue("PortionPrintSales", 2);
    Desk desk;
    desk.open("radioButtonSale");
    desk.addLine(QStringLiteral("А"));
    desk.complete();
    desk.status(FormReceipt::SessionAfterPortion, 4);
    desk.addLine(QStringLiteral("Б"));
    QCOMPARE(desk.marks(), (QList<quint8>{1, 2}));

    // The break runs in this order: the user asks for it, the portion in flight ends with a
    // refusal, the sum is reset, and a status read tells what became of the receipt. Only that
    // read decides the marks: with 4 the receipt is still open, so А keeps its 1 and Б returns to
    // 0.
    desk.page->slotUserBreakReceipt();
    desk.page->outcome()->slotRefused(4);
    desk.page->slotResetPrintSum();
    desk.status(FormReceipt::SessionAfterDocument, 4);
    QCOMPARE(desk.names(), (QStringList{"А", "Б"}));
    QCOMPARE(desk.marks(), (QList<quint8>{1, 0}));

    // Dropped instead, the receipt goes again whole.
    desk.page->slotUserBreakReceipt();
    // With no document open the register has nothing left of the receipt. Both marks return to 0,
    // and quint8RequisitesAdded with them, so nothing is taken as already sent.
    desk.status(FormReceipt::SessionAfterDocument, 0);
    QCOMPARE(desk.marks(), (QList<quint8>{0, 0}));
    QCOMPARE(desk.page->check().quint8RequisitesAdded, quint8(0));
}

void TestFormReceipt::cashierCancelledOnReopening()
{
    Desk desk;
    desk.open("radioButtonSale");
    desk.addLine(QStringLiteral("А"));
    QCOMPARE(desk.stack.currentWidget(), desk.page);
    // Moves to the empty page first; otherwise a page that wrongly showed itself would go
    // unnoticed.
    desk.stack.setCurrentIndex(0);
    // Another sign is chosen before Cancel is pressed, so the title check below would catch a
    // choice taken over in spite of the cancelling.
    desk.open("radioButtonPurchasing", false);
    // Nothing changed and the page stays where it was.
    QCOMPARE(desk.stack.currentIndex(), 0);
    QCOMPARE(field<QLabel>(desk.page, "labelTitleSale")->text(), QStringLiteral("Приход"));
    QCOMPARE(desk.names(), QStringList{"А"});
}

QTEST_MAIN(TestFormReceipt)
#include "tst_formreceipt.moc"
