/*
 * Turns a refused wizard check into its message box text. Each refusal kind has one sentence. The
 * offending entry from check.subject and names from Choices fill its %1 and %2 places.
 */
#include "gui/wizard/RefusalMessages.h"

#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"

#include "gui/wizard/DayForm.h"

namespace cartolin {

QString refusalMessage(const StepCheck& check, const Choices& choices)
{
    // An accepted check has no message and gets an empty string.
    if (check.accepted())
        return {};
    // Reached only for a refused check, so refusal is then dereferenced.
    switch (*check.refusal) {
    case StepRefusal::NoDataSource:
        return QStringLiteral("Select a Valid Data Source file");
    case StepRefusal::NoSystem:
        return QStringLiteral("Pick a system for the shapefile");
    case StepRefusal::NoPromoter:
        return QStringLiteral("Pick a promoter");
    case StepRefusal::OnePromoterForCampaign:
        return QStringLiteral("For Campaign Shapes, you must pick only one Promoter");
    case StepRefusal::PromoterOutsideSystem:
        return QStringLiteral(
                   "The promoter '%1' does not work in the system '%2'. Take it out of the chosen promoters.")
            .arg(check.subject, choices.SystemName);
    case StepRefusal::NoCampaignType:
        return QStringLiteral("Pick a campaign type for the shapefile");
    case StepRefusal::UnknownCampaignType:
        return QStringLiteral(
                   "There is no campaign type named '%1' in the database. Pick a campaign type from the list.")
            .arg(check.subject);
    case StepRefusal::NoDay:
        return QStringLiteral("Pick the day(s) with the desired values for shapefile");
    case StepRefusal::DayWithoutSamples:
        return QStringLiteral("There are no samples of '%1' on '%2'. Take the day out of the chosen days.")
            .arg(choices.CampaignTypeName, dayText(QDate::fromString(check.subject, Qt::ISODate)));
    case StepRefusal::NoParameter:
        return QStringLiteral("Pick the Parameter(s) to be designed in the Shapefile");
    case StepRefusal::UnmeasuredParameter:
        return QStringLiteral("The entry '%1' names no parameter that the chosen promoters measure, so no shape can "
                              "be made for it. Take it out of the chosen parameters.")
            .arg(check.subject);
    case StepRefusal::ShapeNamesClash:
        // For a name clash the full text arrives ready-made in subject and is shown as it stands.
        return check.subject;
    }
    // A refusal value outside the cases above gives empty text.
    return {};
}

} // namespace cartolin
