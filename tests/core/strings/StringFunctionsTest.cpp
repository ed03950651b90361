// The SF_ operations: the documented examples, empty inputs and characters outside
// the Basic Multilingual Plane, then a comparison with a literal, step-by-step transcription of the
// documented algorithms on many small generated inputs.
#include "core/strings/StringFunctions.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cartolin;

namespace {

// Converts this file's UTF-8 literals, so each four-byte sequence becomes one surrogate pair in
// the QString.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// 😀 U+1F600 and 𝄞 U+1D11E: one character each, two UTF-16 units each.
const char* const kSmile = "\xF0\x9F\x98\x80";
const char* const kClef = "\xF0\x9D\x84\x9E";

QString smile()
{
    return q(kSmile);
}

// ---- Accent folding and the operations beneath it ----

TEST(StringFunctions, IsNothing)
{
    // Only the length decides: a null and an empty QString are both nothing, while a single space
    // is not.
    EXPECT_TRUE(SF_isNothing(QString()));
    EXPECT_TRUE(SF_isNothing(QStringLiteral("")));
    EXPECT_FALSE(SF_isNothing(QStringLiteral(" ")));
    EXPECT_FALSE(SF_isNothing(smile()));
}

// One row: the inputs, then the results expected from one left-to-right pass and from repeated
// passes.
struct ReplaceCase {
    const char* hay;
    const char* needle;
    const char* newNeedle;
    const char* once; // SF_replaceAllOnce
    const char* all;  // SF_replaceAll
};

TEST(StringFunctions, ReplaceTable)
{
    // The single pass resumes after each inserted text and so leaves occurrences it forms.
    // SF_replaceAll repeats passes until no Needle is left. For example, aaab with ab replaced by
    // ba gives aaba after one pass, then abaa, then baaa.
    const std::vector<ReplaceCase> cases = {
        // the documented examples
        {"aab", "ab", "b", "ab", "b"},
        {"aaa", "a", "aa", "aaaaaa", "aaaaaa"},
        {"abc", "b", "", "ac", "ac"},
        {"Aaa", "a", "b", "Abb", "Abb"},
        {"abcabc", "b", "b", "abcabc", "abcabc"}, // NewNeedle equal to Needle
        {"abc", "", "x", "abc", "abc"},           // empty Needle
        {"abc", "", "", "abc", "abc"},
        {"", "", "", "", ""},
        {"", "a", "b", "", ""}, // empty Haystack
        {"", "a", "", "", ""},
        // search start after the inserted text
        {"aaaa", "aa", "a", "aa", "a"},
        {"abab", "ab", "a", "aa", "aa"},
        {"aabbab", "ab", "", "ab", ""}, // removal: the start stays at the occurrence
        {"aabb", "ab", "", "ab", ""},
        {"abcbc", "bc", "b", "abb", "abb"},
        {"ab", "ab", "abab", "abab", "abab"}, // NewNeedle contains Needle: one pass
        {"abab", "a", "ba", "babbab", "babbab"},
        {"aaab", "ab", "ba", "aaba", "baaa"}, // the replacement forms new occurrences
        {"xyz", "q", "r", "xyz", "xyz"},
        {"  a  ", "  ", " ", " a ", " a "},
        // characters outside the BMP are whole characters
        {"a\xF0\x9F\x98\x80"
         "b\xF0\x9F\x98\x80",
         "\xF0\x9F\x98\x80", "-", "a-b-", "a-b-"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "x",
         "x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"},
        {"\xF0\x9D\x84\x9E\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "", "\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},
    };
    for (const auto& c : cases) {
        // The trace names the three inputs of a failing row.
        SCOPED_TRACE(std::string("Haystack [") + c.hay + "] Needle [" + c.needle + "] NewNeedle [" + c.newNeedle + "]");
        EXPECT_EQ(SF_replaceAllOnce(q(c.hay), q(c.needle), q(c.newNeedle)), q(c.once));
        EXPECT_EQ(SF_replaceAll(q(c.hay), q(c.needle), q(c.newNeedle)), q(c.all));
    }
}

TEST(StringFunctions, ReplaceNeverSplitsASurrogatePair)
{
    // A needle that is half of a pair (a lone surrogate) is a character of its own that the
    // haystack's whole characters never equal.
    const QString hay = smile() + QStringLiteral("x");
    // at(0) and at(1) are the two UTF-16 halves of the emoji, each made into a one-unit string.
    const QString highHalf(hay.at(0));
    const QString lowHalf(hay.at(1));
    EXPECT_EQ(SF_replaceAll(hay, lowHalf, QStringLiteral("?")), hay);
    EXPECT_EQ(SF_replaceAllOnce(hay, highHalf, QString()), hay);
    EXPECT_EQ(SF_count(hay, lowHalf), 0);
    EXPECT_EQ(SF_InstrRev(hay, highHalf), 0);
    EXPECT_EQ(SF_splitLeft(hay, lowHalf), hay);
    EXPECT_EQ(SF_remove(hay, highHalf), hay);
    // Lone surrogates themselves pass through unchanged.
    const QString lone = QStringLiteral("a") + lowHalf + QStringLiteral("b") + highHalf;
    EXPECT_EQ(SF_replaceAll(lone, QStringLiteral("b"), QStringLiteral("c")),
              QStringLiteral("a") + lowHalf + QStringLiteral("c") + highHalf);
    // Positions count characters, and a lone half is one character. So the string is a, the low
    // half, b, then the high half at position 4.
    EXPECT_EQ(SF_InstrRev(lone, highHalf), 4);
}

TEST(StringFunctions, UnAccentTable)
{
    // Only the table's accented letters and º change, each to one plain character, with º becoming
    // a space. Other accented letters, combining accents and characters outside the BMP are left
    // as they are.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", ""},
        {"São Tomé", "Sao Tome"},
        {"AÇÃO", "ACAO"},
        {"Nº 5", "N  5"},
        {"Estações", "Estacões"},
        {"ÁáÀàÂâÃãÉéÊêÍíÓóÔôÚúÇçº", "AaAaAaAaEeEeIiOoOoUuCc "},
        {"ÕõÈèÌìÒòÙùüñª°", "ÕõÈèÌìÒòÙùüñª°"},
        {"  Évora  \t Ú ", "  Evora  \t U "},
        {"e\xCC\x81", "e\xCC\x81"}, // a combining accent is not a table letter
        {"plain text", "plain text"},
        {"\xF0\x9F\x98\x80é\xF0\x9D\x84\x9Eº", "\xF0\x9F\x98\x80"
                                               "e\xF0\x9D\x84\x9E "},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(SF_unAccent(q(in)), q(out));
    }
}

TEST(StringFunctions, UnAccentEqualsTheTwentyThreeReplaceAllCalls)
{
    // Parallel arrays: letters[k] becomes plain[k]. SF_unAccent must match these 23 SF_replaceAll
    // calls applied in order.
    const char16_t letters[23] = {0xC1, 0xE1, 0xC0, 0xE0, 0xC2, 0xE2, 0xC3, 0xE3, 0xC9, 0xE9, 0xCA, 0xEA,
                                  0xCD, 0xED, 0xD3, 0xF3, 0xD4, 0xF4, 0xDA, 0xFA, 0xC7, 0xE7, 0xBA};
    const char16_t plain[23] = {u'A', u'a', u'A', u'a', u'A', u'a', u'A', u'a', u'E', u'e', u'E', u'e',
                                u'I', u'i', u'O', u'o', u'O', u'o', u'U', u'u', u'C', u'c', u' '};
    // Every BMP character from U+00A0 to U+0110, and some others, in random texts.
    std::vector<char16_t> alphabet;
    // The alphabet covers the range around the table letters plus a few other characters. Among
    // them are two surrogate halves, which random placement may leave unpaired or reversed.
    for (char16_t c = 0xA0; c <= 0x110; ++c)
        alphabet.push_back(c);
    alphabet.insert(alphabet.end(), {u' ', u'a', u'\t', 0x0301, 0xD83D, 0xDE00});
    // A fixed seed makes the same 2000 texts every run, so a failure can be repeated.
    QRandomGenerator random(61);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // bounded(0, 20) gives lengths 0 to 19, so empty texts are among the inputs.
        const int length = random.bounded(0, 20);
        for (int i = 0; i < length; ++i)
            text.append(QChar(alphabet[random.bounded(static_cast<int>(alphabet.size()))]));
        QString expected = text;
        for (int k = 0; k < 23; ++k)
            expected = SF_replaceAll(expected, QString(QChar(letters[k])), QString(QChar(plain[k])));
        // Stops at the first mismatch and prints the text that caused it.
        ASSERT_EQ(SF_unAccent(text), expected) << text.toStdString();
    }
}

TEST(StringFunctions, UnAccentSharesAnUnchangedText)
{
    const QString text = QStringLiteral("nothing to fold here");
    // QString shares its data implicitly, so an unchanged result can point at the input's own
    // buffer.
    const QString folded = SF_unAccent(text);
    EXPECT_EQ(folded, text);
    EXPECT_EQ(folded.constData(), text.constData()); // no copy made
}

// ---- The rest of the family ----

TEST(StringFunctions, CountAndInstrRev)
{
    struct Case {
        const char* hay;
        const char* needle;
        int count;
        int instrRev;
    };
    // Overlapping occurrences each count, so aaaa holds aa three times. InstrRev gives the 1-based
    // start of the last occurrence. Matching is case-sensitive, and an empty needle gives 0 for
    // both.
    const std::vector<Case> cases = {
        {"aaaa", "aa", 3, 3},
        {"aaaa", "", 0, 0},
        {"abcabc", "bc", 2, 5},
        {"aaa", "aa", 2, 2},
        {"same", "same", 1, 1},
        {"abc", "x", 0, 0},
        {"abc", "", 0, 0},
        {"", "", 0, 0},
        {"", "a", 0, 0},
        {"ab", "abc", 0, 0},
        {"Aa", "a", 1, 2},
        // positions count a non-BMP character as one
        {"\xF0\x9F\x98\x80"
         "a\xF0\x9F\x98\x80"
         "a",
         "a", 2, 4},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 3, 3},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, 2},
        {"x\xF0\x9D\x84\x9E"
         "y\xF0\x9D\x84\x9E",
         "\xF0\x9D\x84\x9E", 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Haystack [") + c.hay + "] Needle [" + c.needle + "]");
        EXPECT_EQ(SF_count(q(c.hay), q(c.needle)), c.count);
        EXPECT_EQ(SF_InstrRev(q(c.hay), q(c.needle)), c.instrRev);
    }
}

TEST(StringFunctions, RemoveReplaceSplitTable)
{
    struct Case {
        const char* hay;
        const char* needle;
        const char* newNeedle;
        const char* remove;
        const char* removeRev;
        const char* removeAllOnce;
        const char* removeAll;
        const char* replace;
        const char* replaceRev;
        const char* splitLeft;
        const char* splitRight;
    };
    // Each column is one function on the row's inputs. For =x= with needle =, the first = is
    // removed or replaced by the plain forms and the last = by the Rev forms. splitLeft gives what
    // precedes the first =, which is empty, and splitRight what follows it. For aaa with aa, the
    // last occurrence starts at 2, so SF_replaceRev gives ab.
    const std::vector<Case> cases = {
        {"a-b-c", "-", "+", "ab-c", "a-bc", "abc", "abc", "a+b-c", "a-b+c", "a", "b-c"},
        {"a-b-c", "-", "-", "ab-c", "a-bc", "abc", "abc", "a-b-c", "a-b-c", "a", "b-c"},
        {"aabb", "ab", "", "ab", "ab", "ab", "", "ab", "ab", "a", "b"},
        {"key=value", "=", ":", "keyvalue", "keyvalue", "keyvalue", "keyvalue", "key:value", "key:value", "key",
         "value"},
        {"key=value", "#", ":", "key=value", "key=value", "key=value", "key=value", "key=value", "key=value",
         "key=value", "key=value"},
        {"abc", "", "x", "abc", "abc", "abc", "abc", "abc", "abc", "abc", "abc"},
        {"", "a", "b", "", "", "", "", "", "", "", ""},
        {"", "", "", "", "", "", "", "", "", "", ""},
        {"=x=", "=", "", "x=", "=x", "x", "x", "x=", "=x", "", "x="},
        {"abc", "abc", "z", "", "", "", "", "z", "z", "", ""},
        {"aaa", "aa", "b", "a", "a", "a", "a", "ba", "ab", "", "a"},
        {"\xF0\x9F\x98\x80-\xF0\x9F\x98\x80-", "\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E", "-\xF0\x9F\x98\x80-",
         "\xF0\x9F\x98\x80--", "--", "--", "\xF0\x9D\x84\x9E-\xF0\x9F\x98\x80-", "\xF0\x9F\x98\x80-\xF0\x9D\x84\x9E-",
         "", "-\xF0\x9F\x98\x80-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Haystack [") + c.hay + "] Needle [" + c.needle + "] NewNeedle [" + c.newNeedle + "]");
        const QString hay = q(c.hay);
        const QString needle = q(c.needle);
        const QString newNeedle = q(c.newNeedle);
        EXPECT_EQ(SF_remove(hay, needle), q(c.remove));
        EXPECT_EQ(SF_removeRev(hay, needle), q(c.removeRev));
        EXPECT_EQ(SF_removeAllOnce(hay, needle), q(c.removeAllOnce));
        EXPECT_EQ(SF_removeAll(hay, needle), q(c.removeAll));
        EXPECT_EQ(SF_replace(hay, needle, newNeedle), q(c.replace));
        EXPECT_EQ(SF_replaceRev(hay, needle, newNeedle), q(c.replaceRev));
        EXPECT_EQ(SF_splitLeft(hay, needle), q(c.splitLeft));
        EXPECT_EQ(SF_splitRight(hay, needle), q(c.splitRight));
    }
}

TEST(StringFunctions, UnSpaceCountWordsGetWord)
{
    struct Case {
        const char* hay;
        const char* unSpace;
        int words;
    };
    // Only U+0020 is a space: the ends are trimmed and each run shrinks to one space. Words are
    // the remaining spaces plus one, so tab-space-a-two spaces-tab leaves two spaces and three
    // words.
    const std::vector<Case> cases = {
        {"  a   b  ", "a b", 2},
        {"", "", 0},
        {" ", "", 0},
        {"     ", "", 0},
        {"a", "a", 1},
        {" a\tb ", "a\tb", 1}, // tabs are ordinary characters
        {"\t a  \t", "\t a \t", 3},
        {"one   two     three", "one two three", 3},
        {"\xF0\x9F\x98\x80  \xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80", 2},
        {"a\xC2\xA0 b", "a\xC2\xA0 b", 2}, // a no-break space is not a space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Haystack [") + c.hay + "]");
        EXPECT_EQ(SF_unSpace(q(c.hay)), q(c.unSpace));
        EXPECT_EQ(SF_countWords(q(c.hay)), c.words);
    }

    const QString three = QStringLiteral("  one   two  three ");
    // Words are numbered from 1 after spaces are squeezed. Zero, negatives and numbers past the
    // last word, the int extremes included, give an empty text.
    EXPECT_EQ(SF_getWord(three, 1), QStringLiteral("one"));
    EXPECT_EQ(SF_getWord(three, 2), QStringLiteral("two"));
    EXPECT_EQ(SF_getWord(three, 3), QStringLiteral("three"));
    EXPECT_EQ(SF_getWord(three, 0), QString());
    EXPECT_EQ(SF_getWord(three, -1), QString());
    EXPECT_EQ(SF_getWord(three, 4), QString());
    EXPECT_EQ(SF_getWord(three, INT32_MAX), QString());
    EXPECT_EQ(SF_getWord(three, INT32_MIN), QString());
    EXPECT_EQ(SF_getWord(QStringLiteral("  solo  "), 1), QStringLiteral("solo"));
    EXPECT_EQ(SF_getWord(QStringLiteral("  solo  "), 2), QString());
    EXPECT_EQ(SF_getWord(QString(), 1), QString());
    EXPECT_EQ(SF_getWord(QStringLiteral("   "), 1), QString());
    // A word may hold a character outside the BMP, and a tab does not end a word.
    EXPECT_EQ(SF_getWord(q("a \xF0\x9F\x98\x80x b"), 2), q("\xF0\x9F\x98\x80x"));
    EXPECT_EQ(SF_getWord(QStringLiteral("a\tb c"), 1), QStringLiteral("a\tb"));
}

// ---- A literal transcription of the documented algorithms, 1-based positions, whole characters ----

namespace literal {

using Text = std::u32string;

// Decodes UTF-16 into code points, so a character outside the BMP is one element. Element indices
// then match the 1-based character positions the algorithms use.
Text fromQ(const QString& s)
{
    const QList<uint> ucs4 = s.toUcs4();
    return Text(ucs4.begin(), ucs4.end());
}

// The first occurrence at or after position s (1-based), 0 for none.
int findFrom(const Text& text, const Text& needle, int s)
{
    // A start past the end finds nothing. Without this check an empty needle would match at size +
    // 1, and larger starts would make compare throw std::out_of_range.
    if (s > static_cast<int>(text.size()))
        return 0;
    // p runs while the needle still fits. For a text of 4 and a needle of 2, that is p = s up to
    // 3.
    for (int p = s; p + static_cast<int>(needle.size()) - 1 <= static_cast<int>(text.size()); ++p) {
        if (text.compare(static_cast<std::size_t>(p - 1), needle.size(), needle) == 0)
            return p;
    }
    return 0;
}

bool occurs(const Text& text, const Text& needle)
{
    return findFrom(text, needle, 1) > 0;
}

Text before(const Text& t, int p) // the characters before position p
{
    return t.substr(0, static_cast<std::size_t>(p - 1));
}

Text from(const Text& t, int p) // the characters from position p on
{
    // A position past the end gives an empty text instead of calling substr beyond size, which
    // throws.
    return p - 1 >= static_cast<int>(t.size()) ? Text() : t.substr(static_cast<std::size_t>(p - 1));
}

// One pass: after each replacement the search resumes just past the inserted text. With aaaa and
// aa replaced by a, p = 1 gives aaa and start 2, p = 2 gives aa and start 3, and 3 is past the
// end, so the result is aa.
Text replaceAllOnce(const Text& hay, const Text& needle, const Text& newNeedle)
{
    if (needle.empty() || newNeedle == needle)
        return hay;
    Text work = hay;
    int start = 1;
    for (;;) {
        const int p = findFrom(work, needle, start);
        if (p == 0)
            return work;
        work = before(work, p) + newNeedle + from(work, p + static_cast<int>(needle.size()));
        // With an empty newNeedle, start stays at p, so characters that close up around a removal
        // are searched again. aabbab with ab removed gives abab, then ab; the ab now at position 1
        // lies before start and stays.
        start = p + static_cast<int>(newNeedle.size());
    }
}

// Repeats passes until no needle is left. If newNeedle contains the needle, every pass would leave
// occurrences and the loop could never end, so one pass is the result.
Text replaceAll(const Text& hay, const Text& needle, const Text& newNeedle)
{
    if (needle.empty())
        return hay;
    if (occurs(newNeedle, needle))
        return replaceAllOnce(hay, needle, newNeedle);
    Text t = hay;
    while (occurs(t, needle))
        t = replaceAllOnce(t, needle, newNeedle);
    return t;
}

// The text before the first occurrence, or the whole haystack when the needle is empty or absent.
Text splitLeft(const Text& hay, const Text& needle)
{
    if (needle.empty() || !occurs(hay, needle))
        return hay;
    return before(hay, findFrom(hay, needle, 1));
}

// The text after the first occurrence ends, or the whole haystack when the needle is empty or
// absent.
Text splitRight(const Text& hay, const Text& needle)
{
    if (needle.empty() || !occurs(hay, needle))
        return hay;
    return from(hay, findFrom(hay, needle, 1) + static_cast<int>(needle.size()));
}

// Cuts out the first occurrence by joining what lies on either side of it.
Text remove(const Text& hay, const Text& needle)
{
    if (!needle.empty() && occurs(hay, needle))
        return splitLeft(hay, needle) + splitRight(hay, needle);
    return hay;
}

// A newNeedle equal to the needle leaves the haystack unchanged, like a needle that is empty or
// absent.
Text replace(const Text& hay, const Text& needle, const Text& newNeedle)
{
    if (!needle.empty() && newNeedle != needle && occurs(hay, needle))
        return splitLeft(hay, needle) + newNeedle + splitRight(hay, needle);
    return hay;
}

// Tries start positions from the last character backwards, so the first hit is the rightmost
// occurrence. For aaa and aa, start 3 finds nothing and start 2 returns 2.
int instrRev(const Text& hay, const Text& needle)
{
    if (needle.empty() || !occurs(hay, needle))
        return 0;
    if (hay == needle)
        return 1;
    for (int s = static_cast<int>(hay.size()); s >= 1; --s) {
        if (const int p = findFrom(hay, needle, s))
            return p;
    }
    return 0;
}

// Cuts out the last occurrence found by instrRev.
Text removeRev(const Text& hay, const Text& needle)
{
    const int p = needle.empty() ? 0 : instrRev(hay, needle);
    if (p > 0)
        return before(hay, p) + from(hay, p + static_cast<int>(needle.size()));
    return hay;
}

// Puts newNeedle in place of the last occurrence, unless the needle is empty or equal to
// newNeedle.
Text replaceRev(const Text& hay, const Text& needle, const Text& newNeedle)
{
    const int p = (needle.empty() || newNeedle == needle) ? 0 : instrRev(hay, needle);
    if (p > 0)
        return before(hay, p) + newNeedle + from(hay, p + static_cast<int>(needle.size()));
    return hay;
}

// Like a single replace pass with an empty replacement: start stays at p, so joins across a
// removal are checked. aabb gives ab, which this single pass leaves and removeAll then removes.
Text removeAllOnce(const Text& hay, const Text& needle)
{
    if (needle.empty())
        return hay;
    Text t = hay;
    int start = 1;
    for (;;) {
        const int p = findFrom(t, needle, start);
        if (p == 0)
            return t;
        t = before(t, p) + from(t, p + static_cast<int>(needle.size()));
        start = p;
    }
}

// Repeats removal passes until the needle no longer occurs. Removing never inserts text, so the
// text gets shorter each time and the loop ends.
Text removeAll(const Text& hay, const Text& needle)
{
    if (needle.empty())
        return hay;
    Text t = hay;
    while (occurs(t, needle))
        t = removeAllOnce(t, needle);
    return t;
}

// Tests every start position, so overlapping occurrences each count. Near the end, compare sees
// fewer characters than the needle and so fails to match.
int count(const Text& hay, const Text& needle)
{
    if (needle.empty() || !occurs(hay, needle))
        return 0;
    int n = 0;
    for (int i = 1; i <= static_cast<int>(hay.size()); ++i) {
        if (hay.compare(static_cast<std::size_t>(i - 1), needle.size(), needle) == 0)
            ++n;
    }
    return n;
}

// Trims spaces at both ends, then halves runs of spaces until none are doubled. Repeating is
// needed because one pass over a   b (three spaces) leaves two spaces.
Text unSpace(const Text& hay)
{
    if (hay.empty())
        return hay;
    std::size_t b = 0;
    std::size_t e = hay.size();
    while (b < e && hay[b] == U' ')
        ++b;
    while (e > b && hay[e - 1] == U' ')
        --e;
    Text t = hay.substr(b, e - b);
    while (occurs(t, U"  "))
        t = replaceAllOnce(t, U"  ", U" ");
    return t;
}

int countWords(const Text& hay)
{
    const Text t = unSpace(hay);
    if (t.empty())
        return 0;
    // After unSpace, words are separated by exactly one space, so the word count is the number of
    // spaces plus one.
    return 1 + count(t, U" ");
}

// Drops the first number - 1 words by cutting after each leading space, then keeps what precedes
// the next space.
Text getWord(const Text& hay, int number)
{
    Text t = unSpace(hay);
    if (t.empty())
        return t;
    if (number <= 0)
        return Text();
    const int w = countWords(t);
    // This also covers numbers past the last word. With a single word, the squeezed text is that
    // word.
    if (w < number)
        return Text();
    if (w == 1)
        return t;
    for (int k = 0; k < number - 1; ++k)
        t = from(t, findFrom(t, U" ", 1) + 1);
    if (occurs(t, U" "))
        t = before(t, findFrom(t, U" ", 1));
    return t;
}

} // namespace literal

TEST(StringFunctions, AgreesWithTheLiteralAlgorithms)
{
    const QString smileText = smile();
    const QString clefText = q(kClef);
    // Two letters, a space and two characters outside the BMP, so the random texts produce
    // repeats, overlaps, runs of spaces and surrogate pairs.
    const QStringList alphabet = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" "), smileText, clefText};
    // A fixed seed gives the same 20000 rounds every run.
    QRandomGenerator random(2024);
    const auto make = [&](int maxLength) {
        QString s;
        // Lengths run from 0 to maxLength characters. A non-BMP pick adds two UTF-16 units but one
        // character.
        const int length = random.bounded(0, maxLength + 1);
        for (int i = 0; i < length; ++i)
            s += alphabet.at(random.bounded(static_cast<int>(alphabet.size())));
        return s;
    };
    const auto same = [](const QString& actual, const literal::Text& expected) {
        // Compares in code points, the unit the literal algorithms work in.
        return literal::fromQ(actual) == expected;
    };
    for (int round = 0; round < 20000; ++round) {
        const QString hay = make(9);
        const QString needle = make(3);
        const QString newNeedle = make(4);
        // Numbers from -1 to 5 cover invalid, first, middle and past-last words for haystacks of
        // up to 9 characters.
        const int number = random.bounded(-1, 6);
        const literal::Text h = literal::fromQ(hay);
        const literal::Text n = literal::fromQ(needle);
        const literal::Text nn = literal::fromQ(newNeedle);
        SCOPED_TRACE(("Haystack [" + hay + "] Needle [" + needle + "] NewNeedle [" + newNeedle + "] Number " +
                      QString::number(number))
                         .toStdString());
        // Stops at the first disagreement, with the trace showing the inputs.
        ASSERT_TRUE(same(SF_replaceAllOnce(hay, needle, newNeedle), literal::replaceAllOnce(h, n, nn)));
        ASSERT_TRUE(same(SF_replaceAll(hay, needle, newNeedle), literal::replaceAll(h, n, nn)));
        ASSERT_TRUE(same(SF_replace(hay, needle, newNeedle), literal::replace(h, n, nn)));
        ASSERT_TRUE(same(SF_replaceRev(hay, needle, newNeedle), literal::replaceRev(h, n, nn)));
        ASSERT_TRUE(same(SF_remove(hay, needle), literal::remove(h, n)));
        ASSERT_TRUE(same(SF_removeRev(hay, needle), literal::removeRev(h, n)));
        ASSERT_TRUE(same(SF_removeAllOnce(hay, needle), literal::removeAllOnce(h, n)));
        ASSERT_TRUE(same(SF_removeAll(hay, needle), literal::removeAll(h, n)));
        ASSERT_TRUE(same(SF_splitLeft(hay, needle), literal::splitLeft(h, n)));
        ASSERT_TRUE(same(SF_splitRight(hay, needle), literal::splitRight(h, n)));
        ASSERT_TRUE(same(SF_unSpace(hay), literal::unSpace(h)));
        ASSERT_TRUE(same(SF_getWord(hay, number), literal::getWord(h, number)));
        ASSERT_EQ(SF_count(hay, needle), literal::count(h, n));
        ASSERT_EQ(SF_InstrRev(hay, needle), literal::instrRev(h, n));
        ASSERT_EQ(SF_countWords(hay), literal::countWords(h));
        // SF_isNothing must hold exactly when the haystack has no characters.
        ASSERT_EQ(SF_isNothing(hay), h.empty());
    }
}

} // namespace
