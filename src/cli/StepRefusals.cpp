/*
 * Turns a refused wizard step check into a one-line message and throws it as RefusedError.
 * refusalLine takes the names it mentions from the check's subject and from the Choices accepted
 * so far, so the message matches the step that refused. refuseUnlessDataSource checks a path
 * against an empty Choices, because the data source line uses only the subject.
 */
#include "cli/StepRefusals.h"

#include "cli/OptionParsing.h"

#include "core/wizard/Choices.h"
#include "core/wizard/StepChecks.h"

namespace cartolin::cli {

QString refusalLine(const StepCheck& check, const Choices& choices)
{
    // An accepted check gives an empty line, and refusal is read only after this test.
    if (check.accepted())
        return {};
    // Choices can be empty, as refuseUnlessDataSource passes them, so Promoters(1) is read only
    // when a promoter exists; only the DayWithoutSamples line uses it.
    const QString promoter = choices.Promoters.isEmpty() ? QString() : choices.Promoters(1);
    switch (*check.refusal) {
    case StepRefusal::NoDataSource:
        return QStringLiteral("there is no database file '%1' (a folder or a hidden file is none)").arg(check.subject);
    case StepRefusal::NoSystem:
        return QStringLiteral("pick a system for the shapefile (see: cartolin-cli list systems)");
    case StepRefusal::NoPromoter:
        return QStringLiteral("pick a promoter (see: cartolin-cli list promoters --system NAME)");
    case StepRefusal::OnePromoterForCampaign:
        return QStringLiteral("For Campaign Shapes, you must pick only one Promoter");
    case StepRefusal::PromoterOutsideSystem:
        return QStringLiteral("the promoter '%1' does not work in the system '%2' (see: cartolin-cli list systems, "
                              "cartolin-cli list promoters --system NAME)")
            .arg(check.subject, choices.SystemName);
    case StepRefusal::NoCampaignType:
        return QStringLiteral("pick a campaign type (see: cartolin-cli list campaign-types --promoter NAME)");
    case StepRefusal::UnknownCampaignType:
        return QStringLiteral("there is no campaign type '%1' in the database (see: cartolin-cli list campaign-types "
                              "--promoter NAME)")
            .arg(check.subject);
    case StepRefusal::NoDay:
        return QStringLiteral("pick a day (see: cartolin-cli list days)");
    case StepRefusal::DayWithoutSamples:
        return QStringLiteral("'%1' has no samples of '%2' by '%3' (see: cartolin-cli list days)")
            .arg(check.subject, choices.CampaignTypeName, promoter);
    case StepRefusal::NoParameter:
        return QStringLiteral("pick a parameter (see: cartolin-cli list parameters --promoter NAME)");
    case StepRefusal::UnmeasuredParameter:
        return QStringLiteral(
                   "no chosen promoter measures the parameter '%1' (see: cartolin-cli list parameters --promoter NAME)")
            .arg(check.subject);
    case StepRefusal::ShapeNamesClash:
        // For this refusal the subject already holds the whole message.
        return check.subject;
    }
    // Reached only when the refusal holds a value that none of the cases above matches.
    return {};
}

void refuseUnlessAccepted(const StepCheck& check, const Choices& choices)
{
    if (!check.accepted())
        throw RefusedError{refusalLine(check, choices)};
}

void refuseUnlessDataSource(const QString& path)
{
    // An empty record is enough, because the NoDataSource line reads nothing but check.subject.
    refuseUnlessAccepted(checkDataSource(path), Choices{});
}

} // namespace cartolin::cli
