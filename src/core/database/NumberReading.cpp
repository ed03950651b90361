#include "core/database/NumberReading.h"

#include <QLocale>
#include <QMetaType>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

// Reading a value. The leading number of a text is gathered as its significant decimal
// digits and a power of ten, rounded half to even on those digits, and only then converted to the
// nearest double: up to 15 digits by one exact multiplication or one correctly rounded division,
// beyond that by std::from_chars (correctly rounded, and C locale whatever the process locale).
// No regex and no heap: the digits sit on the stack unless a text carries more than 128 of them.
// A double held in a QVariant is rounded on the digits of its shortest text, found in integer
// arithmetic when it has at most 14 significant digits and through std::to_chars otherwise.

namespace cartolin {

namespace {

// Bounds the exponent that is gathered, far beyond the range of a double either way.
constexpr std::int64_t kExponentLimit = 100000000;

using Digits = QVarLengthArray<char, 128>;

// The leading number of [p, end): value = (negative ? -1 : 1) * digits * 10^scale. digits holds no
// leading zero; it is empty for a text without a leading number or whose number is zero. found
// tells the two apart: it is false when the text has no digit before its first unfitting character.
struct LeadingNumber {
    bool negative = false;
    bool found = false;
    Digits digits;
    std::int64_t scale = 0;
};

template <typename CharT> inline bool isBlank(CharT c)
{
    return c == CharT(' ') || c == CharT('\t') || c == CharT('\n');
}

template <typename CharT> inline bool isDigit(CharT c)
{
    return c >= CharT('0') && c <= CharT('9');
}

template <typename CharT> void readLeadingNumber(const CharT* p, const CharT* end, LeadingNumber& number)
{
    const auto skipBlanks = [&] {
        while (p != end && isBlank(*p))
            ++p;
    };
    skipBlanks();
    if (p != end && (*p == CharT('+') || *p == CharT('-'))) {
        number.negative = *p == CharT('-');
        ++p;
    }
    bool seenPoint = false;
    bool seenDigit = false;
    for (;;) {
        skipBlanks();
        if (p == end)
            break;
        const CharT c = *p;
        if (isDigit(c)) {
            seenDigit = true;
            if (!number.digits.isEmpty() || c != CharT('0'))
                number.digits.append(static_cast<char>(c));
            if (seenPoint)
                --number.scale;
        } else if (c == CharT('.') && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
        ++p;
    }
    number.found = seenDigit;
    if (!seenDigit || p == end)
        return;
    if (*p != CharT('E') && *p != CharT('e') && *p != CharT('D') && *p != CharT('d'))
        return;
    ++p;
    skipBlanks();
    bool negativeExponent = false;
    if (p != end && (*p == CharT('+') || *p == CharT('-'))) {
        negativeExponent = *p == CharT('-');
        ++p;
    }
    std::int64_t exponent = 0;
    for (;;) {
        skipBlanks();
        if (p == end || !isDigit(*p))
            break;
        if (exponent < kExponentLimit)
            exponent = exponent * 10 + static_cast<int>(*p - CharT('0'));
        ++p;
    }
    number.scale += negativeExponent ? -exponent : exponent;
}

// Rounds number half to even to `decimals` places, on its decimal digits.
void roundHalfEven(LeadingNumber& number, int decimals)
{
    const std::int64_t lowest = -static_cast<std::int64_t>(decimals); // the lowest power of ten kept
    if (number.digits.isEmpty() || number.scale >= lowest)
        return; // nothing beyond the last kept place
    const auto size = static_cast<std::int64_t>(number.digits.size());
    const std::int64_t drop = lowest - number.scale; // digits beyond the last kept place
    const std::int64_t keep = size - drop;
    if (keep < 0) { // below a tenth of the last place: rounds to zero
        number.digits.clear();
        return;
    }
    const char first = number.digits[keep];
    bool restNonZero = false;
    for (std::int64_t k = keep + 1; k < size && !restNonZero; ++k)
        restNonZero = number.digits[k] != '0';
    const bool lastOdd = keep > 0 && (number.digits[keep - 1] - '0') % 2 != 0;
    const bool up = first > '5' || (first == '5' && (restNonZero || lastOdd));
    number.digits.resize(keep);
    number.scale = lowest;
    if (!up) {
        while (!number.digits.isEmpty() && number.digits.back() == '0') { // keeps the digits short
            number.digits.removeLast();
            ++number.scale;
        }
        return;
    }
    std::int64_t k = keep - 1;
    while (k >= 0 && number.digits[k] == '9') {
        number.digits.removeLast(); // trailing nines become zeros: raise the power instead
        ++number.scale;
        --k;
    }
    if (k >= 0)
        ++number.digits[k];
    else
        number.digits.append('1'); // all nines (or nothing kept): 1 at the next power
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxPower = 22;

double toDouble(const LeadingNumber& number)
{
    if (number.digits.isEmpty())
        return 0.0; // never -0
    // Up to 15 digits are an exact double, as are the powers of ten up to 10^22: then one
    // multiplication (exact, the product being an integer below 10^15) or one division (correctly
    // rounded) gives the double nearest the decimal.
    const auto size = static_cast<std::int64_t>(number.digits.size());
    if (size <= 15 && number.scale >= -kMaxPower && size + number.scale <= 15) {
        std::int64_t integer = 0;
        for (const char digit : number.digits)
            integer = integer * 10 + (digit - '0');
        const double whole = static_cast<double>(integer);
        const double magnitude =
            number.scale >= 0 ? whole * kPowersOfTen[number.scale] : whole / kPowersOfTen[-number.scale];
        return number.negative ? -magnitude : magnitude;
    }
    // "<sign><digits>e<scale>": no decimal point, so no locale can interfere.
    QVarLengthArray<char, 160> text;
    if (number.negative)
        text.append('-');
    text.append(number.digits.constData(), number.digits.size());
    char exponent[24];
    exponent[0] = 'e';
    const auto written = std::to_chars(exponent + 1, exponent + sizeof exponent, number.scale);
    text.append(exponent, written.ptr - exponent);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity above, zero below.
        const bool huge = number.scale + static_cast<std::int64_t>(number.digits.size()) > 0;
        if (!huge)
            return 0.0;
        value = std::numeric_limits<double>::infinity();
        return number.negative ? -value : value;
    }
    return value;
}

// found receives whether the text has a leading number at all.
template <typename CharT> double readRounded(const CharT* begin, const CharT* end, int decimals, bool& found)
{
    LeadingNumber number;
    readLeadingNumber(begin, end, number);
    found = number.found;
    roundHalfEven(number, decimals);
    return toDouble(number);
}

template <typename CharT> double readRounded(const CharT* begin, const CharT* end, int decimals)
{
    bool found = false;
    return readRounded(begin, end, decimals, found);
}

// The shortest text that reads back to the same value: std::to_chars gives the same digits as
// QString::number(v, 'g', QLocale::FloatingPointShortest), which shortestText uses.
template <typename T> double readThroughShortest(T value, int decimals)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return readRounded(buffer, written.ptr, decimals);
}

// For a positive finite a, the decimal m * 10^-p with the fewest decimals that reads back to a, when
// m stays below 2^48; false otherwise. With s = a * 10^p rounded, below 2^48 the only integer
// whose decimal m * 10^-p can read back to a is the one nearest s (both s and every such m lie
// within 2^-5 of the exact product), and m / 10^p in double arithmetic is the double nearest that
// decimal, both factors being exact. The decimal with the fewest decimals has the fewest digits,
// so it is the shortest text's value.
bool shortestDecimal(double a, std::int64_t& m, int& p)
{
    constexpr double kLimit = 281474976710656.0; // 2^48
    for (p = 0; p <= kMaxPower; ++p) {
        const double scaled = a * kPowersOfTen[p];
        if (!(scaled < kLimit))
            return false;
        const double nearest = std::nearbyint(scaled);
        if (nearest / kPowersOfTen[p] == a) {
            m = static_cast<std::int64_t>(nearest);
            return true;
        }
    }
    return false;
}

// A double read through its shortest text, without making the text in the common case: a value
// with at most 14 significant digits is rounded on its decimal digits in integer arithmetic.
double readDouble(double value, int decimals)
{
    if (value == 0.0 || !std::isfinite(value))
        return 0.0; // the texts "0", "-0", "inf", "nan" all read as 0
    std::int64_t m = 0;
    int p = 0;
    if (decimals < 0 || decimals > kMaxPower || !shortestDecimal(std::fabs(value), m, p))
        return readThroughShortest(value, decimals);
    if (p <= decimals)
        return value; // no digit beyond the kept places: the text reads back to the value itself
    const int drop = p - decimals;
    if (drop > 15)
        return 0.0; // m < 2^48 < 10^15: below half of the last kept place
    std::int64_t divisor = 1;
    for (int k = 0; k < drop; ++k)
        divisor *= 10;
    std::int64_t kept = m / divisor;
    const std::int64_t rest = m % divisor;
    if (2 * rest > divisor || (2 * rest == divisor && kept % 2 != 0))
        ++kept;
    if (kept == 0)
        return 0.0;
    // kept < 2^48 and 10^decimals are exact: the quotient is the double nearest kept * 10^-decimals.
    const double magnitude = static_cast<double>(kept) / kPowersOfTen[decimals];
    return value < 0 ? -magnitude : magnitude;
}

} // namespace

double readNumber(const QString& text, int decimals)
{
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.utf16());
    return readRounded(begin, begin + text.size(), decimals);
}

double readNumber(const QVariant& value, int decimals)
{
    if (value.isNull())
        return 0.0;
    switch (value.typeId()) {
    case QMetaType::QString:
        return readNumber(*static_cast<const QString*>(value.constData()), decimals);
    case QMetaType::Double:
        return readDouble(*static_cast<const double*>(value.constData()), decimals);
    case QMetaType::Float:
        // A float's own shortest text ("8.8", not the double 8.800000190734863).
        return readThroughShortest(value.toFloat(), decimals);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // An integer has no decimals to round: the nearest double, as its text would give.
        return decimals >= 0 ? static_cast<double>(value.toLongLong())
                             : readThroughShortest(value.toLongLong(), decimals);
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return decimals >= 0 ? static_cast<double>(value.toULongLong())
                             : readThroughShortest(value.toULongLong(), decimals);
    default:
        return readNumber(value.toString(), decimals);
    }
}

MeasuredNumber readMeasuredNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return {MeasuredNumber::Kind::NotFinite};
    const double number = readDouble(value, decimals);
    if (!std::isfinite(number))
        return {MeasuredNumber::Kind::NotFinite};
    return {MeasuredNumber::Kind::Finite, number};
}

MeasuredNumber readMeasuredNumber(const QVariant& value, int decimals)
{
    using Kind = MeasuredNumber::Kind;
    if (value.isNull())
        return {Kind::NoNumber};
    double number = 0.0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            return {Kind::NotFinite};
        [[fallthrough]];
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        number = readNumber(value, decimals); // a number held as a number always is one
        break;
    default: {
        // A text (read in place, as a walk's rows hold it) or anything else through its text.
        const bool isText = value.typeId() == QMetaType::QString;
        const QString copy = isText ? QString() : value.toString();
        const QString& text = isText ? *static_cast<const QString*>(value.constData()) : copy;
        const char16_t* const begin = reinterpret_cast<const char16_t*>(text.utf16());
        bool found = false;
        number = readRounded(begin, begin + text.size(), decimals, found);
        if (!found)
            return {Kind::NoNumber};
    }
    }
    if (!std::isfinite(number))
        return {Kind::NotFinite};
    return {Kind::Finite, number};
}

std::optional<qint64> readWholeNumber(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong whole = value.toULongLong();
        if (whole > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(whole);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // 2^63 is the first double beyond qint64; every double below it in magnitude that has no
        // fraction is a whole number that converts exactly.
        const double number = value.toDouble();
        constexpr double kLimit = 9223372036854775808.0;
        if (!std::isfinite(number) || number != std::trunc(number) || number >= kLimit || number < -kLimit)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        qsizetype i = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (i == text.size())
            return std::nullopt;
        for (; i < text.size(); ++i)
            if (!isDigit(text[i].unicode()))
                return std::nullopt;
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return whole;
    }
    default:
        return std::nullopt;
    }
}

QString shortestText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace cartolin
