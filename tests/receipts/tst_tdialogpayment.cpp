/*
 * Drives TDialogPayment from a receipt through typing and OK to the TPayment it returns. Two kinds
 * of refusal are covered: text that is not an amount disables OK at once and shows a rule in the
 * dialog, while wrong sums, INN or contact are found only when OK is pressed and raise an error
 * box. Further tests check the row shown for refunds, what a reopened dialog takes over from the
 * receipt, and how the contact field changes with its kind.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "tdialogpayment.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

class TestDialogPayment : public QObject
{
    Q_OBJECT
private slots:
    void sums_data();
    void sums();
    void refusedTexts_data();
    void refusedTexts();
    void buyerAndContact_data();
    void buyerAndContact();
    void refundRow_data();
    void refundRow();
    void reopened();
    void contactKindEmptiesTheField();
};

namespace
{
// Finds a child widget by object name and ends the program if there is none, so a renamed field
// shows up by name and not as a null pointer.
template <class T> T* field(QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// The order matches the payments column of sums_data(), and the box column of refusedTexts_data()
// is an index into it.
const char* const kSumBoxes[] = {"doubleSpinBoxCash", "doubleSpinBoxNonCash", "doubleSpinBoxPrepayment",
                                 "doubleSpinBoxPostpayment", "doubleSpinBoxCounterclaims"};
} // namespace

// Two rules are tested: the payments together must reach the total, and those other than cash must
// not exceed it. Cash may, since the rest is change.
void TestDialogPayment::sums_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QList<double>>("payments"); // cash, electronic, prepayment, credit, counter-provision
    QTest::addColumn<QString>("message");
    using P = QList<double>;
    QTest::newRow("cash above the total is change") << 100.0 << P{150, 0, 0, 0, 0} << "";
    QTest::newRow("electronic above the total")
        << 100.0 << P{0, 150, 0, 0, 0} << "Cумма безналичной оплаты больше итоговой сумма чека.";
    // 60 + 39.99 is 99.99, one kopeck under the total.
    QTest::newRow("one kopeck short")
        << 100.0 << P{60, 39.99, 0, 0, 0} << "Итоговая сумма чека больше суммы оплаты.";
    QTest::newRow("cash and electronic cover it") << 100.0 << P{60, 40, 0, 0, 0} << "";
    // These doubles have no exact binary form, so adding them can miss 100.03 by a tiny amount.
    // The payment has to be accepted all the same.
    QTest::newRow("five payments adding up in kopecks")
        << 100.03 << P{20.01, 20.01, 20.01, 20.00, 20.00} << "";
    // The rule is about the sum: 60 and 40.01 are each below 100, but together they make 100.01.
    QTest::newRow("credit and counter-provision above the total")
        << 100.0 << P{0, 0, 0, 60, 40.01} << "Cумма безналичной оплаты больше итоговой сумма чека.";
    QTest::newRow("nothing paid") << 0.01 << P{0, 0, 0, 0, 0} << "Итоговая сумма чека больше суммы оплаты.";
}

void TestDialogPayment::sums()
{
    QFETCH(double, total);
    QFETCH(QList<double>, payments);
    QFETCH(QString, message);
    ErrorBoxes boxes;
    LS::TCheck check;
    check.iCalculationSign = 1;
    check.dTotal = total;
    TDialogPayment dialog(check);
    dialog.show();
    double sum = 0;
    for (int i = 0; i < 5; ++i)
    {
        typeAmount(field<QDoubleSpinBox>(dialog, kSumBoxes[i]), payments.at(i));
        sum += payments.at(i);
    }
    // The label adds up the boxes while they are typed, before OK is pressed, and shows two
    // decimals.
    QCOMPARE(field<QLabel>(dialog, "labelTotal")->text(), QString::asprintf("%.2f", sum));
    press(&dialog, QDialogButtonBox::Ok);
    if (!message.isEmpty())
    {
        QCOMPARE(boxes.texts(), "<h3>" + message + "</h3>");
        QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
        QCOMPARE(boxes.boxes.first().owner, &dialog);
        QVERIFY(dialog.isVisible());
        return;
    }
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Read only on the accepted path; a refused row has already returned with the dialog still
    // open.
    const TPayment payment = dialog.getPayment();
    QCOMPARE(payment.dCash, payments.at(0));
    QCOMPARE(payment.dElectronic, payments.at(1));
    QCOMPARE(payment.dPrepayment, payments.at(2));
    QCOMPARE(payment.dCredit, payments.at(3));
    QCOMPARE(payment.dCounterProvision, payments.at(4));
    // This is the sum of what was paid and not the receipt's total: for 150 in cash on a total of
    // 100 it is 150. QCOMPARE allows doubles a tiny relative difference.
    QCOMPARE(payment.dPaymentSum, sum);
}

// The rule is the text the dialog shows under its own label, naming the field at fault. A dash
// replaces the total, because no sum can be given while one of its parts is not a number.
void TestDialogPayment::refusedTexts_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("rule"); // empty: the text is an amount
    QTest::addColumn<QString>("total");
    QTest::newRow("a blank between the thousands")
        << 0 << "1 000,50"
        << "В поле «Наличные» число введено неверно: только цифры и одна запятая или точка."
        << "—";
    QTest::newRow("two decimal marks") << 1 << "12,3,4"
                                       << "В поле «Безналичные» число введено неверно: только цифры и одна "
                                          "запятая или точка."
                                       << "—";
    QTest::newRow("three decimals") << 2 << "1,234"
                                    << "В поле «Предоплатой» не больше 2 знаков после запятой."
                                    << "—";
    // The largest amount is 9999999999.99, and the typed number has one digit more before the
    // decimal mark.
    QTest::newRow("beyond the largest amount")
        << 4 << "99999999999"
        << "В поле «Встречным предоставлением» число должно быть от 0.00 до 9999999999.99."
        << "—";
    QTest::newRow("nothing typed") << 0 << ""
                                   << "В поле «Наличные» введите число."
                                   << "—";
    // A comma is accepted as the decimal mark, while the total is written with a point.
    QTest::newRow("an amount with a comma") << 0 << "1000,50"
                                            << ""
                                            << "1000.50";
}

void TestDialogPayment::refusedTexts()
{
    // A text that is not an amount gives no number and holds OK, and the dialog says why.
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, rule);
    QFETCH(QString, total);
    ErrorBoxes boxes;
    LS::TCheck check;
    check.iCalculationSign = 1;
    check.dTotal = 1.0;
    TDialogPayment dialog(check);
    dialog.show();
    typeInto(field<QDoubleSpinBox>(dialog, kSumBoxes[box]), typed);
    QCOMPARE(field<QLabel>(dialog, "labelTotal")->text(), total);
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // OK is disabled only by text that is not an amount. This receipt totals 1.00 and 1000.50 in
    // cash leaves OK enabled.
    QCOMPARE(ok->isEnabled(), rule.isEmpty());
    // Looked up without field(), so a missing label fails this row and does not end the program.
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("labelAmountRule"));
    QVERIFY(label);
    QCOMPARE(label->isVisible(), !rule.isEmpty());
    if (rule.isEmpty())
    {
        QVERIFY(ok->toolTip().isEmpty());
        return;
    }
    QCOMPARE(label->text(), rule);
    QCOMPARE(ok->toolTip(), QStringLiteral("Кнопка недоступна: ") + rule);
    // Put right, the total and OK come back and the rule goes.
    typeInto(field<QDoubleSpinBox>(dialog, kSumBoxes[box]), QStringLiteral("2,00"));
    QCOMPARE(field<QLabel>(dialog, "labelTotal")->text(), QStringLiteral("2.00"));
    // For the boxes other than cash 2.00 is above the total of 1.00, yet OK is enabled: sums are
    // compared only when it is pressed.
    QVERIFY(ok->isEnabled());
    QVERIFY(label->isHidden());
    QVERIFY(boxes.count() == 0);
}

// The stored column is what the payment should hold as contact; refused rows never get as far as
// comparing it.
void TestDialogPayment::buyerAndContact_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("no INN, no contact") << "" << 0 << ""
                                        << ""
                                        << "";
    QTest::newRow("INN of ten digits") << "7707083893" << 0 << ""
                                       << ""
                                       << "";
    QTest::newRow("INN of twelve digits") << "500100732259" << 0 << ""
                                          << ""
                                          << "";
    QTest::newRow("INN of eleven digits") << "77070838931" << 0 << ""
                                          << ""
                                          << "ИНН покупателя должен быть 10 или 12 разрядным.";
    // The letter is dropped while typing, and the ten digits left are a valid length.
    QTest::newRow("letters never reach the INN") << "77a07083893" << 0 << ""
                                                 << ""
                                                 << "";
    QTest::newRow("e-mail address") << "" << 0 << "ivan.petrov@shop.ru"
                                    << "ivan.petrov@shop.ru"
                                    << "";
    QTest::newRow("half-typed e-mail address") << "" << 0 << "ivan@"
                                               << ""
                                               << "Неверный адрес электронной почты.";
    QTest::newRow("address without a domain") << "" << 0 << "ivan@shop"
                                              << ""
                                              << "Неверный адрес электронной почты.";
    // The plus sign comes from the mask and is stored with the number.
    QTest::newRow("phone number") << "" << 1 << "79001234567"
                                  << "+79001234567"
                                  << "";
    // An untouched phone field still holds the plus sign of its mask. It is accepted and stored as
    // "+", so an empty phone contact is not an empty string.
    QTest::newRow("empty phone mask") << "" << 1 << ""
                                      << "+"
                                      << "";
}

void TestDialogPayment::buyerAndContact()
{
    QFETCH(QString, inn);
    QFETCH(int, kind);
    QFETCH(QString, contact);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    ErrorBoxes boxes;
    LS::TCheck check;
    check.iCalculationSign = 1;
    check.dTotal = 10.0;
    // The cash equals the total, so the sums pass and only the INN or the contact can be refused.
    check.dCash = 10.0;
    TDialogPayment dialog(check);
    dialog.show();
    // The buyer's name is typed in each row, including those with no INN, so a name alone is
    // accepted.
    typeInto(field<QLineEdit>(dialog, "lineEditBuyer"), "ООО Ромашка");
    typeInto(field<QLineEdit>(dialog, "lineEditBuyerINN"), inn);
    // The kind is set before the contact is typed, because a change of kind empties the field.
    field<QComboBox>(dialog, "comboBoxTypeAddress")->setCurrentIndex(kind);
    typeInto(field<QLineEdit>(dialog, "lineEditEmailOrPhone"), contact);
    press(&dialog, QDialogButtonBox::Ok);
    if (!message.isEmpty())
    {
        QCOMPARE(boxes.texts(), "<h3>" + message + "</h3>");
        QVERIFY(dialog.isVisible());
        return;
    }
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
    const TPayment payment = dialog.getPayment();
    QCOMPARE(payment.qstrBuyer, QString("ООО Ромашка"));
    // Removes the same characters the field refuses, so one column serves as both the typed text
    // and the expected value.
    QCOMPARE(payment.qstrBuyerINN, QString(inn).remove(QRegularExpression("[^0-9]")));
    QCOMPARE(int(payment.quint32ContactKind), kind);
    QCOMPARE(payment.qstrBuyerContact, stored);
}

// Signs 2 and 4 are refunds and show the row, with a caption naming the document being refunded.
// An empty caption means the row is hidden.
void TestDialogPayment::refundRow_data()
{
    QTest::addColumn<int>("sign");
    QTest::addColumn<QString>("caption");
    QTest::newRow("sale") << 1 << "";
    QTest::newRow("refund of a sale") << 2 << "ФП документа прихода";
    QTest::newRow("purchase") << 3 << "";
    QTest::newRow("refund of a purchase") << 4 << "ФП документа расхода";
}

void TestDialogPayment::refundRow()
{
    QFETCH(int, sign);
    QFETCH(QString, caption);
    LS::TCheck check;
    check.iCalculationSign = sign;
    check.dTotal = 10.0;
    check.dCash = 10.0;
    // A value already in the receipt must not be carried over: the field opens empty, and the
    // payment of a sale or purchase returns an empty string.
    check.qstrAdditionalRequisite = "1111";
    TDialogPayment dialog(check);
    dialog.show();
    auto* fp = field<QLineEdit>(dialog, "lineEditFP");
    QCOMPARE(fp->isHidden(), caption.isEmpty());
    QCOMPARE(field<QLabel>(dialog, "labelFP")->isHidden(), caption.isEmpty());
    QCOMPARE(fp->text(), QString());
    if (!caption.isEmpty())
    {
        QCOMPARE(field<QLabel>(dialog, "labelFP")->text(), caption);
        // Seventeen digits and a letter are typed; the field keeps the first 16 digits.
        typeInto(fp, "12345678901234567x");
    }
    press(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(dialog.getPayment().qstrAdditionalRequisite, caption.isEmpty() ? QString() : "1234567890123456");
}

void TestDialogPayment::reopened()
{
    // A receipt that did not go through: the sums and contact come back, the buyer does not.
    LS::TCheck check;
    check.iCalculationSign = 1;
    // The total equals 50 in cash plus 20 electronic, so OK can be pressed without typing
    // anything.
    check.dTotal = 70.0;
    check.dCash = 50.0;
    check.dElectronic = 20.0;
    check.qstrBuyer = "Прежний";
    check.qstrBuyerINN = "7707083893";
    check.qstrBuyerContact = "+79001234567";
    check.quint32ContactKind = 1;
    TDialogPayment dialog(check);
    dialog.show();
    QCOMPARE(field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash")->value(), 50.0);
    QCOMPARE(field<QDoubleSpinBox>(dialog, "doubleSpinBoxNonCash")->value(), 20.0);
    QCOMPARE(field<QLabel>(dialog, "labelTotal")->text(), QString("70.00"));
    QCOMPARE(field<QComboBox>(dialog, "comboBoxTypeAddress")->currentIndex(), 1);
    // The number comes back together with its kind, although a change of kind normally empties
    // this field.
    QCOMPARE(field<QLineEdit>(dialog, "lineEditEmailOrPhone")->text(), QString("+79001234567"));
    QCOMPARE(field<QLineEdit>(dialog, "lineEditBuyer")->text(), QString());
    QCOMPARE(field<QLineEdit>(dialog, "lineEditBuyerINN")->text(), QString());
    press(&dialog, QDialogButtonBox::Ok);
    const TPayment payment = dialog.getPayment();
    QCOMPARE(payment.qstrBuyer, QString());
    QCOMPARE(payment.qstrBuyerINN, QString());
    QCOMPARE(payment.qstrBuyerContact, QString("+79001234567"));
    QCOMPARE(payment.dPaymentSum, 70.0);
}

void TestDialogPayment::contactKindEmptiesTheField()
{
    LS::TCheck check;
    TDialogPayment dialog(check);
    dialog.show();
    auto* kind = field<QComboBox>(dialog, "comboBoxTypeAddress");
    auto* contact = field<QLineEdit>(dialog, "lineEditEmailOrPhone");
    QCOMPARE(dialog.windowTitle(), QString("Оплата"));
    QCOMPARE(kind->itemText(0), QString("Email"));
    QCOMPARE(kind->itemText(1), QString("Телефон"));
    typeInto(contact, "buyer@shop.ru");
    kind->setCurrentIndex(1);
    // Only the plus sign of the phone mask is left; the address typed before is gone.
    QCOMPARE(contact->text(), QString("+"));
    typeInto(contact, "7900123456789012345678");
    // Of the 22 digits typed, the mask has room for 18 after the plus sign.
    QCOMPARE(contact->text(), QString("+790012345678901234"));
    kind->setCurrentIndex(0);
    QCOMPARE(contact->text(), QString());
    QVERIFY(contact->inputMask().isEmpty());
    // The address field takes only what may become an address.
    typeInto(contact, "иван@shop.ru");
    // The Cyrillic letters are refused, and then so is the @, since no address can begin with it.
    // What follows is taken character by character.
    QCOMPARE(contact->text(), QString("shop.ru"));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the test class is declared in this .cpp.
QTEST_MAIN(TestDialogPayment)
#include "tst_tdialogpayment.moc"
