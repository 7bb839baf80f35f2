// Amounts typed as a person types them, under the C and the Russian locale, through the cash-in
// page, a goods line and the payment dialog of the real page stack on the register simulator
// (Wi-Fi over loopback TCP): "," and "." alike are the decimal mark, a text with a group
// separator or a second mark is no amount, stays in its field as typed and sends nothing.

#include "connection/cashiertill.h"
#include "errorboxes.h"
#include "programstore.h"
#include "receipttags.h"
#include "regsimcodec.h"

#include "formreceipt.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The person tabs away from the field (offscreen no window is active, so no focus moves).
void leave(QWidget* box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
}

// After the typed amount: the field left, what the cashier sees noted, OK pressed when it can be,
// else the dialog cancelled.
void finish(QDialog* dialog, QDoubleSpinBox* box, bool* okEnabled, QString* shown)
{
    // Away from the field: a plain spin box would put its last value back here.
    leave(box);
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    *okEnabled = ok->isEnabled();
    *shown = box->text();
    if (ok->isEnabled())
        ok->click();
    else
        dialog->reject();
}

// How every field, table and total writes an amount.
QString shownAs(qint64 kopecks)
{
    return QString::asprintf("%lld.%02lld", kopecks / 100, kopecks % 100);
}

struct Desk : CashierTill
{
    Desk() : CashierTill(Wire::WiFiTcp, MainStackedWidget::ReceiptPage, QStringLiteral("Чек"), 0) {}

    // Joined, and the receipt page opened for a sale.
    bool ready() { return joinPage<FormReceipt>() && openReceipt(); }
    bool sentNothing() { return waitIdle() && sim->documentLog().isEmpty(); }

    bool openReceipt()
    {
        whenModal<TDialogOperator>(
            [](TDialogOperator* dialog)
            {
                typeInto(field<QLineEdit>(dialog, "lineEditOperator"), till::Cashier);
                field<QRadioButton>(dialog, "radioButton_02")->click();
                press(dialog, QDialogButtonBox::Ok);
            });
        item(itemText)->click();
        return QTest::qWaitFor([this]() { return stack->currentIndex() == MainStackedWidget::ReceiptPage; },
                               10000);
    }

    // A goods line of one piece at the typed price. The dialog is cancelled when its OK is held;
    // `okEnabled` and `shown` tell what the cashier saw then.
    void addLine(const QString& price, bool* okEnabled, QString* shown, QStringList* initial = nullptr)
    {
        whenModal<TDialogProduct>(
            [price, okEnabled, shown, initial](TDialogProduct* dialog)
            {
                if (initial)
                    *initial << field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity")->text()
                             << field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice")->text();
                typeInto(field<QLineEdit>(dialog, "lineEditName"), till::Bread);
                typeInto(field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity"), "1");
                field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
                auto* box = field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice");
                typeInto(box, price);
                finish(dialog, box, okEnabled, shown);
            });
        field<QPushButton>(page, "pushButtonProduct")->click();
    }

    void payCash(const QString& cash, bool* okEnabled, QString* shown)
    {
        whenModal<TDialogPayment>(
            [cash, okEnabled, shown](TDialogPayment* dialog)
            {
                auto* box = field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash");
                typeInto(box, cash);
                finish(dialog, box, okEnabled, shown);
            });
        field<QPushButton>(page, "pushButtonPayment")->click();
    }

    QList<QByteArray> receipts() const { return documents(4); }
};
} // namespace

class TestAmountFields : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void cashIn_data();
    void cashIn();
    void receipt_data();
    void receipt();

private:
    void typedAmounts(const QStringList& fields);

    QTemporaryDir tmp;
};

void TestAmountFields::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
    qInfo("locale %s", qPrintable(QLocale().name()));
}

void TestAmountFields::init()
{
    QVERIFY(till::seedStore());
}

// Each text typed into each of the fields; -1: not an amount.
void TestAmountFields::typedAmounts(const QStringList& fields)
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("kopecks");
    const QList<QPair<QString, qint64>> rows{
        {"1000,50", 100050}, {"1000.50", 100050}, {"1 000,50", -1}, {QString::fromUtf8("1\u00A0000,50"), -1},
        {"1,000.50", -1},    {"12,3,4", -1},      {",5", 50}};
    for (const QString& where : fields)
        for (const auto& row : rows)
            QTest::addRow("%s «%s»", qPrintable(where), qPrintable(row.first))
                << where << row.first << row.second;
}

void TestAmountFields::cashIn_data()
{
    typedAmounts({"cash-in"});
}

void TestAmountFields::cashIn()
{
    QFETCH(QString, typed);
    QFETCH(qint64, kopecks);
    ErrorBoxes errors;
    StackRegsim rig(Wire::WiFiTcp);
    rig.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 1;
        });
    QVERIFY(rig.join());
    QVERIFY(rig.open(QStringLiteral("Внесение наличных"), MainStackedWidget::InputCashPage));
    QWidget* page = rig.stack->currentWidget();
    auto* name = field<QLineEdit>(page, "lineEditOperatorName");
    name->setText(till::Cashier);
    auto* box = field<QDoubleSpinBox>(page, "doubleSpinBoxCash");
    typeInto(box, typed);
    leave(box);
    QPushButton* ok = field<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->isEnabled(), kopecks >= 0);
    ok->click();
    if (kopecks < 0)
    {
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.sim->documentLog().size(), 0);
        // Left as typed for the cashier to mend.
        QCOMPARE(box->text(), typed);
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.documents(93).size(), 1, 10000);
    QCOMPARE(
        rig.documents(93).first().toHex(' '),
        document(93, text(1021, till::Cashier) + item(915, regsim::encodeVln(quint64(kopecks)))).toHex(' '));
    QCOMPARE(box->text(), shownAs(kopecks));
    QVERIFY(rig.waitIdle());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

void TestAmountFields::receipt_data()
{
    typedAmounts({"price", "cash"});
}

// The typed text as a goods line's price (then paid 2000.00), or as the cash paying a line of 0.50.
void TestAmountFields::receipt()
{
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(qint64, kopecks);
    const bool price = where == QLatin1String("price");
    ErrorBoxes errors;
    Desk desk;
    QVERIFY(desk.ready());
    bool okEnabled = false;
    QString shown;
    QStringList initial;
    desk.addLine(price ? typed : QStringLiteral("0.50"), &okEnabled, &shown, &initial);
    // The fields write their numbers as the table does, under either locale.
    QCOMPARE(initial, (QStringList{"1.234", "20.56"}));
    auto* table = field<QTableWidget>(desk.page, "tableWidgetGoods");
    if (!price)
    {
        QVERIFY(okEnabled);
        desk.payCash(typed, &okEnabled, &shown);
    }
    QCOMPARE(okEnabled, kopecks >= 0);
    if (kopecks < 0)
    {
        QCOMPARE(shown, typed);
        QCOMPARE(table->rowCount(), price ? 0 : 1);
        QVERIFY(field<QLabel>(desk.page, "labelCashPayment")->isHidden());
        QVERIFY(desk.sentNothing());
        return;
    }
    QCOMPARE(shown, shownAs(kopecks));
    if (price)
    {
        QCOMPARE(table->item(0, 3)->text(), shownAs(kopecks));
        desk.pay(2000.00);
    }
    QVERIFY(desk.settled());
    QCOMPARE(desk.receipts().size(), 1);
    const QByteArray receipt = desk.receipts().first();
    const QByteArray amount = regsim::encodeVln(quint64(kopecks));
    if (price)
        QVERIFY2(receipt.contains(text(1030, till::Bread) + item(1079, amount) + hex(1023, "03E803")),
                 receipt.toHex(' ').constData());
    else
        QVERIFY2(receipt.endsWith(item(1031, amount)), receipt.toHex(' ').constData());
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

QTEST_MAIN(TestAmountFields)
#include "tst_amountfields.moc"
