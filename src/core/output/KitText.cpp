/*
 * Turns text into literals for JavaScript, Apache configuration and POSIX extended regular
 * expressions, and into URL path names. Each function walks the text one UTF-16 unit at a time
 * into a new string, with no shared state.
 */
#include "core/output/KitText.h"

namespace cartolin {

QString javaScriptString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool plain = unit >= 0x20 && unit < 0x7f && unit != u'"' && unit != u'\\' && unit != u'<' &&
                           unit != u'>' && unit != u'&' && unit != u'\'';
        if (plain)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    }
    out += QLatin1Char('"');
    return out;
}

QString apacheString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c == QLatin1Char('\n') || c == QLatin1Char('\r') ? QLatin1Char(' ') : c;
    }
    out += QLatin1Char('"');
    return out;
}

QString extendedRegexLiteral(const QString& text)
{
    // The backslash comes first in this set, so it is escaped like any other listed character.
    static const QString special = QStringLiteral("\\.[]()*+?{}|^$");
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString urlSafeName(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const bool safe = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                          (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_';
        out += safe ? c : QLatin1Char('-');
    }
    // Each unsafe unit becomes one '-', so "a b" gives "a-b"; empty input gives "shapes".
    return out.isEmpty() ? QStringLiteral("shapes") : out;
}

} // namespace cartolin
