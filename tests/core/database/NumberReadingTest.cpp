// Reading a value as a number: the leading-number rule and rounding half to even on the
// decimal text.
#include "ScopedNumericLocale.h"

#include "core/database/NumberReading.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace cartolin;

namespace {

struct TextCase {
    const char* text;
    int decimals;
    double expected;
};

TEST(NumberReading, TextTable)
{
    const std::vector<TextCase> cases = {
        // the documented examples
        {"0.125", 2, 0.12},
        {"0.375", 2, 0.38},
        {"0.1875", 3, 0.188},
        {"0.0625", 3, 0.062},
        {"2.675", 2, 2.68}, // the double nearest 2.675 is below it; the text is not
        {"<5", 3, 0.0},
        {"< 0.01", 3, 0.0},
        {"3,7", 3, 3.0}, // a decimal comma ends the number
        {"-0.125", 2, -0.12},
        // halves and non-halves
        {"0.625", 2, 0.62},
        {"0.635", 2, 0.64},
        {"1.0005", 3, 1.0},
        {"1.0015", 3, 1.002},
        {"1.00150000001", 3, 1.002},
        {"1.00049999", 3, 1.0},
        {"0.0005", 3, 0.0},
        {"0.0015", 3, 0.002},
        {"0.00051", 3, 0.001},
        {"0.000499", 3, 0.0},
        {"0.005", 2, 0.0},
        {"0.015", 2, 0.02},
        {"0.995", 2, 1.0},
        {"9.9995", 3, 10.0},
        {"-9.9995", 3, -10.0},
        {"99.995", 2, 100.0},
        {"-2.675", 2, -2.68},
        {"-0.0625", 3, -0.062},
        {"-0.001", 2, 0.0},
        {"8.8", 3, 8.8},
        {"-8.71939", 3, -8.719},
        {"-8.71939", 2, -8.72},
        {"401234.125", 2, 401234.12},
        {"401234.135", 2, 401234.14},
        {"38.7153", 2, 38.72},
        {"12", 3, 12.0},
        {"0", 3, 0.0},
        {"000123.4500", 3, 123.45},
        {"1e3", 3, 1000.0},
        // blanks, tabs and line feeds wherever they stand
        {"  12.5", 3, 12.5},
        {"\t\n 7", 3, 7.0},
        {"1 2 3", 3, 123.0},
        {"- 5", 3, -5.0},
        {" 1 . 5 ", 3, 1.5},
        {"1\t2\n.\n5", 3, 12.5},
        {"1 E 2", 3, 100.0},
        {"2.5e - 1", 3, 0.25},
        {"\r5", 3, 0.0}, // a carriage return is not a blank
        {"\xC2\xA0"
         "5",
         3, 0.0}, // nor is a no-break space
        // signs
        {"+3.25", 2, 3.25},
        {"-3.25", 2, -3.25},
        {"+-3", 3, 0.0},
        {"--3", 3, 0.0},
        {"3-", 3, 3.0},
        {"-", 3, 0.0},
        {"+", 3, 0.0},
        // points
        {".5", 3, 0.5},
        {"-.5", 3, -0.5},
        {"5.", 3, 5.0},
        {".", 3, 0.0},
        {"1.2.3", 3, 1.2},
        {"..5", 3, 0.0},
        // exponents with E or D, either case
        {"1.2345E2", 2, 123.45},
        {"1.2345e2", 1, 123.4},
        {"1.2355E2", 1, 123.6},
        {"5D-3", 3, 0.005},
        {"5d-3", 2, 0.0},
        {"15D-3", 2, 0.02},
        {"25d-3", 2, 0.02},
        {"2.5E-2", 3, 0.025},
        {"1E", 3, 1.0},
        {"1E+", 3, 1.0},
        {"1Ex", 3, 1.0},
        {"1E2.5", 3, 100.0},
        {"1E+02", 3, 100.0},
        {"E5", 3, 0.0},
        {"D5", 3, 0.0},
        {".E5", 3, 0.0},
        {"0E5", 3, 0.0},
        {"1e-400", 3, 0.0},
        {"12345678901234567890123", 3, 12345678901234567890123.0},
        // not numbers
        {"", 3, 0.0},
        {"   ", 3, 0.0},
        {"abc", 3, 0.0},
        {"n.d.", 3, 0.0},
        {"inf", 3, 0.0},
        {"nan", 3, 0.0},
        {"&H10", 3, 0.0},
        {">5", 3, 0.0},
        {"12abc", 3, 12.0},
        {"\xD9\xA3", 3, 0.0}, // ARABIC-INDIC DIGIT THREE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.text + "] to " + std::to_string(c.decimals));
        const double value = readNumber(QString::fromUtf8(c.text), c.decimals);
        EXPECT_EQ(value, c.expected);
        EXPECT_FALSE(std::signbit(value) && value == 0.0) << "a negative zero";
    }
}

TEST(NumberReading, BeyondTheRangeOfADouble)
{
    EXPECT_EQ(readNumber(QStringLiteral("1e400"), 3), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber(QStringLiteral("-1e400"), 3), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber(QStringLiteral("1e99999999999999999999"), 3), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber(QStringLiteral("1e-99999999999999999999"), 3), 0.0);
    EXPECT_EQ(readNumber(QStringLiteral("1.7976931348623157e308"), 3), std::numeric_limits<double>::max());
}

TEST(NumberReading, VariantTable)
{
    struct Case {
        QVariant value;
        int decimals;
        double expected;
    };
    const std::vector<Case> cases = {
        {QVariant(8.8), 3, 8.8},
        {QVariant(-8.71939), 3, -8.719},
        {QVariant(-8.71939), 2, -8.72},
        {QVariant(401234.125), 2, 401234.12},
        {QVariant(401234.125), 3, 401234.125},
        {QVariant(2.675), 2, 2.68}, // its shortest text is "2.675"
        {QVariant(0.125), 2, 0.12},
        {QVariant(0.375), 2, 0.38},
        {QVariant(0.1875), 3, 0.188},
        {QVariant(0.0625), 3, 0.062},
        {QVariant(1e-7), 3, 0.0},
        {QVariant(1.5e21), 2, 1.5e21},
        {QVariant(-0.0), 3, 0.0},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 3, 0.0},
        {QVariant(std::numeric_limits<double>::infinity()), 3, 0.0},
        {QVariant(8.8f), 3, 8.8}, // a float's own text
        {QVariant(0.125f), 2, 0.12},
        {QVariant(42), 3, 42.0},
        {QVariant(-42), 2, -42.0},
        {QVariant(qlonglong(9007199254740993)), 3, 9007199254740992.0},
        {QVariant(qulonglong(18446744073709551615ULL)), 3, 18446744073709551615.0},
        {QVariant(QStringLiteral("<0.5")), 3, 0.0},
        {QVariant(QStringLiteral(" 2.675 ")), 2, 2.68},
        {QVariant(QStringLiteral("3,7")), 3, 3.0},
        {QVariant(QByteArray("1.0625")), 3, 1.062},
        {QVariant(true), 3, 0.0},
        {QVariant(), 3, 0.0},
        {QVariant(QMetaType::fromType<double>()), 3, 0.0}, // a Null number, as a SQL driver gives it
        {QVariant(QMetaType::fromType<QString>()), 3, 0.0},
        {QVariant(QString()), 3, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " (" + (c.value.typeName() ? c.value.typeName() : "invalid") +
                     ") to " + std::to_string(c.decimals));
        EXPECT_EQ(readNumber(c.value, c.decimals), c.expected);
    }
}

TEST(NumberReading, ShortestText)
{
    EXPECT_EQ(shortestText(8.8), QStringLiteral("8.8"));
    EXPECT_EQ(shortestText(-8.71939), QStringLiteral("-8.71939"));
    EXPECT_EQ(shortestText(401234.125), QStringLiteral("401234.125"));
    EXPECT_EQ(shortestText(2.675), QStringLiteral("2.675"));
    EXPECT_EQ(shortestText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(shortestText(100.0), QStringLiteral("100"));
    EXPECT_EQ(shortestText(1e21), QStringLiteral("1e+21"));
    // Never the locale's decimal point.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    EXPECT_EQ(shortestText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(readNumber(QStringLiteral("0.5"), 3), 0.5);
    QLocale::setDefault(saved);
}

TEST(NumberReading, UnaffectedByADecimalCommaLocale)
{
    // Qt sets the process locale from the environment; a locale with a decimal comma must not
    // change how texts are read nor how numbers are written.
    const test::ScopedNumericLocale comma(test::kDecimalCommaLocale);
    ASSERT_TRUE(comma.isSet()) << test::kDecimalCommaLocale << " is not installed: scripts/install-deps.sh makes it";
    ASSERT_EQ(test::ScopedNumericLocale::decimalPoint(), ",");
    EXPECT_EQ(readNumber(QStringLiteral("2.675"), 2), 2.68);
    EXPECT_EQ(readNumber(QStringLiteral("3,7"), 3), 3.0); // still not a decimal comma
    EXPECT_EQ(readNumber(QStringLiteral("1.2345E2"), 2), 123.45);
    EXPECT_EQ(readNumber(QVariant(-8.71939), 3), -8.719);
    EXPECT_EQ(readNumber(QVariant(0.125f), 2), 0.12);
    EXPECT_EQ(shortestText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(shortestText(1e21), QStringLiteral("1e+21"));
}

// The variant path and the text path agree: a double is read through shortestText.
TEST(NumberReading, DoubleVariantReadsThroughShortestText)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 100000; ++round) {
        double value = 0.0;
        switch (round % 6) {
        case 0:
            value = random.generateDouble() * 1000.0 - 500.0;
            break;
        case 1:
            value = std::round(random.generateDouble() * 1e6) / 1e4;
            break; // four decimals
        case 2:
            value = static_cast<double>(random.bounded(-100000, 100000)) / 8.0;
            break; // exact halves
        case 3: {  // 1 to 17 significant digits at magnitudes from 1e-12 to 1e17
            const int digits = random.bounded(1, 18);
            double m = 0.0;
            for (int i = 0; i < digits; ++i)
                m = m * 10.0 + random.bounded(10);
            value = m * std::pow(10.0, random.bounded(-12 - digits, 18 - digits));
            break;
        }
        case 4: { // a decimal with a half at the third or fourth place
            const qint64 units = random.bounded(-2000000, 2000000) * 10 + 5;
            value = static_cast<double>(units) / (random.bounded(2) ? 1e3 : 1e4);
            break;
        }
        default: {
            quint64 bits = random.generate64();
            std::memcpy(&value, &bits, sizeof value);
        }
        }
        for (int decimals : {0, 2, 3, 5}) {
            const double viaText = readNumber(shortestText(value), decimals);
            const double viaVariant = readNumber(QVariant(value), decimals);
            ASSERT_TRUE(viaText == viaVariant || (std::isnan(viaText) && std::isnan(viaVariant)))
                << shortestText(value).toStdString() << " to " << decimals;
        }
    }
}

// Against integer arithmetic: m / 10^k rounded half to even to d decimals.
TEST(NumberReading, AgreesWithIntegerRounding)
{
    QRandomGenerator random(11);
    for (int round = 0; round < 50000; ++round) {
        const std::int64_t m = static_cast<std::int64_t>(random.bounded(0, 200000000)) - 100000000;
        const int k = random.bounded(0, 8);
        const int d = random.bounded(2, 4);
        // The text: m with a point k places from the right.
        std::string digits = std::to_string(m < 0 ? -m : m);
        while (static_cast<int>(digits.size()) <= k)
            digits.insert(digits.begin(), '0');
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
        std::string text = m < 0 ? "-" : "";
        text += digits.substr(0, digits.size() - static_cast<std::size_t>(k));
        if (k > 0) {
            text += '.';
            text += digits.substr(digits.size() - static_cast<std::size_t>(k));
        }
        // The expected value: units of 10^-d, rounded half to even, then the nearest double.
        std::int64_t units = m < 0 ? -m : m;
        if (k > d) {
            std::int64_t divisor = 1;
            for (int i = 0; i < k - d; ++i)
                divisor *= 10;
            const std::int64_t quotient = units / divisor;
            const std::int64_t remainder = units % divisor;
            const bool up = 2 * remainder > divisor || (2 * remainder == divisor && quotient % 2 != 0);
            units = quotient + (up ? 1 : 0);
        } else {
            for (int i = 0; i < d - k; ++i)
                units *= 10;
        }
        std::string expectedText = m < 0 && units != 0 ? "-" : "";
        expectedText += std::to_string(units);
        expectedText += "e-";
        expectedText += std::to_string(d);
        const double expected = std::strtod(expectedText.c_str(), nullptr);
        ASSERT_EQ(readNumber(QString::fromStdString(text), d), expected) << text << " to " << d;
    }
}

// What a measured value must be: a number, and finite, whether held as a number or written as one.
// A text from which no number can be read at all is told apart from one whose number is 0.
TEST(NumberReading, MeasuredNumbersAreFiniteNumbersOrSayWhyNot)
{
    using Kind = MeasuredNumber::Kind;
    const double inf = std::numeric_limits<double>::infinity();
    const QString fiveHundredDigits = QString(500, QLatin1Char('9'));
    struct Case {
        QVariant value;
        Kind kind;
        double number = 0; // when kind is Finite
    };
    const std::vector<Case> cases = {
        {QVariant(QStringLiteral("1e309")), Kind::NotFinite},
        {QVariant(QStringLiteral("-1e309")), Kind::NotFinite},
        {QVariant(QByteArray("1e309")), Kind::NotFinite},
        {QVariant(fiveHundredDigits), Kind::NotFinite},
        {QVariant(inf), Kind::NotFinite},
        {QVariant(-inf), Kind::NotFinite},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), Kind::NotFinite},
        {QVariant(std::numeric_limits<float>::infinity()), Kind::NotFinite},
        // No leading number at all.
        {QVariant(), Kind::NoNumber},
        {QVariant(QString()), Kind::NoNumber},
        {QVariant(QStringLiteral("")), Kind::NoNumber},
        {QVariant(QStringLiteral(" \t\n ")), Kind::NoNumber},
        {QVariant(QStringLiteral("abc")), Kind::NoNumber},
        {QVariant(QStringLiteral("NaN")), Kind::NoNumber},
        {QVariant(QStringLiteral("inf")), Kind::NoNumber},
        {QVariant(QStringLiteral("-")), Kind::NoNumber},
        {QVariant(QStringLiteral("+.")), Kind::NoNumber},
        {QVariant(QStringLiteral("e5")), Kind::NoNumber},
        {QVariant(QStringLiteral("<0.5")), Kind::NoNumber},
        {QVariant(QByteArray("abc")), Kind::NoNumber},
        {QVariant(QByteArray()), Kind::NoNumber},
        // The texts with a leading number keep their reading, 0 included.
        {QVariant(QStringLiteral("1e308")), Kind::Finite, 1e308},
        {QVariant(QStringLiteral("1e-400")), Kind::Finite, 0.0},
        {QVariant(QStringLiteral(" 2.675 ")), Kind::Finite, 2.675},
        {QVariant(QStringLiteral("12.5 m")), Kind::Finite, 12.5},
        {QVariant(QStringLiteral("3,7")), Kind::Finite, 3.0},
        {QVariant(QStringLiteral("-0")), Kind::Finite, 0.0},
        {QVariant(QStringLiteral(".5e")), Kind::Finite, 0.5},
        {QVariant(QByteArray("4.0625")), Kind::Finite, 4.062},
        {QVariant(7.25), Kind::Finite, 7.25},
        {QVariant(0.0), Kind::Finite, 0.0},
        {QVariant(42), Kind::Finite, 42.0},
        {QVariant(qulonglong(7)), Kind::Finite, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().left(20).toStdString() + " (" +
                     (c.value.typeName() ? c.value.typeName() : "Null") + ")");
        const MeasuredNumber read = readMeasuredNumber(c.value, 3);
        EXPECT_EQ(read.kind, c.kind);
        if (c.kind == Kind::Finite) {
            EXPECT_EQ(read.value, c.number);
        }
        // A real number read as it is held reads the same.
        if (c.value.typeId() == QMetaType::Double) {
            const MeasuredNumber real = readMeasuredNumber(c.value.toDouble(), 3);
            EXPECT_EQ(real.kind, read.kind);
            EXPECT_EQ(real.value, read.value);
        }
    }
    for (const double value : {2.675, -0.0005, 1e-7, 123456789.12345, -2.0000000000000004, 1e300})
        EXPECT_EQ(readMeasuredNumber(value, 3).value, readMeasuredNumber(QVariant(value), 3).value) << value;
}

// An identifier is a whole number, held as one or written as one; nothing is rounded to one.
TEST(NumberReading, WholeNumbersOrNothing)
{
    struct Case {
        QVariant value;
        std::optional<qint64> expected;
    };
    const std::vector<Case> cases = {
        {QVariant(2), 2},
        {QVariant(qlonglong(-7)), -7},
        {QVariant(qlonglong(std::numeric_limits<qint64>::max())), std::numeric_limits<qint64>::max()},
        {QVariant(2.0), 2},
        {QVariant(-3.0f), -3},
        {QVariant(QStringLiteral("12")), 12},
        {QVariant(QStringLiteral(" +12 ")), 12},
        {QVariant(QByteArray("-5")), -5},
        {QVariant(1.5), std::nullopt},
        {QVariant(2.6), std::nullopt},
        {QVariant(-0.5), std::nullopt},
        {QVariant(9.3e18), std::nullopt}, // beyond 64 bits
        {QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {QVariant(qulonglong(18446744073709551615ULL)), std::nullopt},
        {QVariant(QStringLiteral("1.5")), std::nullopt},
        {QVariant(QStringLiteral("2.0")), std::nullopt},
        {QVariant(QStringLiteral("1e3")), std::nullopt},
        {QVariant(QStringLiteral("dois")), std::nullopt},
        {QVariant(QStringLiteral("")), std::nullopt},
        {QVariant(QStringLiteral("-")), std::nullopt},
        {QVariant(QStringLiteral("99999999999999999999")), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(), std::nullopt},
        {QVariant(QMetaType::fromType<int>()), std::nullopt}, // a Null number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " (" + (c.value.typeName() ? c.value.typeName() : "invalid") +
                     ")");
        EXPECT_EQ(readWholeNumber(c.value), c.expected);
    }
}

} // namespace
