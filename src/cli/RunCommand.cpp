/*
 * Runs the run command: parseRequest turns the arguments into a RunRequest checking only their
 * form, then run checks the database file as a data source, opens it while reporting progress
 * through a TerminalFrontEnd, and refuses --register yes on a database that cannot record shapes.
 * fillChoices then replays the wizard's step checks in the wizard's order, and each check that
 * accepts fills its part of a Choices record; the first refusal throws RefusedError through
 * refuseUnlessAccepted. Only then is the record handed to runShapes with the parsed inputs and the
 * front end. The exit status is 0 for help or a completed run and 1 for any other run outcome.
 */
#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/OptionParsing.h"
#include "cli/StepRefusals.h"
#include "cli/TerminalFrontEnd.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/catalogue/ShapeRegistration.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "core/wizard/StepChecks.h"

#include <QFileInfo>

#include <cstdio>

namespace cartolin::cli {

namespace {

// Printed as it stands when help is asked for; parseRequest enforces the option rules it states.
const char* const kRunUsage = R"(Usage: cartolin-cli run --database PATH --kind campaign|parameter --system NAME
                        --promoter NAME [--promoter NAME ...]
                        [--campaign-type NAME --day YYYY-MM-DD [--day ...]]   (kind campaign)
                        [--parameter PARAMETRO_ID [--parameter ...]]           (kind parameter)
                        --shape-folder DIR --templates-folder DIR
                        [--coordinates military|normal]   (default military)
                        [--crs AUTHORITY:CODE]   (default EPSG:20790 military, EPSG:4326 normal)
                        [--register no|yes]               (default no)
                        [--replace ask|yes|no]            (default no)
                        [--wait-for-folder] [--quiet]
                        [--publish postgresql://... [--publish-schema NAME]]

Makes one point shapefile and two HTML template files per shape: one shape per sampling day of a
campaign type (kind campaign, exactly one promoter), or one per parameter (kind parameter).
Repeated options keep their order. Beside each shapefile go a .prj naming its coordinate system
(--crs: any projected or geographic 2D system PROJ knows) and a MapServer map file NAME.map.
--register yes records the shapes in the database's catalogue;
--replace answers the question asked before an existing entry is replaced (ask reads y/n).
One run at a time writes into a folder: a run whose folder another run holds says which and stops
before writing anything, or with --wait-for-folder waits until that run ends.
--publish also writes each shape as a table of that PostGIS database, in the schema
--publish-schema (default cartolin, made when missing), swapped in whole, and a map file
NAME_postgis.map that serves the table; the password comes from the URI, PGPASSWORD or the
password file, and is never written into the map.
--quiet leaves out the progress line and the warnings about missing values; characters written
as '?' and numbers written as '*' are always reported.
A run that stops keeps the shapes it finished before the stop, and says which.
Exit status: 0 done, 1 a choice was refused, the run stopped or the shapes could not be recorded,
2 wrong usage.
)";

// Passed as the command's name to option parsing, to refuseRepeats and to parseDay, so that each
// of them names the run command.
const QString kCommand = QStringLiteral("run");

// Any text other than "yes" or "ask" gives No. Callers pass only values that oneOf has already
// limited to its list, so for --register (no|yes) Ask never comes back, while "--replace ask"
// gives Ask and makes askYesNo read the answer from the terminal.
TerminalFrontEnd::Answer answerOf(const QString& text)
{
    if (text == QLatin1String("yes"))
        return TerminalFrontEnd::Answer::Yes;
    if (text == QLatin1String("ask"))
        return TerminalFrontEnd::Answer::Ask;
    return TerminalFrontEnd::Answer::No;
}

// What the command line asks for, checked for form only.
struct RunRequest {
    // The database path as given; run checks it as a data source before opening it.
    QString database;
    // True for --kind campaign and false for --kind parameter; it decides which of the fields
    // below are filled.
    bool campaign = true;
    QString system;
    QStringList promoters;
    QString campaignType;
    // Parsed from the --day values, in the order they were given.
    QList<QDate> days;
    QStringList parameters;
    // Carries the folders, the folder wait, the publishing target and any --crs; run fills
    // coordinateType just before the run starts.
    RunInputs inputs;
    // False means military coordinates, the default.
    bool normalCoordinates = false;
    TerminalFrontEnd::Options terminal;
};

// Builds the request in a fixed order: --database, --kind and --system first, then --promoter,
// then the options of the chosen kind, then folders, publishing, coordinates, CRS and the two
// answers. In the option table, the flags wait-for-folder and quiet have false in the second
// column, and the repeatable promoter, day and parameter have true in the third.
RunRequest parseRequest(const QStringList& args)
{
    const CommandOptions options(kCommand,
                                 {{QStringLiteral("database"), true, false},
                                  {QStringLiteral("kind"), true, false},
                                  {QStringLiteral("system"), true, false},
                                  {QStringLiteral("promoter"), true, true},
                                  {QStringLiteral("campaign-type"), true, false},
                                  {QStringLiteral("day"), true, true},
                                  {QStringLiteral("parameter"), true, true},
                                  {QStringLiteral("shape-folder"), true, false},
                                  {QStringLiteral("templates-folder"), true, false},
                                  {QStringLiteral("coordinates"), true, false},
                                  {QStringLiteral("crs"), true, false},
                                  {QStringLiteral("register"), true, false},
                                  {QStringLiteral("replace"), true, false},
                                  {QStringLiteral("wait-for-folder"), false, false},
                                  {QStringLiteral("publish"), true, false},
                                  {QStringLiteral("publish-schema"), true, false},
                                  {QStringLiteral("quiet"), false, false}},
                                 args);
    // Positional arguments are refused, and the first of them is named in the message.
    if (!options.positional().isEmpty())
        options.usage(QStringLiteral("unexpected argument '%1'").arg(options.positional().first()));

    RunRequest request;
    request.database = options.required(QStringLiteral("database"));
    // The empty default makes a missing --kind show up as an empty string, which is then reported
    // as required instead of being given a default.
    const QString kind =
        options.oneOf(QStringLiteral("kind"), {QStringLiteral("campaign"), QStringLiteral("parameter")}, QString());
    if (kind.isEmpty())
        options.usage(QStringLiteral("--kind is required"));
    // Only the two listed values get through oneOf, so anything that is not "campaign" here is
    // "parameter".
    request.campaign = kind == QLatin1String("campaign");
    request.system = options.required(QStringLiteral("system"));
    request.promoters = options.values(QStringLiteral("promoter"));
    // values returns the repeats in the order given, so with "--promoter A --promoter B", A stays
    // first.
    if (request.promoters.isEmpty())
        options.usage(QStringLiteral("--promoter is required"));
    // Repeated names are refused here as a usage problem, before any database is opened.
    refuseRepeats(request.promoters, QStringLiteral("promoter"), kCommand);

    // Options that belong to the other kind are refused instead of being quietly ignored.
    if (request.campaign) {
        if (options.isSet(QStringLiteral("parameter")))
            options.usage(QStringLiteral("--parameter belongs to --kind parameter"));
        request.campaignType = options.required(QStringLiteral("campaign-type"));
        const QStringList days = options.values(QStringLiteral("day"));
        if (days.isEmpty())
            options.usage(QStringLiteral("--day is required for --kind campaign"));
        // Repeats are found on the text, before parsing, so the same text given twice is refused
        // even though each copy would parse.
        refuseRepeats(days, QStringLiteral("day"), kCommand);
        for (const QString& day : days)
            request.days << parseDay(day, kCommand);
    } else {
        if (options.isSet(QStringLiteral("campaign-type")) || options.isSet(QStringLiteral("day")))
            options.usage(QStringLiteral("--campaign-type and --day belong to --kind campaign"));
        request.parameters = options.values(QStringLiteral("parameter"));
        if (request.parameters.isEmpty())
            options.usage(QStringLiteral("--parameter is required for --kind parameter"));
        refuseRepeats(request.parameters, QStringLiteral("parameter"), kCommand);
    }

    // Given but empty folders are left to the run, which answers them as the main window does.
    request.inputs.shapeFolder = options.required(QStringLiteral("shape-folder"));
    // Both folders are required options, but an empty value is passed on as it stands, as the
    // comment above says.
    request.inputs.templatesFolder = options.required(QStringLiteral("templates-folder"));
    request.inputs.waitForFolders = options.isSet(QStringLiteral("wait-for-folder"));
    // --publish-schema on its own is a usage error; without it, publishSchema is left unset and
    // the run applies its own default.
    if (options.isSet(QStringLiteral("publish-schema")) && !options.isSet(QStringLiteral("publish")))
        options.usage(QStringLiteral("--publish-schema belongs to --publish"));
    if (options.isSet(QStringLiteral("publish"))) {
        request.inputs.publishUri = options.required(QStringLiteral("publish"));
        if (options.isSet(QStringLiteral("publish-schema")))
            request.inputs.publishSchema = options.required(QStringLiteral("publish-schema"));
    }
    // Decided before --crs is read, because the CRS is stored under the coordinate kind chosen
    // here. For example, "--coordinates normal --crs EPSG:3857" stores EPSG:3857 under Normal.
    request.normalCoordinates =
        options.oneOf(QStringLiteral("coordinates"), {QStringLiteral("military"), QStringLiteral("normal")},
                      QStringLiteral("military")) == QLatin1String("normal");
    // Checked against PROJ's database by the run, before anything is read.
    if (options.isSet(QStringLiteral("crs")))
        request.inputs.coordinateSystems.insert(request.normalCoordinates ? CoordinateKind::Normal
                                                                          : CoordinateKind::Military,
                                                options.required(QStringLiteral("crs")));
    // --register accepts only no and yes, so the catalogue question is never asked on the
    // terminal; --replace also accepts ask.
    request.terminal.registerShapes = answerOf(
        options.oneOf(QStringLiteral("register"), {QStringLiteral("no"), QStringLiteral("yes")}, QStringLiteral("no")));
    request.terminal.replace = answerOf(
        options.oneOf(QStringLiteral("replace"), {QStringLiteral("ask"), QStringLiteral("yes"), QStringLiteral("no")},
                      QStringLiteral("no")));
    request.terminal.quiet = options.isSet(QStringLiteral("quiet"));
    return request;
}

// Checks the choices step by step with the wizard windows' own checks, and fills the record as
// each step accepts. A system name is not checked against the database, as the system window does
// not; an unknown one is refused when its promoters are, since it has none.
void fillChoices(const RunRequest& request, Choices& choices)
{
    // Choices must already hold an open connection, which run sets up before calling this.
    Database& db = *choices.Connection;
    choices.ShapeKind = request.campaign ? ShapeKind::Campaign : ShapeKind::Parameter;
    // The record is written only after each check accepts, so a refusal line reads the names of
    // the steps already accepted.
    refuseUnlessAccepted(checkSystem(request.system), choices);
    choices.SystemName = request.system;
    // Added one by one, as ">>>>" adds them.
    for (qsizetype i = 0; i < request.promoters.size(); ++i)
        refuseUnlessAccepted(checkPromoterJoins(choices.ShapeKind, i), choices);
    // Checked as a whole against the database and the system after the join check has passed for
    // each index; an unknown system is refused here because it has no promoters.
    refuseUnlessAccepted(checkPromoters(db, request.system, request.promoters), choices);
    choices.Promoters.assign(request.promoters);

    if (request.campaign) {
        // The accepted check also returns the campaign type's abbreviation, which is stored beside
        // the name.
        const Checked<QString> campaignType = checkCampaignType(db, request.campaignType);
        refuseUnlessAccepted(campaignType.check, choices);
        choices.CampaignTypeName = request.campaignType;
        choices.CampaignTypeAbbrev = campaignType.value;
        // Days are checked against the campaign type and the first promoter stored just above.
        refuseUnlessAccepted(checkDays(db, request.campaignType, choices.Promoters(1), request.days), choices);
        choices.Days.assign(request.days);
    } else {
        // The accepted check returns each chosen parameter with its name; the names are gathered
        // in the order that value lists them.
        const Checked<QList<ChosenParameter>> parameters = checkParameterIds(db, request.promoters, request.parameters);
        refuseUnlessAccepted(parameters.check, choices);
        // Shape names are checked on the parameter ids as given, before anything is stored for
        // this kind.
        refuseUnlessAccepted(checkParameterShapeNames(request.parameters), choices);
        QStringList names;
        for (const ChosenParameter& parameter : parameters.value)
            names << parameter.name;
        choices.ParameterIDs.assign(request.parameters);
        choices.ParameterNames.assign(names);
    }
    // Runs last because it derives the shape names from the record filled above.
    fillShapeNames(choices);
}

} // namespace

// Returns 0 after help or a completed run, and 1 when the run reports any other outcome; usage
// errors and refusals leave this function as exceptions.
int run(const QStringList& args)
{
    // Checked before parsing, so that help still works when the other arguments would be refused.
    if (wantsHelp(args)) {
        std::fputs(kRunUsage, stdout);
        return 0;
    }
    RunRequest request = parseRequest(args);
    // Warns when the --database value appears to carry a password, as the other commands that take
    // that option do.
    warnOfPasswordsIn({request.database}, QStringLiteral("--database"));

    // Created before the database is opened, so that opening can already draw the progress line.
    TerminalFrontEnd ui(request.terminal);
    Choices choices;
    // Refuses a folder or a hidden file before any attempt to open it.
    refuseUnlessDataSource(request.database);
    choices.DataSourceFile = request.database;
    choices.Connection = std::make_unique<Database>();
    // Panel 1 shows the reading count, for example "(3/10)". breathe gives the line a chance to
    // redraw, and ProgressLine limits how often it actually does.
    choices.Connection->open(request.database, [&ui](int done, int total) {
        ui.setStatusText(1, QStringLiteral("Reading the database... (%1/%2)").arg(done).arg(total));
        ui.breathe();
    });
    // Refused before the run rather than after it: the user asked for something this database cannot do.
    if (request.terminal.registerShapes == TerminalFrontEnd::Answer::Yes && choices.Connection->isReadOnly())
        throw RefusedError{QStringLiteral("'%1' is read as a working copy and cannot record shapes: run without "
                                          "--register yes, or convert it first (cartolin-cli convert SOURCE "
                                          "TARGET.sqlite) and run on the new file%2")
                               .arg(choices.Connection->displayName(),
                                    choices.Connection->readOnlyNote().isEmpty()
                                        ? QString()
                                        : QStringLiteral(". ") + choices.Connection->readOnlyNote())};
    // A database that is writable in principle can still be unable to record shapes; a non-empty
    // problem text refuses the run before any step is checked.
    if (request.terminal.registerShapes == TerminalFrontEnd::Answer::Yes)
        if (const QString problem = catalogueWriteProblem(*choices.Connection); !problem.isEmpty())
            throw RefusedError{problem + QStringLiteral(" Run without --register yes, or on a database that "
                                                        "can be written.")};
    // Throws RefusedError on the first refused step, so nothing is written.
    fillChoices(request, choices);

    const bool normal = request.normalCoordinates;
    // The lambda captures the flag by value, so it always returns the kind chosen on the command
    // line.
    request.inputs.coordinateType = [normal] { return normal ? CoordinateKind::Normal : CoordinateKind::Military; };
    const RunOutcome outcome = runShapes(choices, request.inputs, ui);
    // Every outcome other than Completed ends with status 1, whatever the run has already told the
    // user.
    if (outcome != RunOutcome::Completed)
        return 1;
    // The closing summary goes to stderr, because stdout carries only the report of the shapes
    // made.
    if (!request.terminal.quiet)
        printText(stderr, QStringLiteral("Shapefiles in '%1', HTML templates in '%2'.\n")
                              .arg(shownPath(request.inputs.shapeFolder), shownPath(request.inputs.templatesFolder)));
    return 0;
}

} // namespace cartolin::cli
