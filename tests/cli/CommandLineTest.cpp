// cartolin-cli without a command it knows: wrong usage, told on stderr, exit status 2.
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// Both cases must exit with 2 and leave stdout empty, whatever else they print.
TEST(CommandLine, NoKnownCommandIsWrongUsage)
{
    struct Case {
        QStringList args;
        QString said;
    };
    for (const Case& c : {Case{{QStringLiteral("frobnicate"), QStringLiteral("--help")},
                               QStringLiteral("cartolin-cli: unknown command 'frobnicate' (see --help)\n")},
                          Case{{}, QStringLiteral("Usage: cartolin-cli COMMAND [OPTIONS]\n")}}) {
        // The trace names the failing case by its arguments; for the case with no arguments it is
        // empty.
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const test::CliOutcome outcome = test::runCli(c.args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.out.isEmpty());
        // Only the start of stderr is compared, so text after the quoted line does not matter.
        EXPECT_TRUE(outcome.err.startsWith(c.said)) << outcome.err.toStdString();
    }
}

} // namespace
