#ifndef LMATHF_H
#define LMATHF_H

// Conversions between the register's encodings (kopecks, thousandths, VLN, FVLN, IBM-866)
// and the program's values. Amounts are converted through decimal text so that rounding
// is that of "%.02f" applied to the stored double, never a cast. The text is made
// without the C locale: under a Russian locale printf would write "123,45".

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

// The module's meta-object holder; nothing instantiates it.
class LMathf : public QObject
{
    Q_OBJECT
};

// Largest amount a guarded sum or product may reach, in rubles.
constexpr double kMoneyLimit = 9999999999.99;
constexpr qint64 kMoneyLimitKopecks = 999999999999LL;

double decodeVLN(const quint8* bytes, quint16 count);
double decodeFVLN(const quint8* bytes, quint16 count);
quint8 encodeFVLNQuantity(quint8* out, double quantity);
quint8 encodeFVLNMoney(quint8* out, double amount);
quint8 encodeVLNMoney(quint8* out, double amount);

// Output buffers of the text formatters need at least kFormatBufferSize bytes.
constexpr int kFormatBufferSize = 32;
void formatKopecks(char* out, double amount);
void formatMoney(char* out, double amount);
void formatThousandths(char* out, double quantity);

// Negative values, infinities and NaN have no kopeck count; they yield 0 here
// and the guarded operations refuse them.
qint64 moneyToKopecks(double amount);
qint64 quantityToThousandths(double quantity);
bool isValidAmount(double value);

int compareMoney(double a, double b);
int compareMoneyWithZero(double value);
bool addMoneyChecked(double& accumulator, double& addend);
bool subtractMoneyChecked(double& accumulator, double& subtrahend);
bool multiplyPriceByQuantity(double& result, double price, double quantity);
double multiplyPriceByQuantityUnchecked(double price, double quantity);
double roundToKopecks(double value);

// The count back as the double nearest to it (12345 kopecks give 123.45).
double kopecksToMoney(qint64 kopecks);
double thousandthsToQuantity(qint64 thousandths);

// A typed amount or quantity as a count of 1/10^places, whatever the system locale: digits
// with at most one decimal mark, "," and "." alike, and at most `places` digits after it
// (",5" is 0.50, "5," is 5.00). A group separator, a second mark, a sign, a space or any other
// character makes the text no amount: false, and the count is left as it was.
bool parseFixedPoint(const QString& text, int places, qint64& count);
bool parseAmount(const QString& text, qint64& kopecks);

// The one way numbers are written on screen (tables, totals, fields): a point, no group
// separator, `places` decimals ("1000.50", "2.000"). A count is never written "-0".
QString fixedPointText(qint64 count, int places);
QString moneyText(double amount);
QString kopecksText(qint64 kopecks);
QString quantityText(double quantity);
double percentOf(double a, double b);

QString fromIbm866(const char* bytes, int maxLength);
void toIbm866Buffer(char* out, const QString& text, int maxLength);
QByteArray toIbm866(const QString& text);
QString textFromCp1251(const char* text);

quint64 byteSwap64(quint64 value);

void insertDecimalPoint(char* digits, quint8 places);
void zeroPadLeft(char* out, const char* source, int width);
quint8 hexDigitValue(char c);
quint8 hexByteFromText(const char* text);
quint16 hexWordFromText(const char* text);

void formatDateDigits(char* out, quint8 day, quint8 month, quint16 year);
void formatTimeDigits(char* out, quint8 hour, quint8 minute);
QDate parseDateDigits(char* digits);
QTime parseTimeDigits(char* digits);
QString formatDateFromTime(const qint64* seconds);
qint64 dateToTimeT(const QDate& date);

#endif // LMATHF_H
