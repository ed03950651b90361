#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace cartolin {

// Reading a number from a column's value. The leading number of the text is taken (blanks, tabs
// and line feeds ignored wherever they stand; a sign, digits with at most one ".", an optional
// exponent with E or D), reading stops at the first character that does not fit, and a text
// without a leading number gives 0. The number is then rounded half to even on its decimal text,
// not on a binary double, so "2.675" to 2 decimals is 2.68.

inline constexpr int kCoordinateDecimals = 2;
inline constexpr int kValueDecimals = 3;

// The leading number of text, rounded to decimals places.
double readNumber(const QString& text, int decimals);
// The same for a database value: a number held as a number is read through its shortest exact
// text form with "." as the decimal point; a Null gives 0.
double readNumber(const QVariant& value, int decimals);

// A measured number (a coordinate, a depth, a value) read as readNumber reads it, where a value
// from which no number can be read is told apart instead of read as 0.
struct MeasuredNumber {
    enum class Kind : quint8 {
        Finite,    // value holds the number
        NoNumber,  // a Null, or a text without a leading number: "", "  ", "abc", "NaN", "inf", "-", "<0.5"
        NotFinite, // an infinity or a NaN held as a number, or a text whose leading number lies beyond
                   // the range of a double ("1e309")
    };
    Kind kind = Kind::Finite;
    double value = 0;
};
MeasuredNumber readMeasuredNumber(const QVariant& value, int decimals);
// The same for a value held as a real number, without wrapping it in a QVariant.
MeasuredNumber readMeasuredNumber(double value, int decimals);

// An identifier: a whole number held as a number, or written as one (an optional sign and digits,
// blanks around them allowed). Nothing for anything else: a Null, a fraction such as 1.5, a
// number beyond 64 bits, a text that is not all digits.
std::optional<qint64> readWholeNumber(const QVariant& value);

// A double's shortest text form that reads back to the same double, with "." as the decimal point.
QString shortestText(double value);

} // namespace cartolin
