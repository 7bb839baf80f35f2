/*
 * Checks the money, quantity, text and date helpers of lmathf.h, mostly with tables of rows whose
 * expected values are written out by hand. Amounts are tested as doubles, as whole kopecks or
 * thousandths, as little-endian byte fields and as text, with conversions between them. The rows
 * crowd around the places where binary fractions mislead: half a kopeck, the limit of
 * 9999999999.99, 2^53 and 64-bit overflow. The suite is meant to run under the C locale and a
 * Russian one with the same results, so no helper may depend on the decimal mark of the locale.
 */
#include "lmathf.h"

#include <QtTest>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace
{
QByteArray bytes(const quint8* data, int n)
{
    // The explicit length keeps zero bytes, which are ordinary data in these encodings; a plain C
    // string would stop at the first one.
    return QByteArray(reinterpret_cast<const char*>(data), n);
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

class TestLMathf : public QObject
{
    Q_OBJECT
private slots:
    void localeIsInEffect();
    void decodeVLN_data();
    void decodeVLN();
    void decodeVLNReadsAsItsDecimalText_data();
    void decodeVLNReadsAsItsDecimalText();
    void decodeFVLN_data();
    void decodeFVLN();
    void encoders_data();
    void encoders();
    void kopecks_data();
    void kopecks();
    void compareMoney_data();
    void compareMoney();
    void guardedSum_data();
    void guardedSum();
    void guardedDifference_data();
    void guardedDifference();
    void lineTotal_data();
    void lineTotal();
    void textFormatters();
    void typedAmount_data();
    void typedAmount();
    void screenText_data();
    void screenText();
    void ibm866();
    void cp1251();
    void smallHelpers();
    void dates();
};

// The Russian run is only worth something if printf would really write a comma.
void TestLMathf::localeIsInEffect()
{
    // On Unix the application object adopts the locale from the environment. If the wanted one is
    // not installed, the C locale stays in force with its point, and the check below fails instead
    // of letting the whole run pass for nothing.
    const QByteArray wanted = qgetenv("LC_ALL");
    if (!wanted.startsWith("ru_RU"))
        QSKIP("C locale run");
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
}

void TestLMathf::decodeVLN_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<double>("expected");
    // Low byte first: 39 30 is 0x3039, which is 12345 kopecks or 123.45.
    QTest::newRow("12345 kopecks") << QByteArray("\x39\x30", 2) << 123.45;
    QTest::newRow("one digit") << QByteArray("\x05", 1) << 0.05;
    QTest::newRow("two digits") << QByteArray("\x2A\x00", 2) << 0.42;
    QTest::newRow("no bytes") << QByteArray() << 0.0;
    // Eight bytes fill a 64-bit count. The FF in ninth place must not change the 1 held in the
    // first eight.
    QTest::newRow("ninth byte ignored") << QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\xFF", 9) << 0.01;
    // 0xE8D4A50FFF is 999999999999 kopecks, the largest amount the guarded sums accept. The zero
    // byte on top adds nothing.
    QTest::newRow("limit") << QByteArray("\xFF\x0F\xA5\xD4\xE8\x00", 6) << 9999999999.99;
}

void TestLMathf::decodeVLN()
{
    QFETCH(QByteArray, input);
    QFETCH(double, expected);
    // The leading :: is needed because this class has a slot of the same name, which would hide
    // the global function here.
    QCOMPARE(::decodeVLN(reinterpret_cast<const quint8*>(input.constData()), quint16(input.size())),
             expected);
}

void TestLMathf::decodeVLNReadsAsItsDecimalText_data()
{
    QTest::addColumn<quint64>("count");
    QTest::newRow("one kopeck") << quint64(1);
    QTest::newRow("a tenth") << quint64(10);
    QTest::newRow("1234.56") << quint64(123456);
    QTest::newRow("0.35, where a product by 0.01 is one bit off") << quint64(35);
    QTest::newRow("a sum with an inexact tail") << quint64(1234567890123);
    // Up to 2^53 every whole number fits a double exactly. Beyond it, turning the count into a
    // double and then dividing by 100 rounds twice and can miss the nearest double, which the last
    // rows look for.
    QTest::newRow("the last exact count") << (quint64(1) << 53) - 1;
    QTest::newRow("2^53") << (quint64(1) << 53);
    QTest::newRow("past 2^53, odd") << (quint64(1) << 53) + 1;
    QTest::newRow("eight bytes full") << ~quint64(0);
}

// The very double that the count's decimal text reads as, to the last bit.
void TestLMathf::decodeVLNReadsAsItsDecimalText()
{
    QFETCH(quint64, count);
    quint8 bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = quint8(count >> (8 * i));
    // Padding to three digits leaves at least one before the point: 1 becomes "001" and then
    // "0.01".
    std::string text = std::to_string(count);
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), '0');
    text.insert(text.size() - 2, ".");
    double expected = 0;
    // from_chars ignores the locale and gives the nearest double. A locale-aware strtod would stop
    // at the point in the Russian run.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const double decoded = ::decodeVLN(bytes, 8);
    // QCOMPARE treats doubles that are very close as equal, which would hide an error of one bit,
    // so the bytes themselves are compared.
    QVERIFY2(std::memcmp(&decoded, &expected, sizeof decoded) == 0,
             qPrintable(QStringLiteral("%1 read as %2, decoded as %3")
                            .arg(QString::fromStdString(text))
                            .arg(expected, 0, 'g', 17)
                            .arg(decoded, 0, 'g', 17)));
}

void TestLMathf::decodeFVLN_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<double>("expected");
    // The first byte is the number of decimals and the rest is a count, low byte first: 0x03E8 is
    // 1000, and three decimals make it 1.0.
    QTest::newRow("1.000") << QByteArray("\x03\xE8\x03", 3) << 1.0;
    QTest::newRow("point only") << QByteArray("\x02", 1) << 0.0;
    QTest::newRow("point 0") << QByteArray("\x00\x07", 2) << 7.0;
    // 0x7B is 123; five decimals give 0.00123, so the point may stand further left than the count
    // has digits.
    QTest::newRow("leading zeros") << QByteArray("\x05\x7B", 2) << 0.00123;
    QTest::newRow("123.45") << QByteArray("\x02\x39\x30", 3) << 123.45;
    QTest::newRow("no bytes") << QByteArray() << 0.0;
}

void TestLMathf::decodeFVLN()
{
    QFETCH(QByteArray, input);
    QFETCH(double, expected);
    QCOMPARE(::decodeFVLN(reinterpret_cast<const quint8*>(input.constData()), quint16(input.size())),
             expected);
}

void TestLMathf::encoders_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");
    // Zero is written as point 0 and a single zero byte for money and quantity alike, not with
    // their usual 2 or 3 decimals.
    QTest::newRow("FVLN money zero") << "fvlnMoney" << 0.0 << QByteArray("\x00\x00", 2);
    QTest::newRow("FVLN money 123.45") << "fvlnMoney" << 123.45 << QByteArray("\x02\x39\x30", 3);
    QTest::newRow("FVLN quantity 1") << "fvlnQuantity" << 1.0 << QByteArray("\x03\xE8\x03", 3);
    // 0.333 is 333 thousandths, 0x014D, sent as 4D 01 after the point byte 3.
    QTest::newRow("FVLN quantity 0.333") << "fvlnQuantity" << 0.333 << QByteArray("\x03\x4D\x01", 3);
    QTest::newRow("FVLN quantity zero") << "fvlnQuantity" << 0.0 << QByteArray("\x00\x00", 2);
    QTest::newRow("VLN zero") << "vln" << 0.0 << QByteArray("\x00", 1);
    // 256 kopecks is 0x0100, so the low byte is zero and must still be written; only zero bytes at
    // the high end are dropped.
    QTest::newRow("VLN 2.56") << "vln" << 2.56 << QByteArray("\x00\x01", 2);
    QTest::newRow("VLN 123.45") << "vln" << 123.45 << QByteArray("\x39\x30", 2);
    QTest::newRow("VLN half kopeck up") << "vln" << 0.005 << QByteArray("\x01", 1);
    QTest::newRow("VLN limit") << "vln" << 9999999999.99 << QByteArray("\xFF\x0F\xA5\xD4\xE8", 5);
    // Values the system never sends: the encoders write a plain zero, never garbage.
    QTest::newRow("VLN negative") << "vln" << -1.0 << QByteArray("\x00", 1);
    QTest::newRow("VLN NaN") << "vln" << kNaN << QByteArray("\x00", 1);
    QTest::newRow("VLN infinity") << "vln" << kInf << QByteArray("\x00", 1);
    // 1e18 is 1e20 kopecks, which overflows even 64 bits (about 1.8e19). The size has to be
    // checked before converting to an integer, or the result would be undefined.
    QTest::newRow("VLN beyond seven bytes") << "vln" << 1e18 << QByteArray("\x00", 1);
    QTest::newRow("FVLN money negative") << "fvlnMoney" << -5.0 << QByteArray("\x00\x00", 2);
    QTest::newRow("FVLN quantity NaN") << "fvlnQuantity" << kNaN << QByteArray("\x00\x00", 2);
    QTest::newRow("FVLN quantity -infinity") << "fvlnQuantity" << -kInf << QByteArray("\x00\x00", 2);
}

void TestLMathf::encoders()
{
    QFETCH(QString, encoder);
    QFETCH(double, value);
    QFETCH(QByteArray, expected);
    quint8 out[16];
    // The fill pattern shows how far an encoder wrote: the byte just past the returned count must
    // still be 0xAA.
    std::memset(out, 0xAA, sizeof out);
    quint8 n = 0;
    if (encoder == "vln")
        n = encodeVLNMoney(out, value);
    else if (encoder == "fvlnMoney")
        n = encodeFVLNMoney(out, value);
    else
        n = encodeFVLNQuantity(out, value);
    QCOMPARE(bytes(out, n), expected);
    QCOMPARE(out[n], quint8(0xAA)); // nothing written past the count
}

void TestLMathf::kopecks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("kopecks");
    QTest::addColumn<qint64>("thousandths");
    QTest::newRow("123.45") << 123.45 << qint64(12345) << qint64(123450);
    QTest::newRow("0.005 stored above half") << 0.005 << qint64(1) << qint64(5);
    // The nearest double to 1.005 is slightly smaller, about 1.00499999999999989, so it rounds to
    // 100 kopecks. The same value in thousandths is 1005, since there it is nowhere near a half.
    QTest::newRow("1.005 stored below half") << 1.005 << qint64(100) << qint64(1005);
    QTest::newRow("limit") << 9999999999.99 << qint64(999999999999) << qint64(9999999999990);
    QTest::newRow("negative") << -2.5 << qint64(-250) << qint64(-2500);
    // Converting NaN to an integer is undefined in C++, so the zero has to come from a check made
    // before the conversion.
    QTest::newRow("NaN") << kNaN << qint64(0) << qint64(0);
}

void TestLMathf::kopecks()
{
    QFETCH(double, value);
    QFETCH(qint64, kopecks);
    QFETCH(qint64, thousandths);
    QCOMPARE(moneyToKopecks(value), kopecks);
    QCOMPARE(quantityToThousandths(value), thousandths);
}

void TestLMathf::compareMoney_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("expected");
    // Amounts less than half a kopeck apart count as equal, so the tail left by earlier arithmetic
    // does not decide a comparison.
    QTest::newRow("under half a kopeck") << 0.004 << 0.0 << 0;
    QTest::newRow("over half a kopeck") << 0.006 << 0.0 << 1;
    QTest::newRow("smaller") << 1.0 << 1.01 << -1;
    QTest::newRow("equal") << 123.45 << 123.45 << 0;
}

void TestLMathf::compareMoney()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, expected);
    QCOMPARE(::compareMoney(a, b), expected);
    // The shortcut for zero must agree with the general comparison in every row.
    QCOMPARE(compareMoneyWithZero(a), ::compareMoney(a, 0.0));
}

void TestLMathf::guardedSum_data()
{
    QTest::addColumn<double>("accumulator");
    QTest::addColumn<double>("addend");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("result");
    // The limit itself is allowed and one kopeck more is not: .98 plus .01 passes, .98 plus .02 is
    // refused.
    QTest::newRow("reaches the limit") << 9999999999.98 << 0.01 << false << 9999999999.99;
    QTest::newRow("passes the limit") << 9999999999.98 << 0.02 << true << 9999999999.98;
    QTest::newRow("plain") << 1.10 << 2.20 << false << 3.30;
    // Negative addends are refused even when the sum would fit, so a reduction has to go through
    // subtractMoneyChecked().
    QTest::newRow("negative addend") << 10.0 << -1.0 << true << 10.0;
    QTest::newRow("NaN addend") << 10.0 << kNaN << true << 10.0;
    QTest::newRow("infinite accumulator") << kInf << 1.0 << true << kInf;
}

void TestLMathf::guardedSum()
{
    QFETCH(double, accumulator);
    QFETCH(double, addend);
    QFETCH(bool, refused);
    QFETCH(double, result);
    // True means refused, the reverse of a usual success flag. The accumulator is changed in
    // place, and on refusal it must keep its old value, as the rows expect.
    QCOMPARE(addMoneyChecked(accumulator, addend), refused);
    QCOMPARE(::compareMoney(accumulator, result), 0);
}

void TestLMathf::guardedDifference_data()
{
    QTest::addColumn<double>("accumulator");
    QTest::addColumn<double>("subtrahend");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("result");
    // Reaching exactly zero is allowed; one kopeck below it is refused and the 5.00 stays.
    QTest::newRow("to zero") << 5.00 << 5.00 << false << 0.0;
    QTest::newRow("below zero") << 5.00 << 5.01 << true << 5.00;
    QTest::newRow("negative subtrahend") << 5.00 << -1.0 << true << 5.00;
    QTest::newRow("NaN subtrahend") << 5.00 << kNaN << true << 5.00;
}

void TestLMathf::guardedDifference()
{
    QFETCH(double, accumulator);
    QFETCH(double, subtrahend);
    QFETCH(bool, refused);
    QFETCH(double, result);
    QCOMPARE(subtractMoneyChecked(accumulator, subtrahend), refused);
    QCOMPARE(::compareMoney(accumulator, result), 0);
}

void TestLMathf::lineTotal_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("total");
    // 1001 kopecks times 333 thousandths is 333333; divided by 1000 that leaves a rest of 333,
    // below half, so the total is 333 kopecks.
    QTest::newRow("rest below half") << 10.01 << 0.333 << false << 3.33;
    // 5 times 100 is 500, exactly half of 1000, and rounds up to one kopeck. In the next row 5
    // times 99 is 495 and rounds down to nothing.
    QTest::newRow("rest exactly half") << 0.05 << 0.1 << false << 0.01;
    QTest::newRow("rest just below half") << 0.05 << 0.099 << false << 0.0;
    QTest::newRow("whole") << 123.45 << 2.0 << false << 246.90;
    // Both factors are fine alone, but the product is about 1000999999999 kopecks, above the limit
    // of 999999999999.
    QTest::newRow("above the limit") << 9999999999.99 << 1.001 << true << -1.0;
    // 2^32 kopecks times 2^32 thousandths is 2^64: a 64-bit product wraps to 0.
    QTest::newRow("64-bit product wraps") << 42949672.96 << 4294967.296 << true << -1.0;
    // 9e12 kopecks times 9e12 thousandths is 8.1e25, far past 64 bits, so the product needs a
    // wider type or a check beforehand.
    QTest::newRow("huge product") << 90000000000.0 << 9000000000.0 << true << -1.0;
    QTest::newRow("negative quantity") << 10.0 << -1.0 << true << -1.0;
    QTest::newRow("NaN price") << kNaN << 1.0 << true << -1.0;
    QTest::newRow("infinite quantity") << 1.0 << kInf << true << -1.0;
}

void TestLMathf::lineTotal()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(bool, refused);
    QFETCH(double, total);
    // Refused rows expect this -1.0 back, which shows that the result is left alone on refusal.
    double result = -1.0;
    QCOMPARE(multiplyPriceByQuantity(result, price, quantity), refused);
    QCOMPARE(result, total);
    // The unchecked variant has no way to refuse, so it is compared only where the guarded one
    // accepts, and there the two must agree.
    if (!refused)
        QCOMPARE(multiplyPriceByQuantityUnchecked(price, quantity), total);
}

void TestLMathf::textFormatters()
{
    char out[kFormatBufferSize];
    // Whole kopecks without a point: 12.5 gives 1250. The thousandths further down work the same
    // way, 1.5 giving 1500.
    formatKopecks(out, 12.5);
    QCOMPARE(QByteArray(out), QByteArray("1250"));
    formatMoney(out, 123.456);
    QCOMPARE(QByteArray(out), QByteArray("123.46"));
    formatThousandths(out, 1.5);
    QCOMPARE(QByteArray(out), QByteArray("1500"));
    // Six places first: 0.0049999999 becomes 0.005000, which then rounds up.
    QCOMPARE(roundToKopecks(0.0049999999), 0.01);
    QCOMPARE(roundToKopecks(2.675), 2.67); // the double nearest 2.675 lies below it
    QCOMPARE(percentOf(200.0, 20.0), 40.0);
    // 10 percent of 33.33 is 3.333, rounded to whole kopecks.
    QCOMPARE(percentOf(33.33, 10.0), 3.33);
}

// Typed text to a count, whatever the locale; -1: not an amount. Where a double would mislead
// (0.29 * 100 is 28.999999999999996), the count comes from the digits.
void TestLMathf::typedAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    QTest::addColumn<qint64>("count");
    QTest::newRow("point") << "1000.50" << 2 << qint64(100050);
    QTest::newRow("comma") << "1000,50" << 2 << qint64(100050);
    // Either side of the mark may be missing, but not both: ",5" is 50, "5," is 500, and a mark
    // alone is refused further down.
    QTest::newRow("comma first") << ",5" << 2 << qint64(50);
    QTest::newRow("point first") << ".05" << 2 << qint64(5);
    QTest::newRow("mark last") << "5," << 2 << qint64(500);
    QTest::newRow("whole") << "7" << 2 << qint64(700);
    QTest::newRow("leading zeros") << "0007.1" << 2 << qint64(710);
    QTest::newRow("0.29") << "0.29" << 2 << qint64(29);
    QTest::newRow("1.15") << "1,15" << 2 << qint64(115);
    QTest::newRow("4.35") << "4.35" << 2 << qint64(435);
    QTest::newRow("8.20") << "8,20" << 2 << qint64(820);
    QTest::newRow("0.57") << "0.57" << 2 << qint64(57);
    QTest::newRow("limit") << "9999999999.99" << 2 << qint64(999999999999);
    QTest::newRow("quantity") << "1,234" << 3 << qint64(1234);
    // Missing decimals are filled with zeros up to the asked number of places: "2.3" with three
    // places is 2300.
    QTest::newRow("quantity 2.3") << "2.3" << 3 << qint64(2300);
    // Grouped digits are refused, not guessed at: "1,000" could mean one or a thousand, depending
    // on who typed it.
    QTest::newRow("space group") << "1 000,50" << 2 << qint64(-1);
    QTest::newRow("no-break space group") << QString::fromUtf8("1\u00A0000,50") << 2 << qint64(-1);
    QTest::newRow("comma group") << "1,000.50" << 2 << qint64(-1);
    QTest::newRow("point group") << "1.000,50" << 2 << qint64(-1);
    QTest::newRow("two commas") << "12,3,4" << 2 << qint64(-1);
    // Extra decimals are refused, not rounded, so the amount taken is exactly the one typed.
    QTest::newRow("too many decimals") << "1.005" << 2 << qint64(-1);
    QTest::newRow("quantity too many decimals") << "1.0005" << 3 << qint64(-1);
    QTest::newRow("minus") << "-5" << 2 << qint64(-1);
    QTest::newRow("plus") << "+5" << 2 << qint64(-1);
    QTest::newRow("exponent") << "1e3" << 2 << qint64(-1);
    QTest::newRow("empty") << "" << 2 << qint64(-1);
    QTest::newRow("mark alone") << "," << 2 << qint64(-1);
    QTest::newRow("trailing space") << "5 " << 2 << qint64(-1);
    // Qt counts this character as a digit, so QChar::isDigit() would let it in. Only 0 to 9 may
    // pass.
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\u0665") << 2 << qint64(-1);
    // Twenty nines are about 1e20 even before the two decimals are added, beyond the 9.2e18 that
    // qint64 holds. The parser has to notice this before the count wraps.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << 2 << qint64(-1);
}

void TestLMathf::typedAmount()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(qint64, count);
    // -7 is neither a count in the table nor its -1 marker, so finding it afterwards proves that a
    // refused text did not touch the output.
    qint64 parsed = -7;
    QCOMPARE(parseFixedPoint(text, places, parsed), count >= 0);
    QCOMPARE(parsed, count >= 0 ? count : qint64(-7));
    // parseAmount() takes no number of places and works with two, so only those rows apply.
    // Accepted counts must also survive the way to a double and back.
    if (places == 2)
    {
        parsed = -7;
        QCOMPARE(parseAmount(text, parsed), count >= 0);
        if (count >= 0)
            QCOMPARE(moneyToKopecks(kopecksToMoney(parsed)), count);
    }
}

// One screen format under every locale: point, no group separator, never "-0".
void TestLMathf::screenText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("quantity");
    QTest::newRow("thousands") << 1234567.5 << "1234567.50"
                               << "1234567.500";
    QTest::newRow("small") << 0.05 << "0.05"
                           << "0.050";
    QTest::newRow("zero") << 0.0 << "0.00"
                          << "0.000";
    // A tiny rest like this is what double arithmetic leaves behind. Printed directly with two
    // decimals it would read "-0.00", so the sign has to be decided after rounding.
    QTest::newRow("tiny negative") << -5.551115123125783e-17 << "0.00"
                                   << "0.000";
    QTest::newRow("negative") << -1.5 << "-1.50"
                              << "-1.500";
    QTest::newRow("1.234") << 1.234 << "1.23"
                           << "1.234";
    QTest::newRow("limit") << 9999999999.99 << "9999999999.99"
                           << "9999999999.990";
}

void TestLMathf::screenText()
{
    QFETCH(double, value);
    QFETCH(QString, money);
    QFETCH(QString, quantity);
    QCOMPARE(moneyText(value), money);
    QCOMPARE(quantityText(value), quantity);
    // Going through whole kopecks must give the same text as formatting the double: 1.234 becomes
    // 123 and then "1.23".
    QCOMPARE(kopecksText(moneyToKopecks(value)), money);
    // -7 / 100 is 0 in integer arithmetic and loses the minus, so the sign has to be written
    // separately from the whole part.
    QCOMPARE(fixedPointText(-7, 2), QStringLiteral("-0.07"));
    QCOMPARE(fixedPointText(12, 0), QStringLiteral("12"));
}

void TestLMathf::ibm866()
{
    // The rest of the array is zeros, so the read of 20 stops at the first of them; with a maximum
    // of 3 the length stops it first.
    const char field[20] = "12345";
    QCOMPARE(fromIbm866(field, 20), QString("12345"));
    QCOMPARE(fromIbm866(field, 3), QString("123"));
    // A field without terminator is read only up to its maximum length.
    const char unterminated[4] = {'A', 'B', 'C', 'D'};
    QCOMPARE(fromIbm866(unterminated, 4), QString("ABCD"));

    const QString russian = QString::fromUtf8("Привет");
    const QByteArray encoded = toIbm866(russian);
    // In this code page the small letters lie in two runs, a to п from 0xA0 and р to я from 0xE0.
    // One fixed offset for the whole alphabet would therefore spoil the р (E0) and the т (E2).
    QCOMPARE(encoded, QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2"));
    QCOMPARE(fromIbm866(encoded.constData(), encoded.size()), russian);
    QCOMPARE(toIbm866(QStringLiteral("ABCDE")).size(), 5);

    char out[8];
    std::memset(out, 'x', sizeof out);
    // The maximum counts characters without the terminator, so the buffer needs one byte more:
    // four letters and a zero fill five bytes.
    toIbm866Buffer(out, QStringLiteral("ABCDEF"), 4);
    QCOMPARE(QByteArray(out, 5), QByteArray("ABCD\0", 5));
    toIbm866Buffer(out, QString::fromUtf8("Ёж"), 4);
    // Ё lies outside the alphabet runs, at 0xF0, and needs its own mapping.
    QCOMPARE(QByteArray(out), QByteArray("\xF0\xA6"));
    // A character code page 866 lacks becomes a question mark.
    toIbm866Buffer(out, QString::fromUtf8("€"), 4);
    QCOMPARE(QByteArray(out), QByteArray("?"));
    // A character outside the BMP is two QChars but one character: one substitute, no padding.
    const QString wide = QString::fromUtf8("A\xF0\x9F\x98\x80Ж");
    QCOMPARE(wide.size(), 4);
    QCOMPARE(toIbm866(wide), QByteArray("A?\x86"));
    toIbm866Buffer(out, wide, 4);
    QCOMPARE(QByteArray(out), QByteArray("A?\x86"));
}

void TestLMathf::cp1251()
{
    // Here the letters from А to я form one run from 0xC0 to 0xFF, so the bytes differ from the
    // ones for the same word in code page 866.
    QCOMPARE(textFromCp1251("\xCF\xF0\xE8\xE2\xE5\xF2"), QString::fromUtf8("Привет"));
    QCOMPARE(textFromCp1251(""), QString());
}

void TestLMathf::smallHelpers()
{
    QCOMPARE(byteSwap64(Q_UINT64_C(0x0102030405060708)), Q_UINT64_C(0x0807060504030201));
    QCOMPARE(hexDigitValue('7'), quint8(7));
    QCOMPARE(hexDigitValue('b'), quint8(11));
    QCOMPARE(hexDigitValue('F'), quint8(15));
    // A character that is not a hex digit gives 0, the same as '0', so the result alone does not
    // tell the two apart.
    QCOMPARE(hexDigitValue('g'), quint8(0));
    QCOMPARE(hexByteFromText("A5"), quint8(0xA5));
    // The first digit is the highest one, and small and capital letters may be mixed.
    QCOMPARE(hexWordFromText("1F2e"), quint16(0x1F2E));

    char out[32];
    zeroPadLeft(out, "42", 6);
    QCOMPARE(QByteArray(out), QByteArray("000042"));
    // The text grows in place, so the array must have room to spare: "12345" gains one character,
    // while "5" gains three to become "0.05".
    char digits[16] = "12345";
    insertDecimalPoint(digits, 2);
    QCOMPARE(QByteArray(digits), QByteArray("123.45"));
    char few[16] = "5";
    insertDecimalPoint(few, 2);
    QCOMPARE(QByteArray(few), QByteArray("0.05"));
}

void TestLMathf::dates()
{
    char out[16];
    // Day, month, year, padded to two, two and four digits. The parser below expects the same
    // layout.
    formatDateDigits(out, 5, 3, 2024);
    QCOMPARE(QByteArray(out), QByteArray("05032024"));
    formatTimeDigits(out, 9, 7);
    QCOMPARE(QByteArray(out), QByteArray("0907"));

    char date[16] = "05032024";
    QCOMPARE(parseDateDigits(date), QDate(2024, 3, 5));
    // 31 February must give an invalid date and not roll over into March.
    char impossible[16] = "31022024";
    QVERIFY(!parseDateDigits(impossible).isValid());
    char shortText[16] = "12";
    QVERIFY(!parseDateDigits(shortText).isValid());
    char time[16] = "2359";
    QCOMPARE(parseTimeDigits(time), QTime(23, 59, 0));
    // Hour 25 and minute 61 are both out of range; the result is an invalid time, not one carried
    // over into the next day.
    char badTime[16] = "2561";
    QVERIFY(!parseTimeDigits(badTime).isValid());

    const qint64 epoch = 0;
    // Time zero must show the UTC date; local time west of Greenwich would give 31.12.1969.
    QCOMPARE(formatDateFromTime(&epoch), QString("01.01.1970"));
    const qint64 leap = 951782400; // 2000-02-29 00:00 UTC
    QCOMPARE(formatDateFromTime(&leap), QString("29.02.2000"));
    // The date's UTC midnight, whatever the local zone (standard time in February).
    const QByteArray oldZone = qgetenv("TZ");
    // One zone at UTC, one ahead and one behind: a conversion that used local midnight would shift
    // the result, earlier for Moscow and later for New York.
    for (const char* zone : {"UTC", "Europe/Moscow", "America/New_York"})
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so a changed TZ is sure to take effect only
        // after tzset().
        tzset();
        QCOMPARE(dateToTimeT(QDate(2000, 2, 29)), leap);
    }
    // TZ belongs to the whole process, so the old value is put back. An unset variable reads as
    // empty and is removed again instead of being set to nothing.
    if (oldZone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

QTEST_GUILESS_MAIN(TestLMathf)
#include "tst_lmathf.moc"
