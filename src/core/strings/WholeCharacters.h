#pragma once

#include <QString>
#include <string>

// Private to the string functions: a text as a sequence of whole characters (code points), so that
// a character outside the Basic Multilingual Plane, a surrogate pair in a QString, is one element.
// The conversion is lossless both ways: a lone surrogate unit stays one element of its own value.
namespace cartolin::strings {

using Chars = std::u32string;

inline Chars toChars(const QString& text)
{
    const char16_t* const units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    Chars out;
    out.reserve(static_cast<std::size_t>(size));
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            out.push_back(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

// The characters [from, from + count) of chars (count clipped at the end) as a QString.
inline QString toQString(const Chars& chars, std::size_t from = 0, std::size_t count = Chars::npos)
{
    const std::size_t end = (count >= chars.size() - from) ? chars.size() : from + count;
    qsizetype units = 0;
    for (std::size_t i = from; i < end; ++i)
        units += QChar::requiresSurrogates(chars[i]) ? 2 : 1;
    QString out(units, Qt::Uninitialized);
    char16_t* write = reinterpret_cast<char16_t*>(out.data());
    for (std::size_t i = from; i < end; ++i) {
        const char32_t c = chars[i];
        if (QChar::requiresSurrogates(c)) {
            *write++ = QChar::highSurrogate(c);
            *write++ = QChar::lowSurrogate(c);
        } else {
            *write++ = static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace cartolin::strings
