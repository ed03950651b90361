/*
 * Writes a number as the text of a fixed-width dBASE numeric field, dropping decimals until it
 * fits, or fills the field with stars and returns false.
 */
#include "core/output/DbaseFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace cartolin {

bool formatDbaseNumber(double value, int width, int decimals, char* out)
{
    if (std::isfinite(value)) {
        char text[64];
        // Each pass tries one place fewer: 123.456 in width 6 with 3 decimals gives "123.456" (7,
        // too long), then "123.46" (6), which fits.
        for (int places = decimals; places >= 0; --places) {
            const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
            if (error != std::errc{})
                continue;
            const char* start = text;
            // A negative number that rounds to zero is written as zero.
            if (*start == '-' &&
                std::all_of(start + 1, static_cast<const char*>(end), [](char c) { return c == '0' || c == '.'; }))
                ++start;
            const auto length = static_cast<int>(end - start);
            if (length <= width) {
                // Leading spaces right-align the digits within the field.
                std::memset(out, ' ', static_cast<std::size_t>(width - length));
                std::memcpy(out + (width - length), start, static_cast<std::size_t>(length));
                return true;
            }
        }
    }
    std::memset(out, '*', static_cast<std::size_t>(width));
    return false;
}

} // namespace cartolin
