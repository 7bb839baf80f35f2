/*
 * Checks the functions that validate an INN, a registration number and an e-mail address, and the
 * dialog that works out a registration number from its own part, the INN and the register's
 * number. The functions run over tables of rows that pair an input with the expected answer. The
 * dialog is tested both with values passed to its constructor and with values typed into its
 * fields, and its result is read after Ok or Cancel. The number 0000000001010354, for INN
 * 1234567894 and register number 12345678, ties the function tests to the dialog tests.
 */
#include "dialogdriver.h"
#include "registrationchecks.h"
#include "tdialogrngen.h"

#include <QLineEdit>
#include <QtTest>

namespace
{
// Finds a field by its object name, so renaming a widget in the dialog breaks these tests. The
// result is null when nothing matches, and the callers use it without checking.
QLineEdit* editOf(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

bool okEnabled(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
}
} // namespace

class TestRegistrationChecks : public QObject
{
    Q_OBJECT
private slots:
    void inn_data();
    void inn();
    void registrationNumber_data();
    void registrationNumber();
    void checkRN_data();
    void checkRN();
    void email_data();
    void email();

    void dialogOk_data();
    void dialogOk();
    void dialogComputesTheNumber();
    void dialogTakesTenDigitsOfTheNumber();
};

void TestRegistrationChecks::inn_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("valid");
    // The last digit checks the first nine: their weighted sum is 279, and 279 mod 11 is 4. The
    // next row keeps the nine digits and ends in 0, so it fails.
    QTest::newRow("10 right") << "1234567894" << true;
    QTest::newRow("10 wrong") << "1234567890" << false;
    QTest::newRow("10 remainder 10 as 0") << "7700000016" << true;
    // A 12-digit INN ends in two check digits. The first ten digits give 257, remainder 4; with
    // that 4 included the second sum is 282, remainder 7, hence the ending 47.
    QTest::newRow("12 right") << "123456789047" << true;
    // Only the tenth digit differs, 1 in place of 0. The first sum becomes 265, remainder 1, while
    // the eleventh digit is still 4.
    QTest::newRow("12 eleventh wrong") << "123456789147" << false;
    QTest::newRow("12 twelfth wrong") << "123456789048" << false;
    QTest::newRow("11 digits") << "12345678904" << false;
    QTest::newRow("9 digits") << "123456789" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letter") << "12345678a4" << false;
    // A letter counted as -1 in place of the check digit would match a negative remainder.
    QTest::newRow("letters both ends") << "a00000000b" << false;
    // A correct number followed by a space: the input is not trimmed before it is checked.
    QTest::newRow("spaces") << "1234567894 " << false;
}

void TestRegistrationChecks::inn()
{
    QFETCH(QString, inn);
    QFETCH(bool, valid);
    QCOMPARE(checkINN(inn), valid);
}

void TestRegistrationChecks::registrationNumber_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("full");
    // The result is the part in ten digits followed by six check digits: 0000000001 and 010354. A
    // shorter part is filled with zeros on the left, so "1" gives the same number in the next row.
    QTest::newRow("ten digits") << "0000000001"
                                << "1234567894"
                                << "12345678"
                                << "0000000001010354";
    QTest::newRow("one digit padded") << "1"
                                      << "1234567894"
                                      << "12345678"
                                      << "0000000001010354";
    // Leading zeros that bring the INN to 12 digits do not change the result, so the 10-digit and
    // the padded form are interchangeable.
    QTest::newRow("INN padded as given") << "1"
                                         << "001234567894"
                                         << "12345678"
                                         << "0000000001010354";
    // The expected value comes from the function itself, so this row proves only that 00012345 and
    // 12345 are treated alike, not what the number is.
    QTest::newRow("number padded as given")
        << "1"
        << "1234567894"
        << "00012345" << fullRegistrationNumber("1", "1234567894", "12345");
    // Only the first 8 characters of the register number count.
    QTest::newRow("long number cut") << "0000000001"
                                     << "1234567894"
                                     << "123456789"
                                     << "0000000001010354";
}

void TestRegistrationChecks::registrationNumber()
{
    QFETCH(QString, part);
    QFETCH(QString, inn);
    QFETCH(QString, number);
    QFETCH(QString, full);
    const QString result = fullRegistrationNumber(part, inn, number);
    QCOMPARE(result, full);
    // Matters most for the row whose expected value is computed by the same function: two equally
    // wrong results, such as empty strings, would pass the comparison but not this check.
    QCOMPARE(result.size(), 16);
}

void TestRegistrationChecks::checkRN_data()
{
    QTest::addColumn<QString>("rn");
    QTest::addColumn<bool>("valid");
    QTest::newRow("right") << "0000000001010354" << true;
    QTest::newRow("check wrong") << "0000000001010355" << false;
    // The part goes from 1 to 2 while the check digits stay 010354, so they no longer belong to
    // it.
    QTest::newRow("part changed") << "0000000002010354" << false;
    // This row and the next remove or add one leading zero. The numeric value is unchanged, yet
    // both are refused, because exactly 16 characters are required.
    QTest::newRow("15 characters") << "000000001010354" << false;
    QTest::newRow("17 characters") << "00000000001010354" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRegistrationChecks::checkRN()
{
    QFETCH(QString, rn);
    QFETCH(bool, valid);
    // The leading :: is needed because the test slot of the same name hides the global function
    // inside this class.
    QCOMPARE(::checkRN(rn, "1234567894", "12345678"), valid);
}

void TestRegistrationChecks::email_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    // The shortest accepted form: exactly one at-sign with at least one character on each side. No
    // dot is asked for in the domain.
    QTest::newRow("a@b") << "a@b" << true;
    QTest::newRow("usual") << "kassa@shop.example.test" << true;
    QTest::newRow("@ab") << "@ab" << false;
    QTest::newRow("ab@") << "ab@" << false;
    QTest::newRow("a@@b") << "a@@b" << false;
    QTest::newRow("two at-signs apart") << "a@b@c" << false;
    QTest::newRow("no at-sign") << "abc" << false;
    QTest::newRow("too short") << "a@" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRegistrationChecks::email()
{
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(checkEmail(email), valid);
}

// OK needs all three fields filled and an INN whose check digits hold. The part and the register
// number may be as short as one digit, as the 12-digit INN row shows.
void TestRegistrationChecks::dialogOk_data()
{
    QTest::addColumn<QString>("rn");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("ok");
    QTest::newRow("all right") << "1"
                               << "1234567894"
                               << "12345678" << true;
    QTest::newRow("12-digit INN") << "1"
                                  << "123456789047"
                                  << "1" << true;
    QTest::newRow("INN check wrong") << "1"
                                     << "1234567890"
                                     << "12345678" << false;
    QTest::newRow("INN 11 digits") << "1"
                                   << "12345678904"
                                   << "12345678" << false;
    QTest::newRow("no part") << ""
                             << "1234567894"
                             << "12345678" << false;
    QTest::newRow("no INN") << "1"
                            << ""
                            << "12345678" << false;
    QTest::newRow("no number") << "1"
                               << "1234567894"
                               << "" << false;
}

void TestRegistrationChecks::dialogOk()
{
    QFETCH(QString, rn);
    QFETCH(QString, inn);
    QFETCH(QString, number);
    QFETCH(bool, ok);
    // Given by the page, then typed: OK follows both.
    TDialogRNGen given(rn, inn, number);
    QCOMPARE(okEnabled(given), ok);

    // Braces are needed here: with parentheses this line would declare a function taking three
    // parameters instead of creating a dialog.
    TDialogRNGen typed{QString(), QString(), QString()};
    // An empty dialog starts with OK disabled, so an enabled button at the end is the effect of
    // the typing.
    QVERIFY(!okEnabled(typed));
    typeInto(editOf(typed, "lineEditRN"), rn);
    typeInto(editOf(typed, "lineEditINN"), inn);
    typeInto(editOf(typed, "lineEditNumberCR"), number);
    QCOMPARE(okEnabled(typed), ok);
}

void TestRegistrationChecks::dialogComputesTheNumber()
{
    TDialogRNGen dialog("1", "1234567894", "12345678");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Рассчёт РН ККТ"));
    // rn() stays empty until the dialog is accepted, even when all inputs are valid; the caller
    // can therefore tell a computed number from a cancelled dialog.
    QVERIFY(dialog.rn().isEmpty());
    press(&dialog, QDialogButtonBox::Ok);
    // QCOMPARE wants the same type on both sides, and result() returns an int, hence the cast of
    // the enum value.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.rn(), QStringLiteral("0000000001010354"));
    QCOMPARE(dialog.inn(), QStringLiteral("1234567894"));
    QCOMPARE(dialog.numberCR(), QStringLiteral("12345678"));

    TDialogRNGen cancelled("1", "1234567894", "12345678");
    press(&cancelled, QDialogButtonBox::Cancel);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    QVERIFY(cancelled.rn().isEmpty());
}

// Handed a complete 16-digit number, the dialog keeps only its first ten digits, 0000000001, and
// drops the old check digits 010354, since it computes those itself.
void TestRegistrationChecks::dialogTakesTenDigitsOfTheNumber()
{
    TDialogRNGen dialog("0000000001010354", "1234567894", "12345678");
    QCOMPARE(editOf(dialog, "lineEditRN")->text(), QStringLiteral("0000000001"));
    // The validators keep letters out of what the page hands over.
    TDialogRNGen letters("12a", "1234567894", "1234x");
    QVERIFY(!editOf(letters, "lineEditRN")->text().contains('a'));
    QVERIFY(!editOf(letters, "lineEditNumberCR")->text().contains('x'));
}

QTEST_MAIN(TestRegistrationChecks)
#include "tst_registrationchecks.moc"
