// The string functions' self-test: its four input boxes and its "Results" box.

#include "../TestDialogs.h"

#include "gui/ui/SfTest.h"

#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

// Four queued answers fill the boxes in the order they are asked, and the numeric answer 2.5 shows
// as 2 on the Number line.
TEST(SelfTestBoxes, AsksFourTimesThenShowsTheResultsLineByLine)
{
    TestDialogs dialogs;
    dialogs.texts = {QStringLiteral("aaaa"), QStringLiteral("aa"), QStringLiteral("b"), QStringLiteral("2.5")};
    SF_Test(dialogs);

    EXPECT_EQ(dialogs.inputs, (QList<TestDialogs::Shown>{{"Enter the Haystack string", "SF_Test Input 1 of 4"},
                                                         {"Enter the Needle string", "SF_Test Input 2 of 4"},
                                                         {"Enter the NewNeedle string", "SF_Test Input 3 of 4"},
                                                         {"Enter a numeric parameter", "SF_Test Input 4 of 4"}}));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Results"));
    const QStringList lines = dialogs.messages[0].text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 23);
    EXPECT_FALSE(dialogs.messages[0].text.contains(QLatin1Char('\n')));
    EXPECT_EQ(lines[0], QStringLiteral("Parameters:"));
    EXPECT_EQ(lines[1], QStringLiteral("Haystack: [aaaa]"));
    EXPECT_EQ(lines[4], QStringLiteral("Number: [2]"));
    EXPECT_EQ(lines[5], QString());
    // 3 means overlapping matches count: "aa" starts at positions 0, 1 and 2 of "aaaa".
    EXPECT_EQ(lines[7], QStringLiteral("1. SF_count: [3]"));
    EXPECT_EQ(lines[22], QStringLiteral("16. SF_unSpace: [aaaa]"));
}

TEST(SelfTestBoxes, CancelledBoxesGiveEmptyInputsAndNumberZero)
{
    TestDialogs dialogs;
    // No texts are queued, so every box acts as cancelled and gives an empty string.
    SF_Test(dialogs);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QStringList lines = dialogs.messages[0].text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 23);
    EXPECT_EQ(lines[1], QStringLiteral("Haystack: []"));
    EXPECT_EQ(lines[4], QStringLiteral("Number: [0]"));
    // The fifth result reads True once every input is empty.
    EXPECT_EQ(lines[11], QStringLiteral("5. SF_isNothing: [True]"));
}

} // namespace
} // namespace cartolin::test
