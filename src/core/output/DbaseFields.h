#pragma once

// Private to the output writers: how a number goes into a dBASE field.
namespace cartolin {

// Writes value into the width bytes at out, right-aligned, with as many of its decimals (at most
// `decimals`) as fit, rounded. When not even the whole part fits, or the value is not finite, the
// field is filled with '*', the dBASE mark of an empty number, and the result is false.
bool formatDbaseNumber(double value, int width, int decimals, char* out);

} // namespace cartolin
