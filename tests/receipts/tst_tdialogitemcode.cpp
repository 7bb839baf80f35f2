/*
 * Drives TDialogItemCode the way a cashier would and checks the bytes, the spaced hex text and the
 * price it hands back. Table rows give a kind, the typed fields and either the expected hex or the
 * expected error text; enter() turns a row into typing and a press of OK, and the test then reads
 * the dialog's getters. Another test walks a single dialog through several kinds to see what is
 * shown, emptied and cut short. The check digit is also tested by itself, with no dialog.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "tdialogitemcode.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, so the two names have to change together.
class TestDialogItemCode : public QObject
{
    Q_OBJECT
private slots:
    void codeBuilt_data();
    void codeBuilt();
    void refused_data();
    void refused();
    void fieldsFollowTheKind();
    void checkDigit_data();
    void checkDigit();
};

namespace
{
// Input for one call of enter(). The tests fill it by position, so the order of the fields
// matters.
struct Typed
{
    int kind;
    QString code;
    // This and the price are used only when the kind is GS1DataMatrix.
    QString serial;
    double price;
};

// Chooses the kind and types the fields as the cashier would, then presses OK.
void enter(TDialogItemCode& dialog, const Typed& typed)
{
    dialog.show();
    // The kind goes first: changing it empties the code field and alters its mask, so text typed
    // earlier would be lost.
    dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(typed.kind);
    typeInto(dialog.findChild<QLineEdit*>("lineEditGTIN"), typed.code);
    // The serial number and price are hidden for the other kinds, so only GS1 types into them.
    if (typed.kind == TDialogItemCode::GS1DataMatrix)
    {
        typeInto(dialog.findChild<QLineEdit*>("lineEditSerialNumber"), typed.serial);
        typeAmount(dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxPrice"), typed.price);
    }
    press(&dialog, QDialogButtonBox::Ok);
}

// Builds the text expected from getItemCodeText(): two upper case hex digits and a blank for each
// byte, the last included. Bytes C5 14 give "C5 14 ".
QString spaced(const QByteArray& bytes)
{
    QString text;
    // Without the cast to quint8, a byte such as C5 would be sign-extended where char is signed
    // and print as FFFFFFC5.
    for (const char byte : bytes)
        text += QString::asprintf("%02X ", quint8(byte));
    return text;
}
} // namespace

// Each expected code starts with two bytes that go with the kind. Where the kind has a number, it
// follows in six bytes, high byte first; text follows as one byte per character.
void TestDialogItemCode::codeBuilt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<double>("price");
    QTest::addColumn<QByteArray>("hex");

    // This kind has no required length, so an empty field is accepted and gives just the two
    // leading bytes.
    QTest::newRow("not recognised, empty") << 0 << ""
                                           << "" << 0.0 << QByteArray("0000");
    QTest::newRow("not recognised, text") << 0 << "abc"
                                          << "" << 0.0 << QByteArray("0000616263");
    // The digits 1234567 get the check digit 0, and 12345670 is BC6146 in hex, filled up with
    // zeros to six bytes.
    QTest::newRow("EAN-8") << 1 << "1234567"
                           << "" << 0.0 << QByteArray("4508000000BC6146");
    // The field stops at seven digits, so the eighth is dropped and the code equals that of the
    // row before.
    QTest::newRow("EAN-8, the check digit is not typed") << 1 << "12345670"
                                                         << "" << 0.0 << QByteArray("4508000000BC6146");
    QTest::newRow("UPC-E as EAN-8") << 2 << "1234567"
                                    << "" << 0.0 << QByteArray("4508000000BC6146");
    QTest::newRow("EAN-13") << 3 << "460123456789"
                            << "" << 0.0 << QByteArray("450D042F4EF3B2D5");
    // The digits and leading bytes are those of the EAN-13 row, but the check digit is 7 instead
    // of 3, so the last byte is D9 instead of D5.
    QTest::newRow("UPC-A") << 4 << "460123456789"
                           << "" << 0.0 << QByteArray("450D042F4EF3B2D9");
    QTest::newRow("ITF-14") << 5 << "1460123456789"
                            << "" << 0.0 << QByteArray("490E0D479D6652D2");
    // Here the check digit is typed as part of the 14 digits. The serial number follows as text,
    // then the price in kopecks as text: 20.56 becomes "2056", bytes 32 30 35 36.
    QTest::newRow("GS1 Data Matrix with a price") << 6 << "04601234567893"
                                                  << "ABC1234" << 20.56
                                                  << QByteArray("444D042F4EF3B2D541424331323334"
                                                                "32303536");
    // A price of zero adds no bytes, so the code ends with the serial number.
    QTest::newRow("GS1 Data Matrix without a price")
        << 6 << "04601234567893"
        << "ABC1234" << 0.0 << QByteArray("444D042F4EF3B2D541424331323334");
    // The digit for whole roubles stays even when it is zero: 0.05 becomes "005", bytes 30 30 35.
    QTest::newRow("GS1 Data Matrix, five kopecks") << 6 << "04601234567893"
                                                   << "ABC1234" << 0.05
                                                   << QByteArray("444D042F4EF3B2D541424331323334"
                                                                 "303035");
    // The 25 characters split into 14 read as a number and 11 kept as text; two blanks, 20 20,
    // close the code.
    QTest::newRow("Data Matrix") << 7 << "04601234567893ABCDEFGHIJK"
                                 << "" << 0.0
                                 << QByteArray("444D042F4EF3B2D5"
                                               "4142434445464748494A4B"
                                               "2020");
    QTest::newRow("Data Matrix, only the first 14 characters are a number")
        << 7 << "1234567890123456789012345"
        << "" << 0.0
        << QByteArray("444D0B3A73CE2FF2"
                      "3536373839303132333435"
                      "2020");
    // No number can be read from a text beginning with X, so the six bytes are zero, yet the code
    // is accepted.
    QTest::newRow("Data Matrix beginning with a letter") << 7 << "X4601234567893ABCDEFGHIJK"
                                                         << "" << 0.0
                                                         << QByteArray("444D000000000000"
                                                                       "4142434445464748494A4B"
                                                                       "2020");
    // The first 14 characters are "  -42 XXXXXXXX". The blanks in front are skipped, reading stops
    // after 42, and -42 is stored as a six-byte two's complement number ending in D6, which is 256
    // - 42.
    QTest::newRow("Data Matrix with a sign") << 7 << "  -42 XXXXXXXXABCDEFGHIJK"
                                             << "" << 0.0
                                             << QByteArray("444DFFFFFFFFFFD6"
                                                           "4142434445464748494A4B"
                                                           "2020");
    // The letters come out in upper case and the dashes, which are not typed, are part of the
    // code: 2D stands after AB and after 123456.
    QTest::newRow("fur, typed in lower case") << 8 << "ab123456cdefghijkl"
                                              << "" << 0.0
                                              << QByteArray("5246"
                                                            "41422D3132333435362D434445464748494A4B4C");
    QTest::newRow("EGAIS 2.0") << 9 << "0123456789ABCDEFGHIJKLM"
                               << "" << 0.0
                               << QByteArray("C514"
                                             "303132333435363738394142434445464748494A4B4C4D");
    QTest::newRow("EGAIS 3.0") << 10 << "ABC123DEF45678"
                               << "" << 0.0
                               << QByteArray("C51E"
                                             "4142433132334445463435363738");
}

void TestDialogItemCode::codeBuilt()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, serial);
    QFETCH(double, price);
    QFETCH(QByteArray, hex);
    // Made before the dialog, so it is in place for a box raised at any point of the dialog's
    // life.
    ErrorBoxes boxes;
    TDialogItemCode dialog;
    enter(dialog, {kind, code, serial, price});
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts()));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QByteArray bytes = QByteArray::fromHex(hex);
    // toHex() gives lower case digits, so both sides are raised to upper case.
    QCOMPARE(dialog.getItemCode().toHex().toUpper(), hex.toUpper());
    QCOMPARE(dialog.getItemCodeText(), spaced(bytes));
    QCOMPARE(dialog.getPrice(), kind == TDialogItemCode::GS1DataMatrix ? price : 0.0);
}

// Characters a field does not accept are dropped without a message. The error then comes from the
// length that is left, which is why wrong letters and missing digits share a text.
void TestDialogItemCode::refused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("message");

    QTest::newRow("EAN-8, six digits") << 1 << "123456"
                                       << ""
                                       << "Введите 7 цифр кода товара.";
    // Without the letter 124567 remains, one digit short of seven.
    QTest::newRow("EAN-8, a letter is not taken") << 1 << "12a4567"
                                                  << ""
                                                  << "Введите 7 цифр кода товара.";
    QTest::newRow("UPC-E, empty") << 2 << ""
                                  << ""
                                  << "Введите 7 цифр кода товара.";
    QTest::newRow("EAN-13, eleven digits") << 3 << "46012345678"
                                           << ""
                                           << "Введите 12 цифр кода товара.";
    QTest::newRow("UPC-A, eleven digits") << 4 << "46012345678"
                                          << ""
                                          << "Введите 12 цифр кода товара.";
    QTest::newRow("ITF-14, twelve digits") << 5 << "146012345678"
                                           << ""
                                           << "Введите 13 цифр кода товара.";
    QTest::newRow("GS1, thirteen digits") << 6 << "0460123456789"
                                          << "ABC"
                                          << "Введите 14 цифр GTIN.";
    QTest::newRow("GS1, no serial number") << 6 << "04601234567893"
                                           << ""
                                           << "Введите серийный номер.";
    QTest::newRow("Data Matrix, 24 characters") << 7 << "04601234567893ABCDEFGHIJ"
                                                << ""
                                                << "Введите 25 символов кода товара.";
    // The mask wants two, six and ten characters; the last group has only nine.
    QTest::newRow("fur, incomplete") << 8 << "ab123456cdefghijk"
                                     << ""
                                     << "Введите код товара в формате<br>СС-ЦЦЦЦЦЦ-СССССССССС.";
    QTest::newRow("fur, digits where letters go") << 8 << "12123456cdefghijkl"
                                                  << ""
                                                  << "Введите код товара в формате<br>СС-ЦЦЦЦЦЦ-СССССССССС.";
    // Only the ten digits get through, and 23 characters are needed.
    QTest::newRow("EGAIS 2.0, lower case is not taken") << 9 << "0123456789abcdefghijklm"
                                                        << ""
                                                        << "Введите 23 символа кода товара.";
    QTest::newRow("EGAIS 3.0, thirteen characters") << 10 << "ABC123DEF4567"
                                                    << ""
                                                    << "Введите 14 символов кода товара.";
}

void TestDialogItemCode::refused()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, serial);
    QFETCH(QString, message);
    ErrorBoxes boxes;
    TDialogItemCode dialog;
    enter(dialog, {kind, code, serial, 0.0});
    // A failed QCOMPARE leaves the function, so first() below is never called on an empty list.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().icon, TError::BoxIcon::Critical);
    QCOMPARE(boxes.boxes.first().title, QString("Ошибка"));
    QCOMPARE(boxes.boxes.first().text, "<h3>" + message + "</h3>");
    QCOMPARE(boxes.boxes.first().owner, &dialog);
    // The dialog stays open with what was typed, and nothing is built.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.getItemCode().isEmpty());
    QVERIFY(dialog.getItemCodeText().isEmpty());
    QCOMPARE(dialog.findChild<QComboBox*>("comboBox")->currentIndex(), kind);
}

// One dialog goes through all the steps, so each check depends on the state the earlier steps left
// behind.
void TestDialogItemCode::fieldsFollowTheKind()
{
    TDialogItemCode dialog;
    dialog.show();
    auto* kind = dialog.findChild<QComboBox*>("comboBox");
    auto* code = dialog.findChild<QLineEdit*>("lineEditGTIN");
    auto* label = dialog.findChild<QLabel*>("labelGTIN");
    auto* serial = dialog.findChild<QLineEdit*>("lineEditSerialNumber");
    auto* price = dialog.findChild<QDoubleSpinBox*>("doubleSpinBoxPrice");
    QCOMPARE(dialog.windowTitle(), QString("Код товара"));
    QCOMPARE(kind->count(), 11);
    // The form's sample texts never show.
    QCOMPARE(code->text(), QString());
    QVERIFY(serial->isHidden());
    QVERIFY(price->isHidden());

    kind->setCurrentIndex(TDialogItemCode::GS1DataMatrix);
    QCOMPARE(label->text(), QString("GTIN"));
    QVERIFY(!serial->isHidden());
    QVERIFY(!price->isHidden());
    QCOMPARE(serial->text(), QString());
    // Nineteen digits are typed and the first 14 stay.
    typeInto(code, "0460123456789312345");
    QCOMPARE(code->text(), QString("04601234567893"));
    typeInto(serial, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QCOMPARE(serial->text().size(), 20);
    typeAmount(price, 12.5);

    // Another kind empties the code and hides the GS1 rows; back again, they start empty.
    kind->setCurrentIndex(TDialogItemCode::EAN13);
    QCOMPARE(code->text(), QString());
    QCOMPARE(label->text(), QString("Код товара"));
    QVERIFY(serial->isHidden());
    kind->setCurrentIndex(TDialogItemCode::GS1DataMatrix);
    QCOMPARE(serial->text(), QString());
    QCOMPARE(price->value(), 0.0);

    // The fur mask goes when the kind changes.
    kind->setCurrentIndex(TDialogItemCode::Fur);
    QVERIFY(!code->inputMask().isEmpty());
    kind->setCurrentIndex(TDialogItemCode::Unknown);
    QVERIFY(code->inputMask().isEmpty());
    QVERIFY(code->validator() == nullptr);
    // The text is longer than the limit and is cut after "ещё", its 28th character.
    typeInto(code, "любой текст, 28 знаков и ещё немного");
    QCOMPARE(code->text().size(), 28);
}

// The two weights are applied in turn from the leftmost digit, and the check digit brings the sum
// up to a multiple of ten. For 1234567 with 3 and 1 the sum is 3+2+9+4+15+6+21 = 60, so the digit
// is 0.
void TestDialogItemCode::checkDigit_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<char>("digit");
    QTest::newRow("EAN-8") << QByteArray("1234567") << 3 << 1 << '0';
    // The sum is 117 and the digit 3. The next row swaps the weights over the same digits: the sum
    // is 103 and the digit 7.
    QTest::newRow("EAN-13") << QByteArray("460123456789") << 1 << 3 << '3';
    QTest::newRow("UPC-A") << QByteArray("460123456789") << 3 << 1 << '7';
    QTest::newRow("ITF-14") << QByteArray("1460123456789") << 3 << 1 << '0';
    // Ten minus the remainder would be 10 here, which is no digit; the result has to be 0.
    QTest::newRow("sum a multiple of ten") << QByteArray("0000000") << 3 << 1 << '0';
    QTest::newRow("EAN-8 ending 5") << QByteArray("9638507") << 3 << 1 << '4';
}

void TestDialogItemCode::checkDigit()
{
    QFETCH(QByteArray, digits);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(char, digit);
    QCOMPARE(gs1CheckDigit(digits, first, second), digit);
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here as
// well, or its meta-object code would be missing at link time.
QTEST_MAIN(TestDialogItemCode)
#include "tst_tdialogitemcode.moc"
