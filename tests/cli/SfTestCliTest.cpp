// cartolin-cli sf-test: the whole output for a few inputs, the usage error and --help.
#include "TestHelpers.h"
#include "core/strings/StringFunctions.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The report is compared as bytes: the command must print UTF-8 exactly (with the system's line ends).
struct Outcome {
    // Stays at -1 unless the helper fills in a status.
    int exitCode = -1;
    // Stdout with line ends converted to line feeds, so the expected text is the same on every
    // platform.
    QByteArray out;
    QByteArray err;
    // Kept unconverted so that the Windows check can count the carriage returns.
    QByteArray rawOut; // as written, with the system's line ends
};

// Wraps the shared process runner, converting stdout and stderr to line feeds while also keeping
// the raw stdout.
Outcome runCli(const QStringList& args)
{
    const cartolin::test::CliOutcome outcome = cartolin::test::runCli(args);
    return {outcome.exitCode, cartolin::test::withLineFeeds(outcome.rawOut),
            cartolin::test::withLineFeeds(outcome.rawErr), outcome.rawOut};
}

// sf-test takes exactly four positional arguments after the command name, in this order.
QStringList sfTest(const QString& hay, const QString& needle, const QString& newNeedle, const QString& number)
{
    return {QStringLiteral("sf-test"), hay, needle, newNeedle, number};
}

TEST(SfTestCli, WordsAndReplacements)
{
    // NUMBER " 2.5 " is printed as 2. Positions are 1-based. For example, the last "o" in "  one
    // two  three " is at 11, and word 2 is "two".
    const Outcome outcome = runCli(sfTest(QStringLiteral("  one   two  three "), QStringLiteral("o"),
                                          QStringLiteral("0"), QStringLiteral(" 2.5 ")));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, QByteArray());
    EXPECT_EQ(outcome.out, QByteArray("Parameters:\n"
                                      "Haystack: [  one   two  three ]\n"
                                      "Needle: [o]\n"
                                      "NewNeedle: [0]\n"
                                      "Number: [2]\n"
                                      "\n"
                                      "Results:\n"
                                      "1. SF_count: [2]\n"
                                      "2. SF_countWords: [3]\n"
                                      "3. SF_getWord: [two]\n"
                                      "4. SF_InstrRev: [11]\n"
                                      "5. SF_isNothing: [False]\n"
                                      "6. SF_remove: [  ne   two  three ]\n"
                                      "7. SF_removeRev: [  one   tw  three ]\n"
                                      "8. SF_removeAllOnce: [  ne   tw  three ]\n"
                                      "9. SF_removeAll: [  ne   tw  three ]\n"
                                      "10. SF_replace: [  0ne   two  three ]\n"
                                      "11. SF_replaceRev: [  one   tw0  three ]\n"
                                      "12. SF_replaceAllOnce: [  0ne   tw0  three ]\n"
                                      "13. SF_replaceAll: [  0ne   tw0  three ]\n"
                                      "14. SF_splitLeft: [  ]\n"
                                      "15. SF_splitRight: [ne   two  three ]\n"
                                      "16. SF_unSpace: [one two three]\n"));
#ifdef _WIN32
    // On Windows every line feed must be preceded by a carriage return, so the count of "\r\n"
    // equals the count of '\n'.
    EXPECT_EQ(outcome.rawOut.count("\r\n"), outcome.rawOut.count('\n')) << "the help promises CR LF on Windows";
#else
    // Everywhere else the raw output must already use plain line feeds.
    EXPECT_EQ(outcome.rawOut, outcome.out);
#endif
}

TEST(SfTestCli, NonNumericNumberAndNonBmpText)
{
    // 😀 is one character: positions count it once. The NUMBER "two" reads as 0.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Positions count characters, not bytes or UTF-16 units. In the haystack (😀, a, space, 😀, 😀,
    // a), the last 😀 is at 5. NUMBER "two" becomes 0, so getWord returns an empty string.
    const Outcome outcome = runCli(sfTest(smile + QStringLiteral("a ") + smile + smile + QStringLiteral("a"), smile,
                                          QString::fromUtf8("é"), QStringLiteral("two")));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, QByteArray());
    EXPECT_EQ(outcome.out, QByteArray("Parameters:\n"
                                      "Haystack: [\xF0\x9F\x98\x80"
                                      "a \xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                      "a]\n"
                                      "Needle: [\xF0\x9F\x98\x80]\n"
                                      "NewNeedle: [\xC3\xA9]\n"
                                      "Number: [0]\n"
                                      "\n"
                                      "Results:\n"
                                      "1. SF_count: [3]\n"
                                      "2. SF_countWords: [2]\n"
                                      "3. SF_getWord: []\n"
                                      "4. SF_InstrRev: [5]\n"
                                      "5. SF_isNothing: [False]\n"
                                      "6. SF_remove: [a \xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                      "a]\n"
                                      "7. SF_removeRev: [\xF0\x9F\x98\x80"
                                      "a \xF0\x9F\x98\x80"
                                      "a]\n"
                                      "8. SF_removeAllOnce: [a a]\n"
                                      "9. SF_removeAll: [a a]\n"
                                      "10. SF_replace: [\xC3\xA9"
                                      "a \xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                      "a]\n"
                                      "11. SF_replaceRev: [\xF0\x9F\x98\x80"
                                      "a \xF0\x9F\x98\x80\xC3\xA9"
                                      "a]\n"
                                      "12. SF_replaceAllOnce: [\xC3\xA9"
                                      "a \xC3\xA9\xC3\xA9"
                                      "a]\n"
                                      "13. SF_replaceAll: [\xC3\xA9"
                                      "a \xC3\xA9\xC3\xA9"
                                      "a]\n"
                                      "14. SF_splitLeft: []\n"
                                      "15. SF_splitRight: [a \xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                      "a]\n"
                                      "16. SF_unSpace: [\xF0\x9F\x98\x80"
                                      "a \xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                      "a]\n"));
}

TEST(SfTestCli, EmptyInputs)
{
    const Outcome outcome = runCli(sfTest(QString(), QString(), QString(), QString()));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, QByteArray());
    // The command prints the library's report, one line feed after every line.
    EXPECT_EQ(outcome.out, (cartolin::SF_TestReport({}, {}, {}, 0, QStringLiteral("\n")) + u'\n').toUtf8());
}

TEST(SfTestCli, ArgumentsThatLookLikeOptionsAreTakenAsTheyStand)
{
    // Arguments after sf-test are read as positional values, even when they look like options.
    // "-1e0" is read as the number -1.
    const Outcome outcome =
        runCli(sfTest(QStringLiteral("--help"), QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("-1e0")));
    EXPECT_EQ(outcome.exitCode, 0);
    const QList<QByteArray> lines = outcome.out.split('\n');
    // Splitting the 23 lines on '\n' leaves one empty part after the final line feed, giving 24
    // entries.
    ASSERT_EQ(lines.size(), 24); // 23 lines and the empty rest after the final line feed
    EXPECT_EQ(lines.at(1), QByteArray("Haystack: [--help]"));
    EXPECT_EQ(lines.at(4), QByteArray("Number: [-1]"));
    EXPECT_EQ(lines.at(16), QByteArray("10. SF_replace: [+-help]"));
    EXPECT_EQ(lines.at(19), QByteArray("13. SF_replaceAll: [++help]"));
    EXPECT_EQ(lines.at(23), QByteArray());
}

TEST(SfTestCli, WrongNumberOfArguments)
{
    // The three cases have zero, three and five positional arguments; each must exit with 2.
    for (const QStringList& args :
         {QStringList{QStringLiteral("sf-test")},
          QStringList{QStringLiteral("sf-test"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
          QStringList{QStringLiteral("sf-test"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                      QStringLiteral("1"), QStringLiteral("e")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Outcome outcome = runCli(args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, QByteArray());
        EXPECT_TRUE(outcome.err.startsWith("cartolin-cli: ")) << outcome.err.toStdString();
        EXPECT_EQ(outcome.err.count('\n'), 1);
        // The single error line also ends with a line feed.
        EXPECT_TRUE(outcome.err.endsWith('\n'));
    }
}

TEST(SfTestCli, Help)
{
    // Both spellings print the usage to stdout and exit with 0.
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Outcome outcome = runCli({QStringLiteral("sf-test"), option});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, QByteArray());
        EXPECT_TRUE(outcome.out.startsWith("Usage: cartolin-cli sf-test HAYSTACK NEEDLE NEWNEEDLE NUMBER\n"))
            << outcome.out.toStdString();
    }
}

} // namespace
