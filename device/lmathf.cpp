/*
 * Converts amounts, quantities, texts, hex digits and dates between the register's encodings and
 * the program's doubles and Qt types. A double becomes a whole count in scaledCount, through its
 * printed text, and countToDouble leads back; comparisons, limits and line totals work on such
 * counts, while sums and differences stay doubles. The checked operations return true when they
 * refuse, and then leave their target as it was. Text conversions share codecs that are looked up
 * once, on first use. Functions that write to a char buffer add a closing zero and rely on the
 * caller for room.
 */
#include "lmathf.h"

#include "deviceprofile.h"

#include <QDateTime>
#include <QTextCodec>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace
{

// Fixed-point text of a finite double, as "%.Nf" prints it in the C locale.
std::string formatFixed(double value, int places)
{
    if (!std::isfinite(value))
        return places > 0 ? "0." + std::string(places, '0') : "0";
    // The largest double has 309 digits before the point, so sign, point and the few decimals used
    // here fit.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    if (res.ec != std::errc())
        return "0";
    return std::string(buf, res.ptr);
}

double parseDouble(const std::string& text)
{
    // Stays 0 when the text holds no number or one out of range, since from_chars then leaves it
    // untouched.
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over.
    if (first != last && *first == '+')
        ++first;
    std::from_chars(first, last, value, std::chars_format::general);
    return value;
}

// Formats with the given places, removes the point and reads the digits as a count.
// Counts beyond 64 bits saturate; NaN and infinities give 0.
qint64 scaledCount(double value, int places)
{
    if (!std::isfinite(value))
        return 0;
    std::string text = formatFixed(value, places);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    // Leading zeros do no harm: 0.05 becomes "0.05", then "005", then 5. A minus survives too, so
    // -1.5 with two places gives -150.
    long long count = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), count);
    if (res.ec == std::errc::result_out_of_range)
        return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return count;
}

// The decimal text of an unsigned count with a point before the last `places` digits.
std::string withDecimalPoint(const std::string& digits, int places)
{
    const int d = int(digits.size());
    if (places <= 0)
        return digits + ".";
    if (d > places)
        return digits.substr(0, d - places) + "." + digits.substr(d - places);
    // Zeros fill the gap up to the point: "5" with two places gives "0.05", and "45" gives "0.45".
    return "0." + std::string(places - d, '0') + digits;
}

double countToDouble(qint64 count, int places)
{
    const bool negative = count < 0;
    // Negating as unsigned keeps the lowest qint64 correct; its magnitude, 2^63, does not fit the
    // signed type.
    const quint64 magnitude = negative ? quint64(0) - quint64(count) : quint64(count);
    std::string text = withDecimalPoint(std::to_string(magnitude), places);
    return negative ? -parseDouble(text) : parseDouble(text);
}

// Amounts the encoders and guarded operations accept: finite, not negative, and small
// enough that their count fits the seven value bytes of the wire format.
bool encodable(double value, int places)
{
    if (!std::isfinite(value) || value < 0)
        return false;
    // scaledCount saturates for huge values, and the saturated count fails this test as well.
    return scaledCount(value, places) < (qint64(1) << 56);
}

// Writes the low seven bytes of the count without leading zero bytes and returns how many were
// written: 300 is 0x012C, so the bytes are 2C 01 and the result is 2. Zero still takes one byte.
quint8 writeLittleEndian(quint8* out, quint64 count)
{
    int highest = 0;
    for (int i = 0; i < 7; ++i)
        if ((count >> (8 * i)) & 0xFF)
            highest = i;
    for (int i = 0; i <= highest; ++i)
        out[i] = quint8(count >> (8 * i));
    return quint8(highest + 1);
}

// Writes the number of places, then the count: 1.5 with three places is 1500, or 0x05DC, giving 03
// DC 05 and a length of 3. At most eight bytes are written.
quint8 encodeFVLN(quint8* out, double value, int places)
{
    const qint64 count = encodable(value, places) ? scaledCount(value, places) : 0;
    // Zero has a fixed two-byte form with a places byte of 0. Values that encodable refuses are
    // written the same way, so a caller that must tell them apart has to check beforehand.
    if (count == 0)
    {
        out[0] = 0;
        out[1] = 0;
        return 2;
    }
    out[0] = quint8(places);
    return quint8(writeLittleEndian(out + 1, quint64(count)) + 1);
}

void copyText(char* out, const std::string& text)
{
    std::memcpy(out, text.c_str(), text.size() + 1);
}

QTextCodec* ibm866Codec()
{
    static QTextCodec* codec = []
    {
        // The first name Qt knows wins. If none is known the result is null, and the callers fall
        // back to Latin-1.
        for (const char* name : {"IBM-866", "IBM866", "CP866"})
            if (QTextCodec* c = QTextCodec::codecForName(name))
                return c;
        return static_cast<QTextCodec*>(nullptr);
    }();
    return codec;
}

QTextCodec* cp1251Codec()
{
    static QTextCodec* codec = []
    {
        for (const char* name : {"CP1251", "windows-1251"})
            if (QTextCodec* c = QTextCodec::codecForName(name))
                return c;
        return static_cast<QTextCodec*>(nullptr);
    }();
    return codec;
}

std::string twoOrFourDigits(unsigned value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, width == 2 ? "%02u" : "%04u", value);
    // The format only sets a minimum width, so a longer number is cut to its first digits to keep
    // the field length: 123 in two places becomes "12".
    return std::string(buf).substr(0, size_t(width));
}

} // namespace

double decodeVLN(const quint8* bytes, quint16 count)
{
    // The lowest byte comes first: 39 30 is 0x3039, or 12345, and decodes to 123.45. Bytes after
    // the eighth are ignored, and a count of 0 gives 0.
    quint64 value = 0;
    for (int i = 0; i < count && i < 8; ++i)
        value |= quint64(bytes[i]) << (8 * i);
    // Below 2^53 the count is exact as a double, and the one division rounds as reading the
    // decimal text does: each sum of each archive document is decoded here.
    if (value < (quint64(1) << 53))
        return double(value) / 100;
    // Above 2^53 the conversion to double could itself round before the division rounds again, so
    // the digits are parsed in one step.
    return parseDouble(withDecimalPoint(std::to_string(value), 2));
}

double decodeFVLN(const quint8* bytes, quint16 count)
{
    if (count == 0)
        return 0.0;
    // The first byte tells how many decimals the rest has: 03 DC 05 is 1500 with three places, or
    // 1.5.
    const int places = bytes[0];
    quint64 value = 0;
    for (int i = 1; i < count && i < 9; ++i)
        value |= quint64(bytes[i]) << (8 * (i - 1));
    return parseDouble(withDecimalPoint(std::to_string(value), places));
}

quint8 encodeFVLNQuantity(quint8* out, double quantity)
{
    return encodeFVLN(out, quantity, 3);
}

quint8 encodeFVLNMoney(quint8* out, double amount)
{
    return encodeFVLN(out, amount, 2);
}

quint8 encodeVLNMoney(quint8* out, double amount)
{
    // Unlike the FVLN form, zero or a refused amount takes a single zero byte here.
    const qint64 count = encodable(amount, 2) ? scaledCount(amount, 2) : 0;
    return writeLittleEndian(out, quint64(count));
}

void formatKopecks(char* out, double amount)
{
    // The zeros before a small amount stay in the text: 0.05 is written as "005", not "5".
    std::string text = formatFixed(amount, 2);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    // The closing zero needs a place too, so at most 31 characters pass; a longer text is
    // replaced, not cut, as cut digits would read as another amount.
    if (text.size() >= size_t(kFormatBufferSize))
        text = "0";
    copyText(out, text);
}

void formatMoney(char* out, double amount)
{
    std::string text = formatFixed(amount, 2);
    if (text.size() >= size_t(kFormatBufferSize))
        text = "0.00";
    copyText(out, text);
}

void formatThousandths(char* out, double quantity)
{
    std::string text = formatFixed(quantity, 3);
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    if (text.size() >= size_t(kFormatBufferSize))
        text = "0";
    copyText(out, text);
}

qint64 moneyToKopecks(double amount)
{
    return scaledCount(amount, 2);
}

qint64 quantityToThousandths(double quantity)
{
    return scaledCount(quantity, 3);
}

bool isValidAmount(double value)
{
    // The upper bound is strict because scaledCount returns exactly the maximum for amounts too
    // large to count.
    return std::isfinite(value) && value >= 0 && moneyToKopecks(value) < std::numeric_limits<qint64>::max();
}

int compareMoney(double a, double b)
{
    // Comparing counts hides binary noise: 0.1 + 0.2 and 0.3 are both 30 kopecks and so equal. NaN
    // and infinities count as 0, which is why the checked operations call isValidAmount first.
    const qint64 ka = moneyToKopecks(a);
    const qint64 kb = moneyToKopecks(b);
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

int compareMoneyWithZero(double value)
{
    return compareMoney(value, 0.0);
}

bool addMoneyChecked(double& accumulator, double& addend)
{
    if (!isValidAmount(accumulator) || !isValidAmount(addend))
        return true;
    const double sum = accumulator + addend;
    // Compared in kopecks, so a sum of exactly kMoneyLimit still passes. The sum is stored
    // unrounded.
    if (compareMoney(sum, kMoneyLimit) > 0)
        return true;
    accumulator = sum;
    return false;
}

bool subtractMoneyChecked(double& accumulator, double& subtrahend)
{
    if (!isValidAmount(accumulator) || !isValidAmount(subtrahend))
        return true;
    // Keeps the difference from going below zero by a kopeck or more; equal amounts are allowed.
    if (compareMoney(accumulator, subtrahend) < 0)
        return true;
    accumulator = accumulator - subtrahend;
    return false;
}

namespace
{
// Line total in kopecks: price kopecks times quantity thousandths, a half kopeck rounding up.
// Done in 128 bits so that no product can wrap.
__int128 lineTotalKopecks(double price, double quantity)
{
    // Price 10.05 and quantity 1.5 give 1005 * 1500 = 1507500; that is 1507 whole with a rest of
    // 500, so 1508 kopecks.
    const __int128 product = __int128(moneyToKopecks(price)) * __int128(quantityToThousandths(quantity));
    const __int128 whole = product / 1000;
    const __int128 rest = product % 1000;
    return whole + (rest >= 500 ? 1 : 0);
}
} // namespace

bool multiplyPriceByQuantity(double& result, double price, double quantity)
{
    // Quantity needs its own overflow test: 5e16 still fits 64 bits in hundredths but not in
    // thousandths.
    if (!isValidAmount(price) || !std::isfinite(quantity) || quantity < 0 ||
        quantityToThousandths(quantity) == std::numeric_limits<qint64>::max())
        return true;
    const __int128 total = lineTotalKopecks(price, quantity);
    if (total > kMoneyLimitKopecks)
        return true;
    result = countToDouble(qint64(total), 2);
    return false;
}

double multiplyPriceByQuantityUnchecked(double price, double quantity)
{
    const __int128 total = lineTotalKopecks(price, quantity);
    // Only a total within 64 bits may be cast to qint64; a larger one is divided as a double and
    // loses exactness instead of wrapping.
    if (total > std::numeric_limits<qint64>::max() || total < std::numeric_limits<qint64>::min())
        return double(total) / 100.0;
    return countToDouble(qint64(total), 2);
}

double roundToKopecks(double value)
{
    // Rounding to six places first removes calculation noise: 0.3749999999 becomes 0.375 and then
    // 0.38, where a single step would give 0.37.
    const double sixPlaces = parseDouble(formatFixed(value, 6));
    return parseDouble(formatFixed(sixPlaces, 2));
}

double kopecksToMoney(qint64 kopecks)
{
    return countToDouble(kopecks, 2);
}

double thousandthsToQuantity(qint64 thousandths)
{
    return countToDouble(thousandths, 3);
}

bool parseFixedPoint(const QString& text, int places, qint64& count)
{
    // Eighteen digits still fit a signed 64-bit count with its decimals.
    constexpr int MaxDigits = 18;
    if (places < 0 || places > MaxDigits)
        return false;
    qint64 whole = 0;
    qint64 fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool mark = false;
    for (const QChar c : text)
    {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        {
            if (mark)
                return false;
            mark = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int digit = c.unicode() - '0';
        if (mark)
        {
            // Surplus decimals are refused rather than rounded: "1.234" is no amount with two
            // places.
            if (++fractionDigits > places)
                return false;
            fraction = fraction * 10 + digit;
        }
        else
        {
            // Leading zeros carry no value and take no room.
            if (wholeDigits > 0 || digit != 0)
                ++wholeDigits;
            // Room for all the decimals is reserved whether typed or not, so neither the whole
            // part nor the scaled count can overflow.
            if (wholeDigits + places > MaxDigits)
                return false;
            whole = whole * 10 + digit;
        }
    }
    // Refuses an empty text and a lone decimal mark, the two inputs that pass the loop without a
    // digit.
    if (text.size() == (mark ? 1 : 0))
        return false;
    // Brings the fraction to full length: "1,5" with three places has fraction 5, which becomes
    // 500, and the count is 1 * 1000 + 500 = 1500.
    for (int i = fractionDigits; i < places; ++i)
        fraction *= 10;
    qint64 scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    count = whole * scale + fraction;
    return true;
}

bool parseAmount(const QString& text, qint64& kopecks)
{
    return parseFixedPoint(text, 2, kopecks);
}

QString fixedPointText(qint64 count, int places)
{
    const bool negative = count < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(count) : quint64(count);
    std::string digits = std::to_string(magnitude);
    if (places > 0 && int(digits.size()) <= places)
        digits.insert(0, std::string(size_t(places) + 1 - digits.size(), '0'));
    // withDecimalPoint would leave a trailing point when there are no decimals, so whole counts
    // bypass it.
    std::string text = places > 0 ? withDecimalPoint(digits, places) : digits;
    return QString::fromLatin1((negative ? "-" + text : text).c_str());
}

QString moneyText(double amount)
{
    return fixedPointText(moneyToKopecks(amount), 2);
}

QString kopecksText(qint64 kopecks)
{
    return fixedPointText(kopecks, 2);
}

QString quantityText(double quantity)
{
    return fixedPointText(quantityToThousandths(quantity), 3);
}

double percentOf(double a, double b)
{
    return parseDouble(formatFixed(a * b / 100.0, 2));
}

QString fromIbm866(const char* bytes, int maxLength)
{
    if (!bytes || maxLength <= 0)
        return QString();
    // A field filled to its end has no closing zero, so the search for one stops at maxLength.
    const int length = int(strnlen(bytes, size_t(maxLength)));
    QTextCodec* codec = ibm866Codec();
    return codec ? codec->toUnicode(bytes, length) : QString::fromLatin1(bytes, length);
}

namespace
{
// The profile's quote rule keeps the text's length, so the byte counts stay those of the text.
QString forRegister(const QString& text)
{
    if (!DeviceProfile::current().straightQuotes)
        return text;
    QString copy = text;
    copy.replace(QChar(0x00AB), QChar('"'));
    copy.replace(QChar(0x00BB), QChar('"'));
    return copy;
}

// One byte per character: a character outside the BMP is two QChars, which the one-byte codec
// would turn into two substitutes; it becomes one.
QByteArray encodeIbm866(const QString& text)
{
    QString source = forRegister(text);
    // Runs from the end so that shortening the text does not move the positions still to be
    // visited; the decrement inside steps onto the high half of the pair.
    for (int i = source.size() - 1; i > 0; --i)
        if (source.at(i).isLowSurrogate() && source.at(i - 1).isHighSurrogate())
            source.replace(--i, 2, QChar(QChar::ReplacementCharacter));
    QTextCodec* codec = ibm866Codec();
    return codec ? codec->fromUnicode(source) : source.toLatin1();
}
} // namespace

void toIbm866Buffer(char* out, const QString& text, int maxLength)
{
    const QByteArray encoded = encodeIbm866(text);
    // The text is cut at maxLength bytes and the zero follows it, so the buffer needs maxLength +
    // 1 bytes.
    const int n = qMin(encoded.size(), qMax(maxLength, 0));
    std::memcpy(out, encoded.constData(), size_t(n));
    out[n] = '\0';
}

QByteArray toIbm866(const QString& text)
{
    return encodeIbm866(text);
}

QString textFromCp1251(const char* text)
{
    if (!text)
        return QString();
    QTextCodec* codec = cp1251Codec();
    return codec ? codec->toUnicode(text) : QString::fromLatin1(text);
}

quint64 byteSwap64(quint64 value)
{
    quint64 result = 0;
    // Takes bytes from the lowest up and pushes each one in from below: 0x0102030405060708 becomes
    // 0x0807060504030201.
    for (int i = 0; i < 8; ++i)
        result = (result << 8) | ((value >> (8 * i)) & 0xFF);
    return result;
}

void insertDecimalPoint(char* digits, quint8 places)
{
    // The text grows in place: "5" with two places becomes "0.05", so the buffer must have room
    // beyond the digits it holds.
    copyText(digits, withDecimalPoint(std::string(digits), places));
}

void zeroPadLeft(char* out, const char* source, int width)
{
    const int length = int(std::strlen(source));
    // A source longer than width is copied whole, not cut: "7" in width 3 gives "007", but "1234"
    // stays "1234".
    std::string text = std::string(size_t(qMax(width - length, 0)), '0') + source;
    copyText(out, text);
}

quint8 hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return quint8(c - '0');
    if (c >= 'A' && c <= 'F')
        return quint8(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return quint8(c - 'a' + 10);
    // Any other character counts as 0, so callers cannot tell it from a real zero digit.
    return 0;
}

quint8 hexByteFromText(const char* text)
{
    return quint8((hexDigitValue(text[0]) << 4) | hexDigitValue(text[1]));
}

quint16 hexWordFromText(const char* text)
{
    // High byte first: "01F4" gives 0x01F4, or 500. Four characters are read without a check for
    // the end of the text.
    return quint16((hexByteFromText(text) << 8) | hexByteFromText(text + 2));
}

void formatDateDigits(char* out, quint8 day, quint8 month, quint16 year)
{
    // Day, month, year without separators: day 5, month 3, year 2024 give "05032024", eight
    // characters and the closing zero.
    copyText(out, twoOrFourDigits(day, 2) + twoOrFourDigits(month, 2) + twoOrFourDigits(year, 4));
}

void formatTimeDigits(char* out, quint8 hour, quint8 minute)
{
    copyText(out, twoOrFourDigits(hour, 2) + twoOrFourDigits(minute, 2));
}

QDate parseDateDigits(char* digits)
{
    if (std::strlen(digits) < 5)
        return QDate();
    // Read from the back, because each zero written ends the field before it for atoi. The
    // caller's text is cut down to the day in the process.
    const int year = std::atoi(digits + 4);
    digits[4] = '\0';
    const int month = std::atoi(digits + 2);
    digits[2] = '\0';
    const int day = std::atoi(digits);
    return QDate(year, month, day);
}

QTime parseTimeDigits(char* digits)
{
    if (std::strlen(digits) < 3)
        return QTime();
    // Minutes come first for the same reason, and the caller's text is left holding only the hour.
    const int minute = std::atoi(digits + 2);
    digits[2] = '\0';
    const int hour = std::atoi(digits);
    return QTime(hour, minute, 0);
}

QString formatDateFromTime(const qint64* seconds)
{
    // Read as UTC so that the computer's time zone cannot move the date to a neighbouring day.
    const QDate date = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC).date();
    return QString::asprintf("%02u.%02u.%04u", unsigned(date.day()), unsigned(date.month()),
                             unsigned(date.year()));
}

qint64 dateToTimeT(const QDate& date)
{
    // Midnight UTC is turned into local fields, which mktime turns back into a count: at three
    // hours ahead of UTC, 03:00 local time becomes midnight UTC again.
    const QDateTime local = QDateTime(date, QTime(0, 0), Qt::UTC).toLocalTime();
    struct tm fields = {};
    fields.tm_sec = local.time().second();
    fields.tm_min = local.time().minute();
    fields.tm_hour = local.time().hour();
    fields.tm_mday = local.date().day();
    fields.tm_mon = local.date().month() - 1;
    fields.tm_year = local.date().year() - 1900;
    // Makes mktime read the fields as standard time instead of deciding on summer time itself.
    fields.tm_isdst = 0;
    return qint64(mktime(&fields));
}
