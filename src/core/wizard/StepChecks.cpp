/*
 * Checks each wizard step's choice and answers with a StepCheck: either acceptance, or a
 * StepRefusal plus the offending choice as subject. Checked adds a found value for the checks that
 * look something up. The checks that use the database each query the list for their step once and
 * test every choice against it. The two parameter checks share checkParameters and differ only in
 * how one choice is turned into a ChosenParameter. Checks take no shared state between calls.
 */
#include "core/wizard/StepChecks.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Backends.h"
#include "core/wizard/WizardQueries.h"

#include <QFileInfo>

#include <algorithm>

namespace cartolin {

namespace {

template <typename Value> Checked<Value> refused(StepRefusal reason, const QString& subject)
{
    // On refusal the value is default-constructed, for example an empty string or list.
    return {StepCheck::refuse(reason, subject), {}};
}

// The chosen parameters, each turned by find(given, measured) into a parameter that one of the
// promoters measures.
template <typename Find>
Checked<QList<ChosenParameter>> checkParameters(Database& db, const QStringList& promoters, const QStringList& chosen,
                                                Find find)
{
    // The database is not queried when nothing is chosen.
    if (chosen.isEmpty())
        return refused<QList<ChosenParameter>>(StepRefusal::NoParameter, {});
    const QList<ParameterEntry> measured = listParameters(db, promoters);
    QList<ChosenParameter> found;
    for (const QString& given : chosen) {
        const std::optional<ChosenParameter> parameter = find(given, measured);
        // A found parameter must also appear in the measured list. For entries this matters,
        // because their lookup by name and units ignores that list.
        const bool isMeasured =
            parameter && std::any_of(measured.begin(), measured.end(),
                                     [&](const ParameterEntry& m) { return m.id == parameter->id; });
        // Stops at the first failing choice. Choices that passed are returned in the order given.
        if (!isMeasured)
            return refused<QList<ChosenParameter>>(StepRefusal::UnmeasuredParameter, given);
        found.append(*parameter);
    }
    return {StepCheck::accept(), found};
}

} // namespace

QString systemPlaceholder()
{
    // The checks compare these texts exactly, so text that differs from them in any character,
    // even a space, counts as a chosen value.
    return QStringLiteral("*********System************");
}

QString campaignTypePlaceholder()
{
    return QStringLiteral("****Type of Campaign****");
}

StepCheck checkDataSource(const QString& path)
{
    if (path.isEmpty())
        return StepCheck::refuse(StepRefusal::NoDataSource, path);
    // A PostgreSQL address is accepted without touching the file system.
    if (isPostgresUri(path))
        return StepCheck::accept();
    const QFileInfo info(path);
    // isFile is false for a folder and for a path that does not exist.
    if (!info.isFile() || info.isHidden())
        return StepCheck::refuse(StepRefusal::NoDataSource, path);
    return StepCheck::accept();
}

StepCheck checkSystem(const QString& text)
{
    return text == systemPlaceholder() ? StepCheck::refuse(StepRefusal::NoSystem) : StepCheck::accept();
}

StepCheck checkPromoterJoins(ShapeKind shapeKind, qsizetype alreadyChosen)
{
    // For a campaign, any promoter joining one already chosen is refused. Parameter shapes allow
    // any number of promoters.
    if (shapeKind == ShapeKind::Campaign && alreadyChosen >= 1)
        return StepCheck::refuse(StepRefusal::OnePromoterForCampaign);
    return StepCheck::accept();
}

StepCheck checkPromoters(Database& db, const QString& systemName, const QStringList& promoters)
{
    if (promoters.isEmpty())
        return StepCheck::refuse(StepRefusal::NoPromoter);
    const QStringList ofSystem = listPromoters(db, systemName);
    // Membership is exact and case-sensitive.
    for (const QString& promoter : promoters)
        if (!ofSystem.contains(promoter))
            return StepCheck::refuse(StepRefusal::PromoterOutsideSystem, promoter);
    return StepCheck::accept();
}

Checked<QString> checkCampaignType(Database& db, const QString& text)
{
    if (text == campaignTypePlaceholder())
        return refused<QString>(StepRefusal::NoCampaignType, {});
    // Without a row there would be no abbreviation for the shape names and no days to pick.
    const std::optional<QString> abbreviation = campaignTypeAbbreviation(db, text);
    if (!abbreviation)
        return refused<QString>(StepRefusal::UnknownCampaignType, text);
    // The accepted value is the abbreviation, which is the prefix of the campaign shape names.
    return {StepCheck::accept(), *abbreviation};
}

StepCheck checkDays(Database& db, const QString& campaignTypeName, const QString& promoter, const QList<QDate>& days)
{
    if (days.isEmpty())
        return StepCheck::refuse(StepRefusal::NoDay);
    const QList<QDate> sampled = listDays(db, campaignTypeName, promoter);
    // A day without samples is named in the refusal as YYYY-MM-DD.
    for (const QDate& day : days)
        if (!sampled.contains(day))
            return StepCheck::refuse(StepRefusal::DayWithoutSamples, day.toString(Qt::ISODate));
    return StepCheck::accept();
}

Checked<QList<ChosenParameter>> checkParameterEntries(Database& db, const QStringList& promoters,
                                                      const QStringList& entries)
{
    // The entry is split back and looked up by name and units, as the window lists it.
    const auto find = [&db](const QString& entry, const QList<ParameterEntry>&) -> std::optional<ChosenParameter> {
        const auto parts = splitParameterEntry(entry);
        // An entry that cannot be split, or that has no matching ID, becomes nullopt, which
        // checkParameters reports as UnmeasuredParameter with the entry as subject.
        const auto id = parts ? lookupParameterId(db, parts->first, parts->second) : std::nullopt;
        if (!id)
            return std::nullopt;
        // The name carried forward is the first part of the split entry.
        return ChosenParameter{*id, parts->first};
    };
    return checkParameters(db, promoters, entries, find);
}

Checked<QList<ChosenParameter>> checkParameterIds(Database& db, const QStringList& promoters, const QStringList& ids)
{
    const auto find = [&](const QString& id, const QList<ParameterEntry>& measured) -> std::optional<ChosenParameter> {
        // A listed ID takes its name from the measured list.
        for (const ParameterEntry& entry : measured)
            if (entry.id == id)
                return ChosenParameter{entry.id, entry.name};
        // Measured but not listed for want of a name: the promoters are not what is wrong.
        if (listNamelessParameters(db, promoters).contains(id))
            throw Error(parameterWithoutName(id));
        return std::nullopt;
    };
    return checkParameters(db, promoters, ids, find);
}

} // namespace cartolin
