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

// The same, or nothing when the value is not a finite number: a number held as an infinity or a
// NaN, or a text whose leading number lies beyond the range of a double ("1e309").
std::optional<double> readFiniteNumber(const QVariant& value, int decimals);

// An identifier: a whole number held as a number, or written as one (an optional sign and digits,
// blanks around them allowed). Nothing for anything else: a Null, a fraction such as 1.5, a
// number beyond 64 bits, a text that is not all digits.
std::optional<qint64> readWholeNumber(const QVariant& value);

// A double's shortest text form that reads back to the same double, with "." as the decimal point.
QString shortestText(double value);

} // namespace cartolin
