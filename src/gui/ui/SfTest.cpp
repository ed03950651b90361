/*
 * Runs the string functions' self-test. Four input boxes with no owner collect the haystack,
 * needle, new needle and a number, and one box shows the report.
 */
#include "gui/ui/SfTest.h"

#include "core/strings/StringFunctions.h"
#include "gui/ui/Dialogs.h"

namespace cartolin {

void SF_Test(Dialogs& dialogs)
{
    // Each box is asked even if an earlier one was cancelled, because a cancel only gives an empty
    // text.
    const QString Haystack =
        dialogs.inputText(nullptr, QStringLiteral("Enter the Haystack string"), QStringLiteral("SF_Test Input 1 of 4"));
    const QString Needle =
        dialogs.inputText(nullptr, QStringLiteral("Enter the Needle string"), QStringLiteral("SF_Test Input 2 of 4"));
    const QString NewNeedle = dialogs.inputText(nullptr, QStringLiteral("Enter the NewNeedle string"),
                                                QStringLiteral("SF_Test Input 3 of 4"));
    const QString numberText =
        dialogs.inputText(nullptr, QStringLiteral("Enter a numeric parameter"), QStringLiteral("SF_Test Input 4 of 4"));
    const int Number = SF_TestNumber(numberText);
    dialogs.inform(nullptr, SF_TestReport(Haystack, Needle, NewNeedle, Number, QStringLiteral("\r")),
                   QStringLiteral("Results"));
}

} // namespace cartolin
