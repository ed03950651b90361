#include "cli/Commands.h"
#include "cli/OptionParsing.h"

#include "core/strings/StringFunctions.h"

#include <cstdio>

// cartolin-cli sf-test: the self-test of the string functions (SF_Test) with the four
// inputs taken from the command line instead of input boxes, and the results message printed on
// stdout instead of shown in a message box.

namespace {

// stdout is in text mode: Windows' C library ends each line with CR LF.
#ifdef _WIN32
#define SF_TEST_LINE_END "a carriage return and a line feed"
#else
#define SF_TEST_LINE_END "a line feed"
#endif

const char* const kSfTestUsage = R"(Usage: cartolin-cli sf-test HAYSTACK NEEDLE NEWNEEDLE NUMBER

Shows what the string functions make of four inputs: the four inputs, then the results of
sixteen SF_ operations, one per line, each value between "[" and "]".

NUMBER is a number in plain decimal notation (optional sign, fraction and exponent), rounded
half to even to a 32-bit integer; any other text, or a number outside the 32-bit range, gives 0.
Give an empty input as "". Every argument is taken as it stands, even one that begins with "-".

Options:
  -h, --help  show this help (only as the sole argument)

The report is written in UTF-8, lines ended by )" SF_TEST_LINE_END R"(.
Exit status: 0 done, 2 wrong usage.
)";

} // namespace

int cartolin::cli::sfTest(const QStringList& args)
{
    if (args.size() == 1 && (args.first() == QLatin1String("-h") || args.first() == QLatin1String("--help"))) {
        std::fputs(kSfTestUsage, stdout);
        return 0;
    }
    if (args.size() != 4)
        throw UsageError{QStringLiteral("sf-test takes 4 arguments, HAYSTACK NEEDLE NEWNEEDLE NUMBER, not %1 "
                                        "(see sf-test --help)")
                             .arg(args.size())};
    const QString report =
        SF_TestReport(args.at(0), args.at(1), args.at(2), SF_TestNumber(args.at(3)), QStringLiteral("\n"));
    const QByteArray bytes = report.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}
