// SF_Test's number (SF_TestNumber) and its results message (SF_TestReport).
#include "core/strings/StringFunctions.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cartolin;

namespace {

// Reads a text into an int. Surrounding whitespace is ignored, and signs, decimals and exponents
// are accepted. Exact halves round to the even neighbour, so 25e-1 is 2.5 and gives 2, and 35E-1
// gives 4. A text that is out of int range after rounding, or not wholly a number, gives 0.
TEST(SfTestNumber, Table)
{
    // INT_MIN is spelled -2147483647 - 1 because 2147483648 does not fit an int, so -2147483648
    // would be the negation of a wider type. A zero mantissa gives 0 whatever its exponent, as in
    // 0e999999999999.
    const std::vector<std::pair<const char*, int>> cases = {
        {"0", 0},
        {"7", 7},
        {"+7", 7},
        {"-7", -7},
        {"  12  ", 12},
        {"\t-3\n", -3},
        {"2.5", 2}, // halves go to the even neighbour
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {"1.5", 2},
        {"2.5000001", 3}, // above the half
        {"2.4999999", 2},
        {"2.50000000000000000000001", 3}, // exact on the decimal text, not a double
        {".5", 0},
        {".51", 1},
        {"5.", 5},
        {"-.7", -1},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1.5e1", 15},
        {"25e-1", 2},
        {"35E-1", 4},
        {"1e+2", 100},
        {"123456e-3", 123},
        {"0e999999999999", 0},
        {"0.0000", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483647.4", 2147483647},
        {"2147483647.5", 0},                // rounds to 2147483648: outside the range
        {"-2147483648.5", -2147483647 - 1}, // the even neighbour is in range
        {"-2147483648.6", 0},
        {"2147483648", 0},
        {"99999999999", 0},
        {"1e10", 0},
        {"1e-999999999999", 0},
        {"0000000000000000000042", 42},
        // not a number
        {"", 0},
        {" ", 0},
        {"abc", 0},
        {"12abc", 0},
        {"1 2", 0},
        {"1,5", 0},
        {"+", 0},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {"1e", 0},
        {"1e+", 0},
        {"--1", 0},
        {"1.2.3", 0},
        {"1d2", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"\xD9\xA3", 0}, // ARABIC-INDIC DIGIT THREE: only 0 to 9 are digits
    };
    for (const auto& [text, number] : cases) {
        // Brackets around the text keep leading and trailing whitespace visible in a failing
        // case's trace.
        SCOPED_TRACE(std::string("[") + text + "]");
        EXPECT_EQ(SF_TestNumber(QString::fromUtf8(text)), number);
    }
}

// Haystack with two leading spaces, inner runs of spaces and one trailing space, Needle o, Number
// 2. SF_InstrRev gives 11, the 1-based position of the o in two, since three has none.
// SF_splitLeft gives the two spaces before the first o.
TEST(SfTestReport, ExampleInputs)
{
    // Four parameter lines, a blank line, a Results heading and sixteen numbered results, joined
    // by the caller's line break with none after the last.
    const QString expected = QStringLiteral("Parameters:\r"
                                            "Haystack: [  one   two  three ]\r"
                                            "Needle: [o]\r"
                                            "NewNeedle: [0]\r"
                                            "Number: [2]\r"
                                            "\r"
                                            "Results:\r"
                                            "1. SF_count: [2]\r"
                                            "2. SF_countWords: [3]\r"
                                            "3. SF_getWord: [two]\r"
                                            "4. SF_InstrRev: [11]\r"
                                            "5. SF_isNothing: [False]\r"
                                            "6. SF_remove: [  ne   two  three ]\r"
                                            "7. SF_removeRev: [  one   tw  three ]\r"
                                            "8. SF_removeAllOnce: [  ne   tw  three ]\r"
                                            "9. SF_removeAll: [  ne   tw  three ]\r"
                                            "10. SF_replace: [  0ne   two  three ]\r"
                                            "11. SF_replaceRev: [  one   tw0  three ]\r"
                                            "12. SF_replaceAllOnce: [  0ne   tw0  three ]\r"
                                            "13. SF_replaceAll: [  0ne   tw0  three ]\r"
                                            "14. SF_splitLeft: [  ]\r"
                                            "15. SF_splitRight: [ne   two  three ]\r"
                                            "16. SF_unSpace: [one two three]");
    // The Number is passed as 2 directly and the break text is \r. Every result shown is computed
    // from these four inputs.
    EXPECT_EQ(SF_TestReport(QStringLiteral("  one   two  three "), QStringLiteral("o"), QStringLiteral("0"), 2,
                            QStringLiteral("\r")),
              expected);
}

TEST(SfTestReport, AllInputsEmpty)
{
    // Cancelling every box: four empty inputs, Number 0.
    const QString expected = QStringLiteral("Parameters:\n"
                                            "Haystack: []\n"
                                            "Needle: []\n"
                                            "NewNeedle: []\n"
                                            "Number: [0]\n"
                                            "\n"
                                            "Results:\n"
                                            "1. SF_count: [0]\n"
                                            "2. SF_countWords: [0]\n"
                                            "3. SF_getWord: []\n"
                                            "4. SF_InstrRev: [0]\n"
                                            "5. SF_isNothing: [True]\n"
                                            "6. SF_remove: []\n"
                                            "7. SF_removeRev: []\n"
                                            "8. SF_removeAllOnce: []\n"
                                            "9. SF_removeAll: []\n"
                                            "10. SF_replace: []\n"
                                            "11. SF_replaceRev: []\n"
                                            "12. SF_replaceAllOnce: []\n"
                                            "13. SF_replaceAll: []\n"
                                            "14. SF_splitLeft: []\n"
                                            "15. SF_splitRight: []\n"
                                            "16. SF_unSpace: []");
    // SF_TestNumber of an empty text gives 0, which the report prints as Number: [0]. SF_isNothing
    // is the only result that is True here.
    EXPECT_EQ(SF_TestReport(QString(), QString(), QString(), SF_TestNumber(QString()), QStringLiteral("\n")), expected);
}

// A tab in the Haystack and a closing bracket as NewNeedle show that texts are put in the report
// as they are. SF_replace therefore prints a, a tab and ] inside the brackets.
TEST(SfTestReport, TwentyThreeLinesAndNoFinalBreak)
{
    const QString report =
        SF_TestReport(QStringLiteral("a\tb"), QStringLiteral("b"), QStringLiteral("]"), -5, QStringLiteral("\r"));
    // Splitting gives one more piece than there are breaks. So 23 pieces means 22 breaks, and a
    // final break would have added an empty 24th piece.
    const QStringList lines = report.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 23);
    // A negative Number is printed as given. Piece 5 is the empty line between the parameters and
    // the results.
    EXPECT_EQ(lines.at(4), QStringLiteral("Number: [-5]"));
    EXPECT_EQ(lines.at(5), QString());
    // No word has number -5, so SF_getWord shows empty brackets.
    EXPECT_EQ(lines.at(9), QStringLiteral("3. SF_getWord: []"));
    EXPECT_EQ(lines.at(16), QStringLiteral("10. SF_replace: [a\t]]"));
    // SF_unSpace leaves the tab, since only spaces are squeezed.
    EXPECT_TRUE(report.endsWith(QStringLiteral("16. SF_unSpace: [a\tb]")));
}

} // namespace
