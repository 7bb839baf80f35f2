/*
 * Drives the goods dialog as a user does, by typing, ticking and clicking in its widgets, then
 * checks what getGoods() puts into an LS::TGoods and which error boxes appear. Every test builds
 * its own dialog, so no widget state passes from one to the next. getGoods() returns false when it
 * has filled the line and true when it refuses, and a refusal must leave the line as it was. The
 * modal marking code dialog is answered by a handler set up before the click that opens it.
 * Table-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "tdialogitemcode.h"
#include "tdialogproduct.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

class TestDialogProduct : public QObject
{
    Q_OBJECT
private slots:
    void initialLineAccepted();
    void total_data();
    void total();
    void emptyNameRefused();
    void advanceCarriesNoName();
    void countryAndExcise();
    void itemCode_data();
    void itemCode();
    void greyedOkSaysWhy_data();
    void greyedOkSaysWhy();
};

namespace
{
template <class T> T* field(QDialog& dialog, const char* name)
{
    // Both the object name and the type T have to match: a widget of that name but of another
    // class gives null too.
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    // qFatal() ends the whole run and prints the name, so callers use the result at once without a
    // null check. The widget still belongs to the dialog and lives no longer than it.
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// One run of the marking code dialog from the goods dialog's tool button: "cancel", or the kind
// and its fields as "kind|code|serial|price".
void makeItemCode(TDialogProduct& dialog, const QString& step)
{
    // Set up before the click at the end, because that click opens the dialog the handler has to
    // answer. The step is captured by copy, so the handler does not depend on the caller's string.
    whenModal<TDialogItemCode>(
        [step](TDialogItemCode* codeDialog)
        {
            if (step == QLatin1String("cancel"))
            {
                press(codeDialog, QDialogButtonBox::Cancel);
                return;
            }
            // split() keeps empty parts, so "0|" gives "0" and an empty code, and parts.at(1)
            // exists. "6|04601234567893|ABC1234|0.01" gives four parts, the last read as 0.01.
            const QStringList parts = step.split('|');
            codeDialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(parts.at(0).toInt());
            typeInto(codeDialog->findChild<QLineEdit*>("lineEditGTIN"), parts.at(1));
            // The shorter steps have no serial or price: for "3|460123456789" parts.at(2) would be
            // out of range.
            if (parts.at(0).toInt() == TDialogItemCode::GS1DataMatrix)
            {
                typeInto(codeDialog->findChild<QLineEdit*>("lineEditSerialNumber"), parts.at(2));
                typeAmount(codeDialog->findChild<QDoubleSpinBox*>("doubleSpinBoxPrice"),
                           parts.at(3).toDouble());
            }
            press(codeDialog, QDialogButtonBox::Ok);
        });
    QTest::mouseClick(field<QToolButton>(dialog, "toolButtonItemCode"), Qt::LeftButton);
}
} // namespace

void TestDialogProduct::initialLineAccepted()
{
    ErrorBoxes boxes;
    TDialogProduct dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Товар"));
    // Excise starts unticked, so its amount must be greyed; countryAndExcise() covers the ticked
    // state.
    QVERIFY(!field<QDoubleSpinBox>(dialog, "doubleSpinBoxExcise")->isEnabled());
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // The page then takes the line; the agent fields keep their defaults.
    LS::TGoods goods;
    // Wrong on purpose: the checks below fail if getGoods() skips these two fields instead of
    // resetting them.
    goods.quint8AgentSign = 9;
    goods.qstrSupplierINN = "junk";
    QCOMPARE(dialog.getGoods(goods), false);
    // The tax group travels twice, as a number and as its text: 0 goes with "20%" here, 3 with
    // "без НДС" in countryAndExcise().
    QCOMPARE(goods.quint8VAT, quint8(0));
    QCOMPARE(goods.qstrVAT, QString("20%"));
    QCOMPARE(goods.qstrName, QString("Сахар"));
    QCOMPARE(goods.dPrice, 20.56);
    QCOMPARE(goods.dQuantity, 1.234);
    // 20.56 * 1.234 = 25.37104, rounded to kopecks.
    QCOMPARE(goods.dTotal, 25.37);
    QCOMPARE(goods.quint8Excise, quint8(0));
    QCOMPARE(goods.quint8Sent, quint8(0));
    QCOMPARE(goods.qstrCountry, QString("0"));
    QCOMPARE(goods.qstrDeclaration, QString());
    QCOMPARE(goods.quint8Subject, quint8(1));
    QCOMPARE(goods.qbaItemCode, QByteArray());
    QCOMPARE(goods.qstrUnit, QString("кг"));
    QCOMPARE(goods.quint8PaymentMethod, quint8(1));
    QCOMPARE(goods.quint8AgentSign, quint8(0));
    QCOMPARE(goods.qstrSupplierINN, QString());
}

void TestDialogProduct::total_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("message");
    // 0.01 * 0.500 = 0.005 goes up to 0.01, while 0.01 * 0.499 = 0.00499 in the next row goes down
    // to 0.00, so the two rows pin the rounding point from both sides.
    QTest::newRow("half a kopeck rounds up") << 0.01 << 0.500 << 0.01 << "";
    QTest::newRow("below half a kopeck rounds down") << 0.01 << 0.499 << 0.00 << "";
    QTest::newRow("the largest total") << 9999999999.99 << 1.000 << 9999999999.99 << "";
    // 9999999999.99 * 1.001 is about 10009999999.99, above the total the previous row still
    // accepts. The 0.0 is only a filler: when a message is expected, total() returns no sum to
    // compare with it.
    QTest::newRow("beyond the largest total")
        << 9999999999.99 << 1.001 << 0.0 << "Переполнение денежного счётчика.";
}

void TestDialogProduct::total()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, total);
    QFETCH(QString, message);
    ErrorBoxes boxes;
    TDialogProduct dialog;
    dialog.show();
    typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice"), price);
    typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity"), quantity);
    press(&dialog, QDialogButtonBox::Ok);
    LS::TGoods goods;
    // A marker: if getGoods() refuses the line, this name must still be here afterwards.
    goods.qstrName = "untouched";
    if (message.isEmpty())
    {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getGoods(goods), false);
        // QCOMPARE() allows doubles a small relative error, which shrinks to nothing at zero, so
        // the 0.00 row needs an exact zero.
        QCOMPARE(goods.dTotal, total);
        return;
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, "<h3>" + message + "</h3>");
    QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
    // After a refusal the dialog stays open for correction, and getGoods() called directly must
    // refuse as well, not only the OK button.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.getGoods(goods), true);
    QCOMPARE(goods.qstrName, QString("untouched"));
}

void TestDialogProduct::emptyNameRefused()
{
    ErrorBoxes boxes;
    TDialogProduct dialog;
    dialog.show();
    typeInto(field<QLineEdit>(dialog, "lineEditName"), "");
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.texts(), QString("<h3>Введите наименование товара.</h3>"));
    QCOMPARE(boxes.boxes.first().owner, &dialog);
    QVERIFY(dialog.isVisible());
    // A name of blanks is a name.
    typeInto(field<QLineEdit>(dialog, "lineEditName"), "  ");
    press(&dialog, QDialogButtonBox::Ok);
    // Still the one box from the refused attempt: the second OK must add none.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDialogProduct::advanceCarriesNoName()
{
    ErrorBoxes boxes;
    TDialogProduct dialog;
    dialog.show();
    auto* name = field<QLineEdit>(dialog, "lineEditName");
    auto* method = field<QComboBox>(dialog, "comboBoxFlagPayment");
    // Set from code rather than by mouse; the dialog has to react to the index change itself and
    // hide the name row with its label.
    method->setCurrentIndex(TDialogProduct::AdvanceIndex);
    QVERIFY(name->isHidden());
    QVERIFY(field<QLabel>(dialog, "labelName")->isHidden());
    LS::TGoods goods;
    QCOMPARE(dialog.getGoods(goods), false);
    QCOMPARE(goods.qstrName, QString());
    // The codes run one ahead of the list positions: further down, position 3 gives code 4.
    QCOMPARE(goods.quint8PaymentMethod, quint8(3));
    // emptyNameRefused() shows that an empty name normally stops the line; with the row hidden it
    // must not, or an advance could not be entered.
    name->clear();
    QCOMPARE(dialog.getGoods(goods), false);
    // Another method shows the row again with its text.
    name->setText("Мука");
    method->setCurrentIndex(3);
    QVERIFY(!name->isHidden());
    QCOMPARE(dialog.getGoods(goods), false);
    QCOMPARE(goods.qstrName, QString("Мука"));
    QCOMPARE(goods.quint8PaymentMethod, quint8(4));
    QCOMPARE(boxes.count(), 0);
}

void TestDialogProduct::countryAndExcise()
{
    TDialogProduct dialog;
    dialog.show();
    auto* excise = field<QDoubleSpinBox>(dialog, "doubleSpinBoxExcise");
    auto* tick = field<QCheckBox>(dialog, "checkBoxExcise");
    typeInto(field<QSpinBox>(dialog, "spinBoxCountryCode"), "643");
    field<QComboBox>(dialog, "comboBoxTaxGroup")->setCurrentIndex(3);
    // Position 25 comes out as subject 26, one ahead, whereas the tax group's position 3 comes out
    // unchanged as 3.
    field<QComboBox>(dialog, "comboBoxFlagProduct")->setCurrentIndex(25);
    typeInto(field<QLineEdit>(dialog, "lineEditNumberCustomsDeclaration"), "10702070/010120/0000001");
    // click() does nothing on a disabled box, so the isChecked() that follows also proves the tick
    // was available.
    tick->click();
    QVERIFY(tick->isChecked());
    QVERIFY(excise->isEnabled());
    typeAmount(excise, 12.34);
    LS::TGoods goods;
    QCOMPARE(dialog.getGoods(goods), false);
    QCOMPARE(goods.qstrCountry, QString("643"));
    QCOMPARE(goods.quint8VAT, quint8(3));
    QCOMPARE(goods.qstrVAT, QString("без НДС"));
    QCOMPARE(goods.quint8Subject, quint8(26));
    QCOMPARE(goods.qstrDeclaration, QString("10702070/010120/0000001"));
    QCOMPARE(goods.quint8Excise, quint8(1));
    QCOMPARE(goods.dExcise, 12.34);
    // The same goods object is used again, so getGoods() has to set the flag back from 1 to 0
    // itself. The amount is not compared after this.
    tick->click();
    QVERIFY(!excise->isEnabled());
    QCOMPARE(dialog.getGoods(goods), false);
    QCOMPARE(goods.quint8Excise, quint8(0));
}

void TestDialogProduct::itemCode_data()
{
    // The steps run in order on one dialog; hex is the code expected after the last of them, and
    // the other columns give the final state of the two amount boxes.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("quantityEnabled");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("priceEnabled");
    QTest::addColumn<double>("price");

    // Ends with the separator, so each row adds only the price.
    const QString gs1 = "6|04601234567893|ABC1234|";
    const QByteArray gs1Hex = "444D042F4EF3B2D541424331323334";
    QTest::newRow("DM without a price") << QStringList{gs1 + "0"} << gs1Hex << false << 1.0 << true << 20.56;
    // A zero price in the row above adds nothing to the code and leaves the price box free. One
    // kopeck appends three more bytes, puts 0.01 in the box and locks it.
    QTest::newRow("DM with a price of one kopeck")
        << QStringList{gs1 + "0.01"} << gs1Hex + "303031" << false << 1.0 << false << 0.01;
    QTest::newRow("EGAIS 3.0 fixes only the quantity")
        << QStringList{"10|ABC123DEF45678"} << QByteArray("C51E4142433132334445463435363738") << false << 1.0
        << true << 20.56;
    QTest::newRow("not recognised") << QStringList{"0|"} << QByteArray("0000") << true << 1.234 << true
                                    << 20.56;
    QTest::newRow("EAN-13") << QStringList{"3|460123456789"} << QByteArray("450D042F4EF3B2D5") << true
                            << 1.234 << true << 20.56;
    QTest::newRow("cancel keeps the DM code")
        << QStringList{gs1 + "0.01", "cancel"} << gs1Hex + "303031" << false << 1.0 << false << 0.01;
    // Only the locks are lifted: the quantity stays 1.0 and the price 0.01, not the initial 1.234
    // and 20.56.
    QTest::newRow("EAN-13 after DM gives both boxes back")
        << QStringList{gs1 + "0.01", "3|460123456789"} << QByteArray("450D042F4EF3B2D5") << true << 1.0
        << true << 0.01;
}

void TestDialogProduct::itemCode()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, hex);
    QFETCH(bool, quantityEnabled);
    QFETCH(double, quantity);
    QFETCH(bool, priceEnabled);
    QFETCH(double, price);
    ErrorBoxes boxes;
    TDialogProduct dialog;
    dialog.show();
    for (const QString& step : steps)
        makeItemCode(dialog, step);
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
    QString text;
    // The cast matters where char is signed: the byte F3 would otherwise print as FFFFFFF3. A
    // space follows every byte, the last included, and the label must match that exactly.
    for (const char byte : QByteArray::fromHex(hex))
        text += QString::asprintf("%02X ", quint8(byte));
    QCOMPARE(field<QLabel>(dialog, "labelItemCodeView")->text(), text);
    auto* quantityBox = field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity");
    auto* priceBox = field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice");
    QCOMPARE(quantityBox->isEnabled(), quantityEnabled);
    QCOMPARE(quantityBox->value(), quantity);
    QCOMPARE(priceBox->isEnabled(), priceEnabled);
    QCOMPARE(priceBox->value(), price);
    LS::TGoods goods;
    QCOMPARE(dialog.getGoods(goods), false);
    // toHex() returns lower case, so both sides are raised to upper case before comparing.
    QCOMPARE(goods.qbaItemCode.toHex().toUpper(), hex.toUpper());
}

// The macro and the moc include need only the class declaration above, so the slots defined after
// them still take part in the run.
QTEST_MAIN(TestDialogProduct)
#include "tst_tdialogproduct.moc"

// An amount the field cannot take greys OK; the dialog says beside it which field and why, and
// the reason goes once the text is mended.
void TestDialogProduct::greyedOkSaysWhy_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why"); // empty: accepted
    // Comma and dot both serve as the decimal mark: "12,685" is refused for its third decimal, not
    // for the comma, and "12,68" in the last row is accepted.
    QTest::newRow("price with three decimals")
        << QByteArray("doubleSpinBoxPrice") << "12,685"
        << "В поле «Цена единицы товара» не больше 2 знаков после запятой.";
    QTest::newRow("quantity with four decimals") << QByteArray("doubleSpinBoxQuantity") << "1.2345"
                                                 << "В поле «Количество» не больше 3 знаков после запятой.";
    QTest::newRow("price with a letter")
        << QByteArray("doubleSpinBoxPrice") << "12a"
        << "В поле «Цена единицы товара» число введено неверно: только цифры и одна запятая или точка.";
    QTest::newRow("price with two decimals") << QByteArray("doubleSpinBoxPrice") << "12,68" << QString();
}

void TestDialogProduct::greyedOkSaysWhy()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, typed);
    QFETCH(QString, why);
    TDialogProduct dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* rule = field<QLabel>(dialog, "labelAmountRule");
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // A child counts as visible only while its dialog is shown, so without show() this check would
    // pass whatever the label's own state.
    QVERIFY(!rule->isVisible());
    typeInto(field<QDoubleSpinBox>(dialog, box.constData()), typed);
    // One value drives both checks: an empty reason means OK is enabled and no rule is shown.
    QCOMPARE(ok->isEnabled(), why.isEmpty());
    QCOMPARE(rule->isVisible(), !why.isEmpty());
    if (why.isEmpty())
        return;
    QCOMPARE(rule->text(), why);
    QCOMPARE(ok->toolTip(), QStringLiteral("Кнопка недоступна: ") + why);
    // A valid amount has to undo all three signs together: the greyed button, the label and the
    // tooltip.
    typeInto(field<QDoubleSpinBox>(dialog, box.constData()), QStringLiteral("2"));
    QVERIFY(ok->isEnabled());
    QVERIFY(!rule->isVisible());
    QCOMPARE(ok->toolTip(), QString());
}
