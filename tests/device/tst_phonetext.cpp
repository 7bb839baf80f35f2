/*
 * Checks that splitPhoneText treats plus signs as separators, drops the empty pieces and puts one
 * plus before each number left, keeping their order. A table of texts and expected lists feeds a
 * single comparison.
 */
#include "phonetext.h"

#include <QtTest>

class tst_PhoneText : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void tst_PhoneText::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("plus alone") << "+" << QStringList();
    QTest::newRow("plus signs only") << "+++" << QStringList();
    QTest::newRow("digits without plus") << "79121234567" << QStringList{"+79121234567"};
    QTest::newRow("one number") << "+79121234567" << QStringList{"+79121234567"};
    QTest::newRow("two numbers") << "+79121234567+74951234567" << QStringList{"+79121234567", "+74951234567"};
    QTest::newRow("order kept") << "+2+1" << QStringList{"+2", "+1"};
    // Cutting ++7912++ at each plus leaves 7912 between empty pieces, so only one number comes
    // out.
    QTest::newRow("doubled plus") << "++7912++" << QStringList{"+7912"};
    QTest::newRow("first without plus") << "7912+7495" << QStringList{"+7912", "+7495"};
}

void tst_PhoneText::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QCOMPARE(splitPhoneText(text), numbers);
}

QTEST_APPLESS_MAIN(tst_PhoneText)
#include "tst_phonetext.moc"
