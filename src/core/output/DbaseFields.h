#pragma once

#include <QByteArray>
#include <QList>

// Private to the output writers: the dBASE side of a shape's attribute table.
namespace cartolin {

struct ShapeTable;

// Field widths and decimals of the attribute table.
inline constexpr int kParameterWidth = 14;
inline constexpr int kDepthWidth = 7;
inline constexpr int kNumberDecimals = 4;
inline constexpr int kPointNameWidth = 25;
inline constexpr int kTextWidth = 13;
inline constexpr int kDateWidth = 8;
inline constexpr int kMaxFieldNameLength = 10;

// The dBASE field names in field order as Windows-1252 bytes: in capitals, at most 10 characters,
// unique, and each character that would break the body template's placeholder, JavaScript string or
// HTML cell (quote, backslash, angle brackets, square brackets, control characters) made '_'. Adds to *replaced the
// characters the code page lacks (written as '?').
QList<QByteArray> dbaseFieldNameBytes(const ShapeTable& table, int* replaced = nullptr);

// Position (0-based) in the field order of numeric attribute k, text attribute k, date attribute k.
inline int numericFieldPosition(int k)
{
    return k - 1;
}
int textFieldPosition(const ShapeTable& table, int k);
int dateFieldPosition(const ShapeTable& table, int k);

// Writes value into the width bytes at out, right-aligned, with as many of its decimals (at most
// `decimals`) as fit, rounded. When not even the whole part fits, or the value is not finite, the
// field is filled with '*', the dBASE mark of an empty number, and the result is false.
bool formatDbaseNumber(double value, int width, int decimals, char* out);

} // namespace cartolin
