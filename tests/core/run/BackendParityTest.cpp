// The same job on every kind of database gives the same files, byte for byte: the fixture's SQL
// twin in SQLite, the Access fixture (read into its working copy) and, when CARTOLIN_TEST_PG_URI
// names a server, a PostgreSQL database converted from the twin. And converting between the
// kinds keeps every row.
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/database/DatabaseCopy.h"
#include "core/database/PostgresAdmin.h"
#include "core/database/Schema.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "core/wizard/WizardQueries.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace cartolin;

namespace {

// An empty value means no server, and the PostgreSQL tests skip.
QString serverUri()
{
    return qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
}

// campaignType and days are read only for Campaign jobs, and parameterIds only for Parameter jobs.
struct Job {
    const char* title;
    ShapeKind kind;
    QString system;
    QStringList promoters;
    QString campaignType;     // campaign jobs
    QList<QDate> days;        // campaign jobs
    QStringList parameterIds; // parameter jobs
    CoordinateKind coordinates;
};

// The registration test takes entries 0 and 2, so these must stay a campaign job and a parameter
// job.
QList<Job> jobs()
{
    return {
        {"campaign, military coordinates",
         ShapeKind::Campaign,
         QStringLiteral("Ria de São Tomé"),
         {QStringLiteral("TARVOSEL")},
         QStringLiteral("Monitorização Mensal"),
         {QDate(2024, 1, 16), QDate(2024, 2, 13), QDate(2024, 4, 9)},
         {},
         CoordinateKind::Military},
        {"campaign, null times",
         ShapeKind::Campaign,
         QStringLiteral("Lagoa Funda"),
         {QStringLiteral("NorQuil")},
         QStringLiteral("Monitorização Mensal"),
         {QDate(2024, 2, 13), QDate(2024, 4, 9)},
         {},
         CoordinateKind::Military},
        {"parameters, plain coordinates",
         ShapeKind::Parameter,
         QStringLiteral("Ria de São Tomé"),
         {QStringLiteral("TARVOSEL"), QStringLiteral("Águas de Alvor"), QStringLiteral("GrisKamp")},
         {},
         {},
         {QStringLiteral("PO4"), QStringLiteral("Temp"), QStringLiteral("Cond")},
         CoordinateKind::Normal},
        {"parameter with null units and methods",
         ShapeKind::Parameter,
         QStringLiteral("Lagoa Funda"),
         {QStringLiteral("CORVAN"), QStringLiteral("UMEK")},
         {},
         {},
         {QStringLiteral("pH"), QStringLiteral("OD")},
         CoordinateKind::Military},
    };
}

// Every file a run wrote, by folder and name.
using Files = QMap<QString, QByteArray>;

struct RunResult {
    // NotStarted stays only if runShapes is never reached.
    RunOutcome outcome = RunOutcome::NotStarted;
    Files files;
    QStringList messages;
};

// Fills Choices the way the wizard would, then runs the shapes into a temporary directory. Every
// file written there is read back before the directory is removed on return, and each is keyed as
// "shapes/NAME" or "templates/NAME".
RunResult runJob(const QString& source, const Job& job, bool registerShapes = false)
{
    QTemporaryDir dir;
    const QString shapes = dir.filePath(QStringLiteral("shapes"));
    const QString templates = dir.filePath(QStringLiteral("templates"));
    QDir().mkpath(shapes);
    QDir().mkpath(templates);

    Choices choices;
    choices.Connection = std::make_unique<Database>();
    choices.Connection->open(source);
    choices.ShapeKind = job.kind;
    choices.SystemName = job.system;
    choices.Promoters.assign(job.promoters);
    if (job.kind == ShapeKind::Campaign) {
        choices.CampaignTypeName = job.campaignType;
        choices.CampaignTypeAbbrev =
            campaignTypeAbbreviation(*choices.Connection, job.campaignType).value_or(QString());
        choices.Days.assign(job.days);
    } else {
        // IDs and names are appended together, so both lists keep the same indexes, in
        // listParameters' order. The EXPECT below catches any requested ID the promoters do not
        // list.
        for (const ParameterEntry& entry : listParameters(*choices.Connection, job.promoters))
            if (job.parameterIds.contains(entry.id)) {
                choices.ParameterIDs.append(entry.id);
                choices.ParameterNames.append(entry.name);
            }
        EXPECT_EQ(choices.ParameterIDs.count(), job.parameterIds.size()) << job.title;
    }
    fillShapeNames(choices);

    test::RecordingFrontEnd ui;
    // The front end's single answer: whether to register the shapes.
    ui.answers = {registerShapes};
    const CoordinateKind coordinates = job.coordinates;
    RunResult result;
    // The coordinate kind is captured by value, so the lambda does not depend on job staying
    // alive.
    result.outcome = runShapes(choices, {shapes, templates, [coordinates] { return coordinates; }}, ui);
    for (const QString& folder : {shapes, templates})
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(QDir(folder).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // The folder's page and serving files name the folder, which is each run's own.
            result.files.insert(QFileInfo(folder).fileName() + QLatin1Char('/') + name,
                                file.readAll().replace(QFileInfo(shapes).absoluteFilePath().toUtf8(), "SHAPES"));
        }
    for (const auto& message : ui.messages)
        result.messages << message.text;
    return result;
}

// The twin and the path to the Access fixture are set for each test. scratch is made only by
// onServer.
class BackendParity : public ::testing::Test {
  protected:
    void SetUp() override
    {
        twin = test::makeSqliteFromScript(dir);
        access = test::testDataPath(QStringLiteral("brinestore-small.mdb"));
    }

    // The twin, converted into a database of its own on the test server; false without a server.
    bool onServer()
    {
        if (serverUri().isEmpty())
            return false;
        scratch = std::make_unique<ScratchPostgresDatabase>(serverUri());
        // The server database starts from the twin's rows, so both backends run the same data.
        convertDatabase(twin, scratch->uri());
        return true;
    }

    QTemporaryDir dir;
    QString twin;
    QString access;
    std::unique_ptr<ScratchPostgresDatabase> scratch;
};

// onServer creates and fills the server database as a side effect, so this must come before
// anything that uses scratch.
#define SKIP_WITHOUT_SERVER()                                                                                          \
    if (!onServer())                                                                                                   \
    GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against"

// Keys come from a QMap, so their lists compare in sorted order. A file that differs is reported
// by its key rather than by its bytes.
void expectSameFiles(const RunResult& expected, const RunResult& actual, const char* job, const char* kind)
{
    EXPECT_EQ(actual.outcome, expected.outcome) << job << " on " << kind;
    EXPECT_EQ(actual.files.keys(), expected.files.keys()) << job << " on " << kind;
    for (auto file = expected.files.begin(); file != expected.files.end(); ++file)
        EXPECT_TRUE(actual.files.value(file.key()) == file.value())
            << file.key().toStdString() << " differs, " << job << " on " << kind;
    EXPECT_EQ(actual.messages, expected.messages) << job << " on " << kind;
}

} // namespace

TEST_F(BackendParity, EveryJobWritesTheSameFilesFromTheAccessFileAsFromSqlite)
{
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    for (const Job& job : jobs()) {
        const RunResult onSqlite = runJob(twin, job);
        ASSERT_EQ(onSqlite.outcome, RunOutcome::Completed)
            << job.title << ": " << onSqlite.messages.join('\n').toStdString();
        // Each shape: .shp, .shx, .dbf, .cpg, .prj, .map, the two templates and the query page; and the folder's
        // page, OpenLayers (.js, .css, licence) and two serving configurations.
        const qsizetype shapes = job.kind == ShapeKind::Campaign ? job.days.size() : job.parameterIds.size();
        // A campaign job gets one shape per day and a parameter job one per parameter. For
        // example, three days give 9 × 3 + 6 = 33 files.
        EXPECT_EQ(onSqlite.files.size(), 9 * shapes + 6) << job.title;
        // The working copy cannot record shapes: instead of the question, its run ends by saying so.
        RunResult onAccess = runJob(access, job);
        ASSERT_FALSE(onAccess.messages.isEmpty()) << job.title;
        // takeLast removes the Access run's closing message. The remaining messages must then
        // equal SQLite's.
        EXPECT_TRUE(onAccess.messages.takeLast().contains(QStringLiteral("cartolin-cli convert"))) << job.title;
        expectSameFiles(onSqlite, onAccess, job.title, "Access");
    }
}

TEST_F(BackendParity, EveryJobWritesTheSameFilesOnPostgresAsOnSqlite)
{
    SKIP_WITHOUT_SERVER();
    for (const Job& job : jobs()) {
        const RunResult onSqlite = runJob(twin, job);
        ASSERT_EQ(onSqlite.outcome, RunOutcome::Completed) << job.title;
        expectSameFiles(onSqlite, runJob(scratch->uri(), job), job.title, "PostgreSQL");
    }
}

TEST_F(BackendParity, RegistrationRecordsTheSameCatalogueOnPostgresAsOnSqlite)
{
    SKIP_WITHOUT_SERVER();
    const QStringList catalogue = {QStringLiteral("Shapes"), QStringLiteral("Params_Shapes"),
                                   QStringLiteral("ShapesCampanhas")};
    const QStringList stamp = {QStringLiteral("DataIntroducao")};
    const QStringList before = test::dumpTables(twin, catalogue, stamp);
    // A campaign job and a parameter job are each registered on both backends. Their runs must
    // complete before the dumps are compared.
    for (const Job& job : {jobs().at(0), jobs().at(2)}) {
        EXPECT_EQ(runJob(twin, job, true).outcome, RunOutcome::Completed) << job.title;
        EXPECT_EQ(runJob(scratch->uri(), job, true).outcome, RunOutcome::Completed) << job.title;
    }
    const QStringList onSqlite = test::dumpTables(twin, catalogue, stamp);
    // Checks that registration added rows, so an empty catalogue on both sides cannot pass.
    EXPECT_GT(onSqlite.size(), before.size());
    EXPECT_EQ(test::dumpTables(scratch->uri(), catalogue, stamp), onSqlite);
}

TEST_F(BackendParity, ConvertingTheAccessFileIntoSqliteKeepsEveryRow)
{
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    const QStringList expected = test::dumpTables(twin);
    EXPECT_EQ(test::dumpTables(access), expected);
    const QString fromAccess = dir.filePath(QStringLiteral("from-access.sqlite"));
    // convertDatabase's result is pinned at 578 here and at every hop below.
    EXPECT_EQ(convertDatabase(access, fromAccess), 578);
    EXPECT_EQ(test::dumpTables(fromAccess), expected);
}

TEST_F(BackendParity, ConvertingAccessToSqliteToPostgresToSqliteKeepsEveryRow)
{
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    if (serverUri().isEmpty())
        GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against";
    const QStringList expected = test::dumpTables(twin);
    const QString fromAccess = dir.filePath(QStringLiteral("from-access.sqlite"));
    EXPECT_EQ(convertDatabase(access, fromAccess), 578);
    // A server database of its own, since this test does not call onServer. It goes away when
    // server leaves scope.
    ScratchPostgresDatabase server(serverUri());
    EXPECT_EQ(convertDatabase(fromAccess, server.uri()), 578);
    EXPECT_EQ(test::dumpTables(server.uri()), expected);
    const QString back = dir.filePath(QStringLiteral("back.sqlite"));
    EXPECT_EQ(convertDatabase(server.uri(), back), 578);
    EXPECT_EQ(test::dumpTables(back), expected);
}
