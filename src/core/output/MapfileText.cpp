#include "core/output/MapfileText.h"

namespace cartolin {

// MapServer 8's lexer reads a string up to its closing quote: "\\" is one backslash and "\"" a
// quote; any other backslash stays as it is, and line breaks, tabs, '#', words such as END or
// INCLUDE and non-ASCII text (the file is UTF-8) are plain characters inside the quotes, so they
// are written as they are. A NUL would end the text where MapServer keeps it as a C string: it
// cannot be carried and shows as U+FFFD.
QString mapString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c.isNull() ? QChar(QChar::ReplacementCharacter) : c;
    }
    out += QLatin1Char('"');
    return out;
}

// A comment ends at the line feed; a carriage return would make the line look broken elsewhere.
QString mapComment(const QString& text)
{
    QString out = mapString(text);
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

} // namespace cartolin
