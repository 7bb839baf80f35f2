// The amount box alone, under the C and the Russian locale: what it takes, what it writes, and
// that a text that is no amount survives everything that would make a spin box put its last
// value back (leaving the field, Enter, another window in front), with the guarded button held.

#include "tamountspinbox.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace
{
// Ctrl+A and Delete clear the box, then the text goes in character by character, so the box judges
// each state on the way. The keys carry text but no key code, so Cyrillic letters and the no-break
// space take the same path as digits. An empty text leaves the box cleared.
void type(QWidget* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A focus-out handler is handed a QFocusEvent, so that type needs the real class. sendEvent
// delivers before it returns, so the event may live on the stack and its effect can be checked on
// the next line.
void send(QWidget* box, QEvent::Type type)
{
    if (type == QEvent::FocusOut)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        return;
    }
    QEvent event(type);
    QCoreApplication::sendEvent(box, &event);
}

// A form of two money boxes and a quantity box, its OK guarded.
struct Form
{
    // Owns the rest: the boxes and the button start without a parent, and adding them to the
    // layout makes them children of this widget, which deletes them.
    QWidget widget;
    TAmountSpinBox* cash = new TAmountSpinBox;
    TAmountSpinBox* excise = new TAmountSpinBox;
    TAmountSpinBox* quantity = new TAmountSpinBox;
    QPushButton* ok = new QPushButton(QStringLiteral("OK"));

    Form()
    {
        auto* layout = new QVBoxLayout(&widget);
        for (QWidget* w : {static_cast<QWidget*>(cash), static_cast<QWidget*>(excise),
                           static_cast<QWidget*>(quantity), static_cast<QWidget*>(ok)})
            layout->addWidget(w);
        for (TAmountSpinBox* box : {cash, excise})
        {
            box->setDecimals(2);
            box->setMaximum(9999999999.99);
        }
        // Decimals go in before the maximum and the value, since a double spin box rounds both to
        // the decimals in force: at two, 1.234 would become 1.23.
        quantity->setDecimals(3);
        quantity->setMaximum(999999999.999);
        quantity->setValue(1.234);
        TAmountSpinBox::guard(ok, {cash, excise, quantity});
        widget.show();
    }
};
} // namespace

class TestAmountSpinBox : public QObject
{
    Q_OBJECT
private slots:
    void written();
    void typed_data();
    void typed();
    void noAmountStays_data();
    void noAmountStays();
    void onlyFieldsThatTakePart();
};

void TestAmountSpinBox::written()
{
    Form form;
    // Set by code, not typed: 1234567.5 is padded to two decimals, with a point and no group
    // separator.
    form.cash->setValue(1234567.5);
    QCOMPARE(form.cash->text(), QStringLiteral("1234567.50"));
    QCOMPARE(form.quantity->text(), QStringLiteral("1.234"));
    QVERIFY(form.ok->isEnabled());
}

void TestAmountSpinBox::typed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("money");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("comma") << "1000,50" << true << 1000.50 << "1000.50";
    QTest::newRow("point") << "1000.50" << true << 1000.50 << "1000.50";
    QTest::newRow("comma first") << ",5" << true << 0.50 << "0.50";
    // 0.29 * 100 in doubles is 28.999999999999996, so cutting instead of rounding would lose a
    // kopeck.
    QTest::newRow("0.29") << "0,29" << true << 0.29 << "0.29";
    QTest::newRow("limit") << "9999999999.99" << true << 9999999999.99 << "9999999999.99";
    QTest::newRow("quantity comma") << "2,5" << false << 2.5 << "2.500";
    QTest::newRow("quantity thousandths") << "0.001" << false << 0.001 << "0.001";
}

void TestAmountSpinBox::typed()
{
    QFETCH(QString, text);
    QFETCH(bool, money);
    QFETCH(double, value);
    QFETCH(QString, shown);
    Form form;
    TAmountSpinBox* box = money ? form.cash : form.quantity;
    type(box, text);
    // Checked before the field is left: acceptance, button and value follow the keys alone. After
    // the focus-out the text must be in its written form, as 2,5 becomes 2.500.
    QVERIFY(box->hasAcceptableInput());
    QVERIFY(form.ok->isEnabled());
    QCOMPARE(box->value(), value);
    send(box, QEvent::FocusOut);
    QCOMPARE(box->text(), shown);
}

void TestAmountSpinBox::noAmountStays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("money");
    QTest::newRow("space group") << "1 000,50" << true;
    QTest::newRow("no-break space group") << QString::fromUtf8("1\u00A0000,50") << true;
    // With the comma as decimal mark this would start as 1, with it as group mark it is 1000.50,
    // so it is refused rather than guessed.
    QTest::newRow("comma group") << "1,000.50" << true;
    QTest::newRow("point group") << "1.000,50" << true;
    QTest::newRow("two commas") << "12,3,4" << true;
    QTest::newRow("third decimal") << "10.005" << true;
    QTest::newRow("above the limit") << "10000000000" << true;
    QTest::newRow("minus") << "-5" << true;
    QTest::newRow("letters") << "5 руб" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("quantity group") << "1,000.5" << false;
    QTest::newRow("quantity fourth decimal") << "1.0005" << false;
}

void TestAmountSpinBox::noAmountStays()
{
    QFETCH(QString, text);
    QFETCH(bool, money);
    Form form;
    TAmountSpinBox* box = money ? form.cash : form.quantity;
    type(box, text);
    QCOMPARE(box->text(), text);
    QVERIFY(!box->hasAcceptableInput());
    QVERIFY(!form.ok->isEnabled());
    for (QEvent::Type event : {QEvent::FocusOut, QEvent::ActivationChange})
        send(box, event);
    // Its page away and back in front.
    form.widget.hide();
    // Hiding a spin box also ends its edit, so the text has to outlive that as well.
    form.widget.show();
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(box->text(), text);
    QVERIFY(!form.ok->isEnabled());
    QVERIFY(!TAmountSpinBox::allAmounts({form.cash, form.excise, form.quantity}));
    // Mended, the form may go.
    type(box, QStringLiteral("7"));
    QVERIFY(form.ok->isEnabled());
    QCOMPARE(box->value(), 7.0);
}

void TestAmountSpinBox::onlyFieldsThatTakePart()
{
    Form form;
    type(form.excise, QStringLiteral("1 000"));
    QVERIFY(!form.ok->isEnabled());
    // The excise box off (its tick removed) or hidden: it holds nothing back.
    form.excise->setEnabled(false);
    QVERIFY(form.ok->isEnabled());
    QVERIFY(TAmountSpinBox::allAmounts({form.cash, form.excise, form.quantity}));
    form.excise->setEnabled(true);
    // No key was pressed since, so the guard has to react to the box being switched on and off,
    // not only to its text.
    QVERIFY(!form.ok->isEnabled());
    form.excise->hide();
    QVERIFY(form.ok->isEnabled());
    form.excise->show();
    QVERIFY(!form.ok->isEnabled());
    // The whole form off for a while (a request lock on the parent), and back: still held.
    form.widget.setEnabled(false);
    // Disabling the parent disables the excise box too. That must not leave the button released
    // afterwards, for the text is still 1 000.
    form.widget.setEnabled(true);
    QVERIFY(!form.ok->isEnabled());
}

QTEST_MAIN(TestAmountSpinBox)
#include "tst_tamountspinbox.moc"
