#include "core/strings/StringFunctions.h"

#include "core/strings/WholeCharacters.h"

#include <QStringList>
#include <cstdint>
#include <string>

// The SF_ operations of Parts 6.1 and 6.2. They work on whole characters (WholeCharacters.h):
// a character outside the Basic Multilingual Plane is one character, matched and counted as one
// and never split. Positions are 1-based in the interface and 0-based inside this file.

namespace cartolin {

namespace {

using strings::Chars;
using strings::toChars;
using strings::toQString;

constexpr std::size_t npos = Chars::npos;

// One left-to-right pass of SF_replaceAllOnce. After a replacement the
// search goes on after the inserted text (or at the occurrence's own position when the
// replacement is empty); a match found from there uses only characters of the working text that
// follow the replacement, which are the original characters after the occurrence. So the pass is
// the same as replacing, in the original text, the non-overlapping occurrences found from left to
// right, which is what this does in one sweep.
Chars replaceOnePass(const Chars& hay, const Chars& needle, const Chars& newNeedle, bool* replaced)
{
    std::size_t pos = hay.find(needle);
    if (pos == npos) {
        *replaced = false;
        return hay;
    }
    *replaced = true;
    Chars out;
    out.reserve(hay.size());
    std::size_t from = 0;
    while (pos != npos) {
        out.append(hay, from, pos - from);
        out += newNeedle;
        from = pos + needle.size();
        pos = hay.find(needle, from);
    }
    out.append(hay, from, npos);
    return out;
}

// SF_replaceAll on whole characters.
Chars replaceAllChars(const Chars& hay, const Chars& needle, const Chars& newNeedle)
{
    if (needle.empty())
        return hay;
    bool replaced = false;
    if (newNeedle.find(needle) != npos) {
        // Step 2: exactly one pass (SF_replaceAllOnce returns Haystack when NewNeedle equals Needle).
        if (newNeedle == needle)
            return hay;
        return replaceOnePass(hay, needle, newNeedle, &replaced);
    }
    // Step 3: pass after pass until no occurrence is left.
    Chars text = hay;
    while (text.find(needle) != npos)
        text = replaceOnePass(text, needle, newNeedle, &replaced);
    return text;
}

// The accent folding table for the letters U+00BA to U+00FA: the replacement of the
// letter, or 0 for a letter that stays.
constexpr char16_t kFoldFirst = 0x00BA;
constexpr char16_t kFoldLast = 0x00FA;

struct FoldTable {
    char16_t to[kFoldLast - kFoldFirst + 1] = {};
    constexpr FoldTable()
    {
        const char16_t pairs[23][2] = {
            {0x00C1, u'A'}, {0x00E1, u'a'}, {0x00C0, u'A'}, {0x00E0, u'a'}, {0x00C2, u'A'}, {0x00E2, u'a'},
            {0x00C3, u'A'}, {0x00E3, u'a'}, {0x00C9, u'E'}, {0x00E9, u'e'}, {0x00CA, u'E'}, {0x00EA, u'e'},
            {0x00CD, u'I'}, {0x00ED, u'i'}, {0x00D3, u'O'}, {0x00F3, u'o'}, {0x00D4, u'O'}, {0x00F4, u'o'},
            {0x00DA, u'U'}, {0x00FA, u'u'}, {0x00C7, u'C'}, {0x00E7, u'c'}, {0x00BA, u' '},
        };
        for (const auto& pair : pairs)
            to[pair[0] - kFoldFirst] = pair[1];
    }
};
constexpr FoldTable kFold;

inline char16_t foldOf(char16_t c)
{
    if (c < kFoldFirst || c > kFoldLast)
        return 0;
    return kFold.to[c - kFoldFirst];
}

const QString kSpace = QStringLiteral(" ");

} // namespace

// ---- Accent folding and the operations beneath it ----

bool SF_isNothing(const QString& text)
{
    return text.isEmpty();
}

QString SF_replaceAllOnce(const QString& Haystack, const QString& Needle, const QString& NewNeedle)
{
    if (Needle.isEmpty() || NewNeedle == Needle || Haystack.isEmpty())
        return Haystack;
    const Chars hay = toChars(Haystack);
    bool replaced = false;
    const Chars out = replaceOnePass(hay, toChars(Needle), toChars(NewNeedle), &replaced);
    return replaced ? toQString(out) : Haystack;
}

QString SF_replaceAll(const QString& Haystack, const QString& Needle, const QString& NewNeedle)
{
    if (Needle.isEmpty() || Haystack.isEmpty())
        return Haystack;
    const Chars hay = toChars(Haystack);
    const Chars needle = toChars(Needle);
    if (hay.find(needle) == npos)
        return Haystack;
    return toQString(replaceAllChars(hay, needle, toChars(NewNeedle)));
}

// The 23 SF_replaceAll calls of the folding table in one pass: no replacement is a table letter, so each
// call makes a single pass that replaces every occurrence of its letter and touches nothing else,
// and the order of the calls does not matter. The table letters lie in the BMP outside the
// surrogate range, so a UTF-16 unit equal to one of them is always that whole character.
QString SF_unAccent(const QString& text)
{
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && foldOf(begin[first]) == 0)
        ++first;
    if (first == size)
        return text; // nothing to fold: the same text, no copy
    QString out = text;
    char16_t* const data = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = first; i < size; ++i) {
        if (const char16_t to = foldOf(data[i]))
            data[i] = to;
    }
    return out;
}

// ---- The rest of the family ----

int SF_count(const QString& Haystack, const QString& Needle)
{
    if (Needle.isEmpty() || Haystack.isEmpty())
        return 0;
    const Chars hay = toChars(Haystack);
    const Chars needle = toChars(Needle);
    int count = 0;
    for (std::size_t pos = hay.find(needle); pos != npos; pos = hay.find(needle, pos + 1))
        ++count;
    return count;
}

int SF_countWords(const QString& Haystack)
{
    const QString t = SF_unSpace(Haystack);
    if (t.isEmpty())
        return 0;
    return 1 + static_cast<int>(t.count(QLatin1Char(' ')));
}

QString SF_getWord(const QString& Haystack, int Number)
{
    const QString t = SF_unSpace(Haystack);
    if (t.isEmpty() || Number <= 0)
        return QString();
    // t has single spaces between its words and none at either end: word k lies between the
    // (k-1)th and the kth space. Spaces are BMP characters, so splitting at them never splits one.
    qsizetype start = 0;
    for (int k = 1; k < Number; ++k) {
        const qsizetype space = t.indexOf(QLatin1Char(' '), start);
        if (space < 0)
            return QString(); // fewer words than Number
        start = space + 1;
    }
    const qsizetype end = t.indexOf(QLatin1Char(' '), start);
    return end < 0 ? t.mid(start) : t.mid(start, end - start);
}

int SF_InstrRev(const QString& Haystack, const QString& Needle)
{
    if (Needle.isEmpty() || Haystack.isEmpty())
        return 0;
    const Chars hay = toChars(Haystack);
    const std::size_t pos = hay.rfind(toChars(Needle));
    return pos == npos ? 0 : static_cast<int>(pos) + 1;
}

QString SF_remove(const QString& Haystack, const QString& Needle)
{
    return SF_replace(Haystack, Needle, QString());
}

QString SF_removeRev(const QString& Haystack, const QString& Needle)
{
    return SF_replaceRev(Haystack, Needle, QString());
}

QString SF_removeAllOnce(const QString& Haystack, const QString& Needle)
{
    return SF_replaceAllOnce(Haystack, Needle, QString());
}

QString SF_removeAll(const QString& Haystack, const QString& Needle)
{
    return SF_replaceAll(Haystack, Needle, QString());
}

QString SF_replace(const QString& Haystack, const QString& Needle, const QString& NewNeedle)
{
    if (Needle.isEmpty() || NewNeedle == Needle || Haystack.isEmpty())
        return Haystack;
    Chars hay = toChars(Haystack);
    const Chars needle = toChars(Needle);
    const std::size_t pos = hay.find(needle);
    if (pos == npos)
        return Haystack;
    hay.replace(pos, needle.size(), toChars(NewNeedle));
    return toQString(hay);
}

QString SF_replaceRev(const QString& Haystack, const QString& Needle, const QString& NewNeedle)
{
    if (Needle.isEmpty() || NewNeedle == Needle || Haystack.isEmpty())
        return Haystack;
    Chars hay = toChars(Haystack);
    const Chars needle = toChars(Needle);
    const std::size_t pos = hay.rfind(needle); // the position SF_InstrRev gives, less one
    if (pos == npos)
        return Haystack;
    hay.replace(pos, needle.size(), toChars(NewNeedle));
    return toQString(hay);
}

QString SF_splitLeft(const QString& Haystack, const QString& Needle)
{
    if (Needle.isEmpty() || Haystack.isEmpty())
        return Haystack;
    const Chars hay = toChars(Haystack);
    const std::size_t pos = hay.find(toChars(Needle));
    if (pos == npos)
        return Haystack;
    return toQString(hay, 0, pos);
}

QString SF_splitRight(const QString& Haystack, const QString& Needle)
{
    if (Needle.isEmpty() || Haystack.isEmpty())
        return Haystack;
    const Chars hay = toChars(Haystack);
    const Chars needle = toChars(Needle);
    const std::size_t pos = hay.find(needle);
    if (pos == npos)
        return Haystack;
    return toQString(hay, pos + needle.size(), npos);
}

// Trims the spaces (U+0020 only) at both ends and reduces each inner run to one space, which is
// where the repeated SF_replaceAllOnce of two spaces by one ends. Spaces are BMP characters, so
// working on UTF-16 units never splits a character.
QString SF_unSpace(const QString& Haystack)
{
    const QChar* const data = Haystack.constData();
    qsizetype begin = 0;
    qsizetype end = Haystack.size();
    while (begin < end && data[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && data[end - 1] == QLatin1Char(' '))
        --end;
    if (begin == end)
        return QString();
    bool hasRun = false;
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (data[i] == QLatin1Char(' ') && data[i - 1] == QLatin1Char(' ')) {
            hasRun = true;
            break;
        }
    }
    if (!hasRun)
        return (begin == 0 && end == Haystack.size()) ? Haystack : Haystack.mid(begin, end - begin);
    QString out;
    out.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        if (data[i] == QLatin1Char(' ') && data[i - 1] == QLatin1Char(' '))
            continue; // i > begin here: data[begin] is not a space
        out.append(data[i]);
    }
    return out;
}

// ---- SF_Test ----

// Plain decimal notation: blanks around it, an optional sign, digits with an optional fraction
// (at least one digit in all), an optional exponent (E or e, an optional sign, digits). The exact
// decimal value is rounded half to even to an integer; outside the 32-bit range the result is 0.
int SF_TestNumber(const QString& text)
{
    const QString t = text.trimmed();
    const QChar* const p = t.constData();
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype k) { return k < n && p[k] >= QLatin1Char('0') && p[k] <= QLatin1Char('9'); };

    bool negative = false;
    if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-'))) {
        negative = p[i] == QLatin1Char('-');
        ++i;
    }
    std::string digits;     // the significant digits, without leading zeros
    std::int64_t scale = 0; // the value is digits * 10^scale
    int mantissaDigits = 0;
    for (; isDigit(i); ++i, ++mantissaDigits) {
        if (!digits.empty() || p[i] != QLatin1Char('0'))
            digits.push_back(static_cast<char>(p[i].unicode()));
    }
    if (i < n && p[i] == QLatin1Char('.')) {
        for (++i; isDigit(i); ++i, ++mantissaDigits) {
            --scale;
            if (!digits.empty() || p[i] != QLatin1Char('0'))
                digits.push_back(static_cast<char>(p[i].unicode()));
        }
    }
    if (mantissaDigits == 0)
        return 0;
    if (i < n && (p[i] == QLatin1Char('e') || p[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-'))) {
            negativeExponent = p[i] == QLatin1Char('-');
            ++i;
        }
        if (!isDigit(i))
            return 0;
        std::int64_t exponent = 0;
        for (; isDigit(i); ++i) {
            if (exponent < 1000000000)
                exponent = exponent * 10 + (p[i].unicode() - u'0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (i != n || digits.empty())
        return 0;

    const auto size = static_cast<std::int64_t>(digits.size());
    std::int64_t magnitude = 0;
    if (scale >= 0) {
        if (size + scale > 10)
            return 0;
        for (char c : digits)
            magnitude = magnitude * 10 + (c - '0');
        for (std::int64_t k = 0; k < scale; ++k)
            magnitude *= 10;
    } else {
        const std::int64_t keep = size + scale; // digits of the integer part
        if (keep > 10)
            return 0;
        if (keep >= 0) {
            for (std::int64_t k = 0; k < keep; ++k)
                magnitude = magnitude * 10 + (digits[static_cast<std::size_t>(k)] - '0');
            const char first = digits[static_cast<std::size_t>(keep)];
            // Half to even: above a half rounds up, exactly a half goes to the even neighbour.
            bool restNonZero = false;
            for (std::size_t k = static_cast<std::size_t>(keep) + 1; k < digits.size() && !restNonZero; ++k)
                restNonZero = digits[k] != '0';
            if (first > '5' || (first == '5' && (restNonZero || magnitude % 2 != 0)))
                ++magnitude;
        }
        // keep < 0: the value is below 0.1 and rounds to 0
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<int>(value);
}

QString SF_TestReport(const QString& Haystack, const QString& Needle, const QString& NewNeedle, int Number,
                      const QString& lineBreak)
{
    const auto boolText = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    const auto line = [](const char* label, const QString& value) {
        return QLatin1String(label) + value + QLatin1Char(']');
    };
    const QStringList lines = {
        QStringLiteral("Parameters:"),
        line("Haystack: [", Haystack),
        line("Needle: [", Needle),
        line("NewNeedle: [", NewNeedle),
        line("Number: [", QString::number(Number)),
        QString(),
        QStringLiteral("Results:"),
        line("1. SF_count: [", QString::number(SF_count(Haystack, Needle))),
        line("2. SF_countWords: [", QString::number(SF_countWords(Haystack))),
        line("3. SF_getWord: [", SF_getWord(Haystack, Number)),
        line("4. SF_InstrRev: [", QString::number(SF_InstrRev(Haystack, Needle))),
        line("5. SF_isNothing: [", boolText(SF_isNothing(Haystack))),
        line("6. SF_remove: [", SF_remove(Haystack, Needle)),
        line("7. SF_removeRev: [", SF_removeRev(Haystack, Needle)),
        line("8. SF_removeAllOnce: [", SF_removeAllOnce(Haystack, Needle)),
        line("9. SF_removeAll: [", SF_removeAll(Haystack, Needle)),
        line("10. SF_replace: [", SF_replace(Haystack, Needle, NewNeedle)),
        line("11. SF_replaceRev: [", SF_replaceRev(Haystack, Needle, NewNeedle)),
        line("12. SF_replaceAllOnce: [", SF_replaceAllOnce(Haystack, Needle, NewNeedle)),
        line("13. SF_replaceAll: [", SF_replaceAll(Haystack, Needle, NewNeedle)),
        line("14. SF_splitLeft: [", SF_splitLeft(Haystack, Needle)),
        line("15. SF_splitRight: [", SF_splitRight(Haystack, Needle)),
        line("16. SF_unSpace: [", SF_unSpace(Haystack)),
    };
    return lines.join(lineBreak);
}

} // namespace cartolin
