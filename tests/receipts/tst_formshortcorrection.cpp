// The short correction page on its own: the basis date as the register reads it (the midnight
// counted as if it were UTC) under time-zone rules with and without a midnight, the total of
// the payments, and what Ok puts into the record.

#include "dialogdriver.h"

#include "formshortcorrection.h"
#include "lsreceipt.h"
#include "ruleresponder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

namespace
{
template <class T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

// The record that one Ok sends.
LS::TCorrectionCheck sent(FormShortCorrection& page)
{
    LS::TCorrectionCheck record;
    RuleResponder fnSide(page.outcome(), &page);
    QObject::connect(&page, &FormShortCorrection::signalCorrection, &page,
                     [&record](LS::TCorrectionCheck& obj) { record = obj; });
    child<QDialogButtonBox>(&page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    QObject::disconnect(&page, &FormShortCorrection::signalCorrection, &page, nullptr);
    return record;
}
} // namespace

class TestFormShortCorrection : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void basisDate_data();
    void basisDate();
    void totalOfPayments();
    void okTakesTheForm();

private:
    QByteArray qbaZone = qgetenv("TZ");
};

void TestFormShortCorrection::cleanup()
{
    if (qbaZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", qbaZone);
    tzset();
}

void TestFormShortCorrection::basisDate_data()
{
    // POSIX rules, read without a zone database.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("seconds");
    const QDate newYear(2017, 1, 1);
    QTest::newRow("UTC") << QByteArray("UTC0") << newYear << qint64(1483228800);
    QTest::newRow("Moscow") << QByteArray("MSK-3") << newYear << qint64(1483228800);
    QTest::newRow("Kamchatka") << QByteArray("<+12>-12") << newYear << qint64(1483228800);
    QTest::newRow("New York") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << newYear << qint64(1483228800);
    QTest::newRow("Chatham") << QByteArray("<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45") << newYear
                             << qint64(1483228800);
    // Clocks go forward at 00:00 on 4 November 2018: that midnight does not exist locally.
    QTest::newRow("no midnight") << QByteArray("<-03>3<-02>,M11.1.0/0,M2.3.0/0") << QDate(2018, 11, 4)
                                 << qint64(1541289600);
}

void TestFormShortCorrection::basisDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(qint64, seconds);
    qputenv("TZ", zone);
    tzset();
    FormShortCorrection page;
    child<QDateEdit>(&page, "dateEdit")->setDate(date);
    QCOMPARE(sent(page).qint64CorrectionDate, seconds);
}

void TestFormShortCorrection::totalOfPayments()
{
    FormShortCorrection page;
    auto* total = child<QLabel>(&page, "labelTotal");
    QCOMPARE(total->text(), QStringLiteral("0.00"));
    typeAmount(child<QDoubleSpinBox>(&page, "doubleSpinBoxCash"), 100.00);
    typeAmount(child<QDoubleSpinBox>(&page, "doubleSpinBoxNonCash"), 50.50);
    QCOMPARE(total->text(), QStringLiteral("150.50"));
    // The VAT amounts are parts of the payments, not more of them.
    typeAmount(child<QDoubleSpinBox>(&page, "doubleSpinBoxTax18"), 25.08);
    typeAmount(child<QDoubleSpinBox>(&page, "doubleSpinBoxNotTax"), 10.00);
    QCOMPARE(total->text(), QStringLiteral("150.50"));
    typeAmount(child<QDoubleSpinBox>(&page, "doubleSpinBoxCounterclaims"), 0.01);
    QCOMPARE(total->text(), QStringLiteral("150.51"));
}

void TestFormShortCorrection::okTakesTheForm()
{
    FormShortCorrection page;
    // The rates are those of the tags the amounts go to.
    QCOMPARE(child<QLabel>(&page, "labelTax18")->text(), QStringLiteral("Сумма НДС чека по ставке 20%:"));
    QCOMPARE(child<QLabel>(&page, "labelTax18_118")->text(),
             QStringLiteral("Cумма НДС чека по расч. ставке 20/120:"));
    // The description goes nowhere, and the field says so.
    auto* description = child<QLineEdit>(&page, "lineEditDescription");
    QVERIFY(!description->isEnabled());
    QVERIFY(!description->toolTip().isEmpty());
    QCOMPARE(child<QLineEdit>(&page, "lineEditDocumentNumber")->maxLength(), 32);

    const char* const boxes[] = {
        "doubleSpinBoxTax18",       "doubleSpinBoxTax10",        "doubleSpinBoxTax0",
        "doubleSpinBoxTax18_118",   "doubleSpinBoxTax10_110",    "doubleSpinBoxNotTax",
        "doubleSpinBoxCash",        "doubleSpinBoxNonCash",      "doubleSpinBoxPrepayment",
        "doubleSpinBoxPostpayment", "doubleSpinBoxCounterclaims"};
    double value = 1.01;
    for (const char* name : boxes)
    {
        child<QDoubleSpinBox>(&page, name)->setValue(value);
        value += 1.0;
    }
    child<QComboBox>(&page, "comboBoxTypeCorrection")->setCurrentIndex(1);
    child<QLineEdit>(&page, "lineEditDocumentNumber")->setText(QStringLiteral("17-А"));
    const LS::TCorrectionCheck r = sent(page);
    QCOMPARE(r.dVAT20, 1.01);
    QCOMPARE(r.dVAT10, 2.01);
    QCOMPARE(r.dVAT0, 3.01);
    QCOMPARE(r.dVAT20_120, 4.01);
    QCOMPARE(r.dVAT10_110, 5.01);
    QCOMPARE(r.dVATNone, 6.01);
    QCOMPARE(r.dCash, 7.01);
    QCOMPARE(r.dElectronic, 8.01);
    QCOMPARE(r.dPrepayment, 9.01);
    QCOMPARE(r.dCredit, 10.01);
    QCOMPARE(r.dCounterProvision, 11.01);
    QCOMPARE(int(r.quint8CorrectionType), 1);
    QCOMPARE(r.qstrCorrectionNumber, QStringLiteral("17-А"));
    // The form stays as typed for the next Ok.
    QCOMPARE(child<QDoubleSpinBox>(&page, "doubleSpinBoxCash")->value(), 7.01);
}

QTEST_MAIN(TestFormShortCorrection)
#include "tst_formshortcorrection.moc"
