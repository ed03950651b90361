#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/OptionParsing.h"
#include "cli/StepRefusals.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"
#include "core/wizard/WizardQueries.h"

#include <cstdio>

namespace cartolin::cli {

namespace {

const char* const kListUsage = R"(Usage: cartolin-cli list WHAT --database PATH [--system NAME] [--promoter NAME ...]
                         [--campaign-type NAME]

Lists what the wizard's windows would list, in the same order, one entry a line:
  systems                                      every system
  promoters       --system NAME                the promoters of a system
  campaign-types  --promoter NAME              the campaign types of one promoter
  days            --promoter NAME --campaign-type NAME
                                               its sampling days, as YYYY-MM-DD
  parameters      --promoter NAME [...]        the parameters any of the promoters measures,
                                               as PARAMETRO_ID, a tab, then "Nome   [Unidades]"
With --system, the promoters given must work in that system.
Exit status: 0 done, 1 a failure or an unknown name, 2 wrong usage.
)";

const QString kCommand = QStringLiteral("list");

QString onePromoter(const CommandOptions& options)
{
    const QStringList promoters = options.values(QStringLiteral("promoter"));
    if (promoters.size() != 1)
        options.usage(QStringLiteral("exactly one --promoter is needed"));
    return promoters.first();
}

// Refuses a name that the table does not hold, so that a mistyped name is not taken for a name
// with nothing to list.
void requireName(Database& db, QLatin1String table, const QString& what, const QString& name)
{
    Result count = db.execute({QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Nome = ?").arg(table),
                               {name},
                               QStringLiteral("looking up the %1 '%2'").arg(what, name)});
    if (count.column(0).toLongLong() == 0)
        throw RefusedError{QStringLiteral("there is no %1 '%2' in the database").arg(what, name)};
}

QStringList entries(const QString& what, const CommandOptions& options, Database& db)
{
    if (what == QLatin1String("systems"))
        return listSystems(db);
    if (what == QLatin1String("promoters")) {
        const QString system = options.required(QStringLiteral("system"));
        if (!listSystems(db).contains(system))
            throw RefusedError{QStringLiteral("there is no system '%1' in the database").arg(system)};
        return listPromoters(db, system);
    }

    const QStringList promoters = options.values(QStringLiteral("promoter"));
    if (promoters.isEmpty())
        options.usage(QStringLiteral("--promoter is required for %1").arg(what));
    refuseRepeats(promoters, QStringLiteral("promoter"), kCommand);
    if (what != QLatin1String("parameters") && promoters.size() != 1)
        options.usage(QStringLiteral("exactly one --promoter is needed"));
    if (what == QLatin1String("days") && !options.isSet(QStringLiteral("campaign-type")))
        options.usage(QStringLiteral("--campaign-type is required"));
    for (const QString& promoter : promoters)
        requireName(db, table::Promotores, QStringLiteral("promoter"), promoter);
    if (options.isSet(QStringLiteral("system"))) {
        const QString system = options.value(QStringLiteral("system"));
        const QStringList ofSystem = listPromoters(db, system);
        for (const QString& promoter : promoters)
            if (!ofSystem.contains(promoter))
                throw RefusedError{
                    QStringLiteral("the promoter '%1' does not work in the system '%2'").arg(promoter, system)};
    }

    QStringList lines;
    if (what == QLatin1String("campaign-types")) {
        lines = listCampaignTypes(db, onePromoter(options));
    } else if (what == QLatin1String("days")) {
        const QString promoter = onePromoter(options);
        const QString campaignType = options.required(QStringLiteral("campaign-type"));
        requireName(db, table::TiposCampanha, QStringLiteral("campaign type"), campaignType);
        for (const QDate& day : listDays(db, campaignType, promoter))
            lines << day.toString(QStringLiteral("yyyy-MM-dd"));
    } else {
        for (const ParameterEntry& entry : listParameters(db, promoters))
            lines << entry.id + QLatin1Char('\t') + entry.entryText();
    }
    return lines;
}

} // namespace

int list(const QStringList& args)
{
    if (wantsHelp(args)) {
        std::fputs(kListUsage, stdout);
        return 0;
    }
    const CommandOptions options(kCommand,
                                 {{QStringLiteral("database"), true, false},
                                  {QStringLiteral("system"), true, false},
                                  {QStringLiteral("promoter"), true, true},
                                  {QStringLiteral("campaign-type"), true, false}},
                                 args);
    const QStringList kinds = {QStringLiteral("systems"), QStringLiteral("promoters"), QStringLiteral("campaign-types"),
                               QStringLiteral("days"), QStringLiteral("parameters")};
    if (options.positional().size() != 1 || !kinds.contains(options.positional().first()))
        options.usage(QStringLiteral("say what to list: %1").arg(kinds.join(QLatin1Char('|'))));
    const QString what = options.positional().first();
    if (what != QLatin1String("days") && options.isSet(QStringLiteral("campaign-type")))
        options.usage(QStringLiteral("--campaign-type narrows only the days"));
    if ((what == QLatin1String("systems") || what == QLatin1String("promoters")) &&
        options.isSet(QStringLiteral("promoter")))
        options.usage(QStringLiteral("--promoter does not narrow %1").arg(what));

    const QString source = options.required(QStringLiteral("database"));
    warnOfPasswordsIn({source}, QStringLiteral("--database"));
    refuseUnlessDataSource(source);
    Database db;
    db.open(source);
    const QStringList lines = entries(what, options, db);
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    printText(stdout, text);
    return 0;
}

} // namespace cartolin::cli
