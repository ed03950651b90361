#pragma once

#include "core/basics/ShapeKinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cartolin {

class Database;

// What each step of the wizard refuses, once for both front ends. A check answers with a reason
// and the offending choice; the desktop windows and the command line word the reason their own way.

enum class StepRefusal {
    NoDataSource,           // subject: the path; empty, or no ordinary file a plain search finds
    NoSystem,               // the placeholder is still the choice
    NoPromoter,             // nothing chosen
    OnePromoterForCampaign, // a second promoter for a campaign
    PromoterOutsideSystem,  // subject: a promoter the system does not list
    NoCampaignType,         // the placeholder is still the choice
    UnknownCampaignType,    // subject: a name that names no campaign type
    NoDay,                  // nothing chosen
    DayWithoutSamples,      // subject: the day, as YYYY-MM-DD
    NoParameter,            // nothing chosen
    UnmeasuredParameter,    // subject: the list entry or Parametro_ID no chosen promoter measures
    ShapeNamesClash,        // subject: why the shapes' names cannot all be files, as the run says it
};

struct StepCheck {
    std::optional<StepRefusal> refusal; // none: the step accepts
    QString subject;

    bool accepted() const { return !refusal; }
    static StepCheck accept() { return {}; }
    static StepCheck refuse(StepRefusal reason, const QString& subject = {}) { return {reason, subject}; }
};

// A check that also hands over what it found; value is meaningful only when the step accepts.
template <typename Value> struct Checked {
    StepCheck check;
    Value value{};
};

// The texts the two combo boxes show until the user picks or types.
QString systemPlaceholder();
QString campaignTypePlaceholder();

// The data source: a file an ordinary directory search finds (no folder, no hidden file; a
// wildcard is not expanded), or a PostgreSQL address.
StepCheck checkDataSource(const QString& path);

// The system: anything but the placeholder, any typed text included; a name that names no system
// leaves the promoter step with nothing to offer.
StepCheck checkSystem(const QString& text);

// Asked for each promoter about to join alreadyChosen others: a campaign is made for one promoter.
StepCheck checkPromoterJoins(ShapeKind shapeKind, qsizetype alreadyChosen);
// The chosen promoters: at least one, each working in the system.
StepCheck checkPromoters(Database& db, const QString& systemName, const QStringList& promoters);

// The campaign type: not the placeholder, and naming a campaign type; value: its Abreviatura.
Checked<QString> checkCampaignType(Database& db, const QString& text);

// The days: at least one, each with samples of the campaign type by the (first) promoter.
StepCheck checkDays(Database& db, const QString& campaignTypeName, const QString& promoter, const QList<QDate>& days);

// A chosen parameter: its Parametro_ID and Nome.
struct ChosenParameter {
    QString id;
    QString name;
};
// The parameters, as list entries (the window) or as Parametro_IDs (the command line): at least
// one, each measured by one of the promoters. A Parametro_ID that a promoter measures but whose
// Nome is Null cannot be chosen: Error with parameterWithoutName, which names that cause.
Checked<QList<ChosenParameter>> checkParameterEntries(Database& db, const QStringList& promoters,
                                                      const QStringList& entries);
Checked<QList<ChosenParameter>> checkParameterIds(Database& db, const QStringList& promoters, const QStringList& ids);
// The names the chosen parameters give their shapes are checked by checkParameterShapeNames
// (core/wizard/ShapeNames.h), beside the run's own test of them.

} // namespace cartolin
