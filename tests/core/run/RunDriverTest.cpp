/*
 * Tests runShapes and checkOptions against a SQLite catalogue built for each test in a temporary
 * folder, with RecordingFrontEnd capturing the messages, status lines, questions, reports and
 * warnings a run shows. The fixture opens choices.Connection in SetUp. A run that ends closes that
 * connection, so a test that runs again reopens it first. Most cases set up a parameter run with
 * parameterRun, call runShapes, then check the outcome, the recorded interactions, the files left
 * in the shapes and templates folders, and a dump of the catalogue tables. With FaultyFileSystem,
 * a counting pass records each file-system step, then a second run is made to fail at one chosen
 * step.
 */
#include "FaultyFileSystem.h"
#include "NoProjData.h"
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"

#include "core/basics/ShapeKinds.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace cartolin;
using test::RecordingFrontEnd;

namespace {

// System name that parameterRun puts in every parameter run; its non-ASCII letters pass through
// the run's text unchanged.
const QString kRiaSaoTome = QStringLiteral("Ria de São Tomé");

// Drops only entries equal to the one just before them, so {a, a, b, a} gives {a, b, a}. Status
// checks use it so a line repeated in a row counts once while order and later repeats still
// matter.
QStringList withoutRepeats(const QStringList& texts)
{
    QStringList out;
    for (const QString& text : texts)
        if (out.isEmpty() || out.last() != text)
            out << text;
    return out;
}

// Reads the three catalogue tables through a Database of its own, so it works even while
// choices.Connection is closed. Rows come in rowid order. Each row adds at most its first five
// columns, stopping at the first column that is not valid, and each table ends with a newline. Two
// equal dumps taken before and after a run show the run added or changed no catalogue rows.
QString catalogueDump(const QString& path)
{
    Database db;
    db.open(path);
    QString dump;
    for (const QString& table :
         {QStringLiteral("Shapes"), QStringLiteral("Params_Shapes"), QStringLiteral("ShapesCampanhas")}) {
        Result r = db.execute({QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table), {}, {}});
        for (; !r.eof(); r.moveNext())
            for (int c = 0; c < 5 && r.column(c).isValid(); ++c)
                dump += r.column(c).toString() + QLatin1Char('|');
        dump += QLatin1Char('\n');
    }
    return dump;
}

// Each test gets a fresh temporary folder holding the SQLite file and empty shapes and templates
// folders, so no test sees another test's files.
class RunDriver : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Builds the SQLite catalogue from the test script inside dir and keeps its path, so later
        // code can reopen it or dump it.
        path = test::makeSqliteFromScript(dir);
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
        // The default coordinate callback always answers Military;
        // CoordinateKindIsReadBeforeEveryShape swaps it out to count the calls.
        inputs = {shapes, templates, [] { return CoordinateKind::Military; }};
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(path);
    }

    // Sets every field a parameter run needs and then calls fillShapeNames, so it sees the lists
    // just set. The later checks expect each ID to give a shape of that name, e.g. PO4 becomes
    // 'PO4.shp'.
    void parameterRun(const QStringList& promoters, const QStringList& ids)
    {
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = kRiaSaoTome;
        choices.Promoters.assign(promoters);
        choices.ParameterIDs.assign(ids);
        choices.ParameterNames.assign(ids); // the names only title the attributes
        fillShapeNames(choices);
    }

    // Includes hidden files and excludes . and .., so a leftover file with a hidden name still
    // shows up in the emptiness and listing checks.
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Sorted copy of filesIn, for comparing against an expected list built in a different order.
    QStringList sortedFilesIn(const QString& folder) const
    {
        QStringList files = filesIn(folder);
        files.sort();
        return files;
    }

    QTemporaryDir dir;
    QString path;
    QString shapes;
    QString templates;
    RunInputs inputs;
    Choices choices;
    // Shared recorder for tests with a single run; tests that run more than once make their own
    // RecordingFrontEnd so each run's records start empty.
    RecordingFrontEnd ui;
};

TEST_F(RunDriver, CheckOptionsShowsAMessageForEachEmptyFolder)
{
    struct Case {
        QString shapeFolder;
        QString templatesFolder;
        QStringList messages;
    };
    const QString shapeMessage = QStringLiteral("Please select a folder for shape file");
    const QString templatesMessage = QStringLiteral("Please select a folder for template files");
    // Four cases cover each combination of an empty and a set folder. With both empty, both
    // messages come in the order shape, then templates.
    for (const Case& c : {Case{{}, {}, {shapeMessage, templatesMessage}}, Case{{}, templates, {shapeMessage}},
                          Case{shapes, {}, {templatesMessage}}, Case{shapes, templates, {}}}) {
        RecordingFrontEnd own;
        // checkOptions should return true exactly when it showed no message.
        EXPECT_EQ(checkOptions({c.shapeFolder, c.templatesFolder, {}}, own), c.messages.isEmpty());
        QStringList texts;
        for (const auto& message : own.messages) {
            texts << message.text;
            EXPECT_EQ(message.title, applicationTitle());
        }
        EXPECT_EQ(texts, c.messages);
    }
}

TEST_F(RunDriver, UnusableFoldersAreRefusedBeforeAnythingIsWritten)
{
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4")});
    // A plain file standing where the templates folder belongs, for the "is not a folder" case.
    QFile plainFile(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    struct Case {
        const char* what;
        QString shapeFolder;
        QString templatesFolder;
        // Index i of expected must appear in message i, so both the count and the order of
        // messages are checked.
        QStringList expected; // words each message holds, one message each
    };
    const QString missing = dir.filePath(QStringLiteral("no-such-folder"));
    for (const Case& c :
         {Case{"both empty", {}, {}, {QStringLiteral("shape file"), QStringLiteral("template files")}},
          Case{"shape folder missing", missing, templates, {QStringLiteral("does not exist")}},
          Case{"templates folder is a file", shapes, plainFile.fileName(), {QStringLiteral("is not a folder")}},
          Case{"both missing", missing, missing, {QStringLiteral("shape files"), QStringLiteral("template files")}}}) {
        SCOPED_TRACE(c.what);
        RecordingFrontEnd own;
        inputs.shapeFolder = c.shapeFolder;
        inputs.templatesFolder = c.templatesFolder;
        // NotStarted leaves the connection open and writes nothing, unlike Stopped and Completed,
        // which the other tests expect to close it.
        EXPECT_EQ(runShapes(choices, inputs, own), RunOutcome::NotStarted);
        ASSERT_EQ(own.messages.size(), c.expected.size());
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(own.messages[i].text.contains(c.expected[i])) << own.messages[i].text.toStdString();
        // The window stays as it was: no status, no end, the connection still open.
        EXPECT_TRUE(own.status[1].isEmpty());
        EXPECT_FALSE(own.ended);
        EXPECT_TRUE(choices.Connection->isOpen());
        EXPECT_TRUE(filesIn(shapes).isEmpty());
        EXPECT_TRUE(filesIn(templates).isEmpty());
    }
}

TEST_F(RunDriver, ReportAndQuestionJoinTheNamesAndNoWritesNothing)
{
    struct Case {
        QStringList ids;
        QString names;
    };
    // The second case shows how several names are joined: each quoted, separated by ", ", e.g.
    // 'PO4.shp', 'Temp.shp', 'Cond.shp'.
    for (const Case& c : {Case{{QStringLiteral("PO4")}, QStringLiteral("'PO4.shp'")},
                          Case{{QStringLiteral("PO4"), QStringLiteral("Temp"), QStringLiteral("Cond")},
                               QStringLiteral("'PO4.shp', 'Temp.shp', 'Cond.shp'")}}) {
        SCOPED_TRACE(c.names.toStdString());
        // The dump is taken first, through its own connection, before reopening
        // choices.Connection, which the previous iteration's run closed.
        const QString before = catalogueDump(path);
        choices.Connection->open(path);
        parameterRun({QStringLiteral("TARVOSEL")}, c.ids);
        RecordingFrontEnd own;
        // Answers the one catalogue question with No, so the run completes without recording
        // anything.
        own.answers = {false};
        ASSERT_EQ(runShapes(choices, inputs, own), RunOutcome::Completed);

        ASSERT_EQ(own.messages.size(), 1);
        EXPECT_EQ(own.messages[0].text,
                  QStringLiteral(" Shape File(s) ") + c.names + QStringLiteral(" created with success"));
        EXPECT_EQ(own.messages[0].title, applicationTitle());
        // The success text is shown as a message and also recorded as the run's only report.
        EXPECT_EQ(own.reports, QStringList{own.messages[0].text}) << "the report comes as the run's result";
        ASSERT_EQ(own.questions.size(), 1);
        EXPECT_EQ(own.questions[0].question, FrontEnd::Question::AddToCatalogue);
        EXPECT_EQ(own.questions[0].text,
                  QStringLiteral("Add Shape File(s) ") + c.names + QStringLiteral(" to Vessamo Database?"));
        EXPECT_EQ(own.questions[0].title, QStringLiteral("Add to Database"));

        // For three IDs the expected lines are "Opening database...", then "(1/3) Reading database
        // ..." and "(1/3) Creating shapefile..." up to 3/3, then "Shape file(s) Created.".
        // withoutRepeats lets a line be shown several times in a row.
        QStringList expectedStatus{QStringLiteral("Opening database...")};
        const int count = int(c.ids.size());
        for (int i = 1; i <= count; ++i)
            expectedStatus << QStringLiteral("(%1/%2) Reading database ...").arg(i).arg(count)
                           << QStringLiteral("(%1/%2) Creating shapefile...").arg(i).arg(count);
        expectedStatus << QStringLiteral("Shape file(s) Created.");
        EXPECT_EQ(withoutRepeats(own.status[1]), expectedStatus);

        EXPECT_TRUE(own.ended);
        EXPECT_FALSE(choices.Connection->isOpen());
        // Answering No leaves the catalogue identical while the shapefiles still exist on disk.
        EXPECT_EQ(catalogueDump(path), before);
        for (const QString& id : c.ids)
            EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(id + QStringLiteral(".shp"))));
    }
}

TEST_F(RunDriver, NamesThatCannotAllBeFilesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        QStringList ids;
        QStringList named; // words the message holds
    };
    // 244 letters plus the 12 of "_Header.html" make 256, one more than the 255 a file name can
    // hold.
    const QString tooLong(244, QLatin1Char('L')); // with "_Header.html", one more than a file name holds
    // "a/b" and "a\\b" both become "a_b" once their unsafe characters are replaced, so the message
    // names both originals and the shared result.
    for (const Case& c : {Case{"unsafe characters replaced alike",
                               {QStringLiteral("PO4"), QStringLiteral("a/b"), QStringLiteral("a\\b")},
                               {QStringLiteral("'a/b'"), QStringLiteral("'a\\b'"), QStringLiteral("'a_b'")}},
                          Case{"letter case only",
                               {QStringLiteral("Temp"), QStringLiteral("TEMP")},
                               {QStringLiteral("'Temp'"), QStringLiteral("'TEMP'")}},
                          Case{"name too long",
                               {QStringLiteral("PO4"), tooLong},
                               {QStringLiteral("too long"), QStringLiteral("255")}}}) {
        SCOPED_TRACE(c.what);
        parameterRun({QStringLiteral("TARVOSEL")}, c.ids);
        RecordingFrontEnd own;
        // Each case is refused before any progress line or file appears, so the status index 1 and
        // both folders stay empty.
        EXPECT_EQ(runShapes(choices, inputs, own), RunOutcome::NotStarted);
        ASSERT_EQ(own.messages.size(), 1);
        for (const QString& word : c.named)
            EXPECT_TRUE(own.messages[0].text.contains(word)) << own.messages[0].text.toStdString();
        EXPECT_TRUE(own.status[1].isEmpty());
        EXPECT_TRUE(filesIn(shapes).isEmpty());
        EXPECT_TRUE(filesIn(templates).isEmpty());
    }
}

TEST_F(RunDriver, StageThatCannotGoOnStopsTheRunWithItsMessage)
{
    struct Case {
        const char* what;
        QString promoter;
        QString parameter;
        QString message;
    };
    // The first case has no analyses of pH for TARVOSEL; the second has points of that promoter
    // without military coordinates while the run asks for Military.
    for (const Case& c :
         {Case{"no records", QStringLiteral("TARVOSEL"), QStringLiteral("pH"),
               QStringLiteral("Parameter Chosen has no associated analysis. Application will stop.")},
          Case{"no military coordinates", QStringLiteral("Águas de Alvor"), QStringLiteral("Turb"),
               QStringLiteral("Some Points haven't Military Coordinates defined. Correct this fault directly on "
                              "Database")}}) {
        SCOPED_TRACE(c.what);
        // Reopened on every pass because each stopped run closes the connection.
        choices.Connection->open(path);
        parameterRun({c.promoter}, {c.parameter});
        RecordingFrontEnd own;
        EXPECT_EQ(runShapes(choices, inputs, own), RunOutcome::Stopped);
        ASSERT_FALSE(own.messages.isEmpty());
        // The stage's own message is the last one shown, with the application title. No question
        // follows, since the run never reaches registration.
        EXPECT_EQ(own.messages.last().text, c.message);
        EXPECT_EQ(own.messages.last().title, applicationTitle());
        EXPECT_TRUE(own.questions.isEmpty());
        EXPECT_TRUE(own.ended);
        EXPECT_FALSE(choices.Connection->isOpen());
    }
}

TEST_F(RunDriver, RegistrationRefusedPartWayKeepsTheShapesRecordedBeforeAndSaysWhichWereNot)
{
    // A recorded shape's parameters; the fixture holds Cond already, PO4 and Temp not.
    const auto recorded = [this](const QString& name) {
        Database db;
        db.open(path);
        return db
            .scalar({QStringLiteral("SELECT GROUP_CONCAT(p.Parametro_ID) FROM Shapes s LEFT JOIN Params_Shapes p "
                                    "ON p.Shape_ID = s.Shape_ID WHERE s.NomeShape = ?"),
                     {name},
                     QStringLiteral("reading a shape's rows")})
            .value_or(QVariant())
            .toString();
    };
    // The trigger aborts only inserts of the Temp parameter, so PO4, listed first, can be recorded
    // before Temp fails.
    choices.Connection->execute(
        {QStringLiteral("CREATE TRIGGER refuse_temp BEFORE INSERT ON Params_Shapes "
                        "WHEN NEW.Parametro_ID = 'Temp' BEGIN SELECT RAISE(ABORT, 'refused by test trigger'); END"),
         {},
         QStringLiteral("adding a test trigger")});
    const QString condBefore = recorded(QStringLiteral("Cond"));
    // Cond must already be in the catalogue, so the run asks a second question about replacing it.
    ASSERT_FALSE(condBefore.isEmpty());
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4"), QStringLiteral("Temp"), QStringLiteral("Cond")});
    // First Yes accepts recording; second Yes accepts the replace question that Cond, already
    // present, brings.
    ui.answers = {true, true}; // record them, and replace Cond
    EXPECT_EQ(runShapes(choices, inputs, ui), RunOutcome::Stopped);
    ASSERT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(ui.questions[1].question, FrontEnd::Question::ReplaceInCatalogue);
    ASSERT_EQ(ui.messages.size(), 2);
    const QString message = ui.messages[1].text;
    // One message names the shapes recorded and the ones not recorded, then the database's reason,
    // which carries the trigger's RAISE text.
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "'PO4.shp' was added to the database; 'Temp.shp' and 'Cond.shp' were not: The database refused")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("refused by test trigger"))) << message.toStdString();
    // The first message already said which shapes were completed, so the stop message must not
    // repeat it.
    EXPECT_FALSE(message.contains(QStringLiteral("completed before the stop"))) << "the report said so already";
    EXPECT_TRUE(ui.ended);
    EXPECT_FALSE(choices.Connection->isOpen());

    // One transaction per shape: PO4 stays whole, Temp went back whole, Cond was not tried.
    EXPECT_EQ(recorded(QStringLiteral("PO4")), QStringLiteral("PO4"));
    EXPECT_EQ(recorded(QStringLiteral("Temp")), QString());
    EXPECT_EQ(recorded(QStringLiteral("Cond")), condBefore);
}

TEST_F(RunDriver, AStopKeepsTheShapesFinishedBeforeItAndTheStoppedShapesEarlierFiles)
{
    // An earlier set of the shape that stops (pH has no analyses of TARVOSEL): it stays as it was.
    QMap<QString, QByteArray> earlier;
    // Writes a recognisable earlier version of the files of pH, the shape that will stop, so the
    // test can show they survive byte for byte.
    for (const QString& file : {QStringLiteral("shapes/pH.shp"), QStringLiteral("shapes/pH.dbf"),
                                QStringLiteral("templates/pH_Header.html")}) {
        QFile out(dir.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier " + file.toUtf8());
        earlier.insert(file, "earlier " + file.toUtf8());
    }
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4"), QStringLiteral("Temp"), QStringLiteral("pH")});
    // PO4 and Temp finish first; pH then has no TARVOSEL analyses, so the run stops with no report
    // and no registration question.
    EXPECT_EQ(runShapes(choices, inputs, ui), RunOutcome::Stopped);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text,
              QStringLiteral("Parameter Chosen has no associated analysis. Application will stop. The shape file(s) "
                             "'PO4.shp', 'Temp.shp' were completed before the stop and are in place."));
    EXPECT_TRUE(ui.reports.isEmpty());
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(ui.ended);

    // The finished shapes are complete sets under their final names, with no leftover beside them.
    QStringList expectedShapes{QStringLiteral("pH.dbf"), QStringLiteral("pH.shp")};
    QStringList expectedTemplates{QStringLiteral("pH_Header.html")};
    for (const QString& name : {QStringLiteral("PO4"), QStringLiteral("Temp")}) {
        for (const char* suffix : {".cpg", ".dbf", ".map", ".prj", ".shp", ".shx"})
            expectedShapes << name + QLatin1String(suffix);
        expectedTemplates << name + QStringLiteral("_Header.html") << name + QStringLiteral("_body.html")
                          << name + QStringLiteral("_query.html");
    }
    expectedShapes.sort();
    expectedTemplates.sort();
    QStringList shapeFiles = filesIn(shapes);
    QStringList templateFiles = filesIn(templates);
    shapeFiles.sort();
    templateFiles.sort();
    EXPECT_EQ(shapeFiles, expectedShapes);
    EXPECT_EQ(templateFiles, expectedTemplates);
    // Each earlier pH file must still hold exactly what was written at the start of the test.
    for (auto file = earlier.cbegin(); file != earlier.cend(); ++file) {
        QFile in(dir.filePath(file.key()));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), file.value()) << file.key().toStdString();
    }
}

TEST_F(RunDriver, ADatabaseThatCannotBeWrittenIsNotOfferedRegistrationAndSaysWhy)
{
    struct Case {
        const char* what;
        // Returns false when the current user can write the file anyway, so the case is reported
        // as not tried rather than failed.
        std::function<bool(Database&)> makeReadOnly; // false: this user cannot make it so
    };
    const Case cases[] = {
        {"opened read-only",
         [](Database& db) {
             // Reopens the same handle with SQLite's read-only flag; the file itself stays
             // writable.
             db.handle().close();
             db.handle().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
             return db.handle().open();
         }},
        {"file without write permission",
         [this](Database& db) {
             // Removes every write permission bit, then checks whether a ReadWrite open still
             // succeeds, as it can for a privileged user.
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             db.open(path);
             // root writes such a file all the same
             return !QFile(path).open(QIODevice::ReadWrite);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = catalogueDump(path);
        choices.Connection->open(path);
        if (!c.makeReadOnly(*choices.Connection)) {
            std::cout << "[ not tried ] " << c.what << ": this user writes the file all the same\n";
            // Gives write permission back before skipping, so the next case and the folder's
            // removal are not blocked.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            continue;
        }
        parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4")});
        const QString shownName = choices.Connection->displayName();
        RecordingFrontEnd own;
        // A Yes is queued, but the run should not ask at all. It says instead why the database
        // named by displayName cannot take the shapes.
        own.answers = {true};
        // On failure the last message is printed; value returns an empty message when none was
        // shown.
        ASSERT_EQ(runShapes(choices, inputs, own), RunOutcome::Completed)
            << own.messages.value(own.messages.size() - 1).text.toStdString();
        EXPECT_TRUE(own.questions.isEmpty()) << "no question that a Yes could not keep";
        ASSERT_EQ(own.messages.size(), 2);
        EXPECT_EQ(own.messages[1].text,
                  QStringLiteral("The database '%1' cannot be written (attempt to write a readonly database), so "
                                 "shapes cannot be recorded in it.")
                      .arg(shownName));
        EXPECT_TRUE(own.ended);
        EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(QStringLiteral("PO4.shp"))));
        // Permissions come back before the dump and the next case, so later opens are not
        // read-only by accident.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(catalogueDump(path), before);
    }
}

TEST_F(RunDriver, CoordinateKindIsReadBeforeEveryShape)
{
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4"), QStringLiteral("Temp")});
    QList<CoordinateKind> given;
    // Answers Military on the first call and Normal after it, recording each answer, so the list
    // shows how many calls were made and in what order.
    inputs.coordinateType = [&given] {
        given << (given.isEmpty() ? CoordinateKind::Military : CoordinateKind::Normal);
        return given.last();
    };
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed);
    // Exactly one call per shape, made before that shape, for two shapes.
    EXPECT_EQ(given, (QList<CoordinateKind>{CoordinateKind::Military, CoordinateKind::Normal}));
    // Each shape is placed as its own kind said: the grid in metres, then degrees.
    const auto mapOf = [this](const char* name) {
        QFile map(QDir(shapes).filePath(QLatin1String(name)));
        return map.open(QIODevice::ReadOnly) ? map.readAll() : QByteArray();
    };
    // The Military shape's map gives units in metres and the Normal one's in decimal degrees,
    // showing each shape used the kind read just before it.
    EXPECT_TRUE(mapOf("PO4.map").contains("  UNITS METERS\n"));
    EXPECT_TRUE(mapOf("Temp.map").contains("  UNITS DD\n"));
}

TEST_F(RunDriver, WorkingCopyAnswersYesWithHowToConvert)
{
    // Skips the test where no Access reader is available.
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    const QString access = test::testDataPath(QStringLiteral("brinestore-small.mdb"));
    QFile file(access);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The Access file's bytes are kept so the end of the test can show the run left the file
    // unchanged.
    const QByteArray before = file.readAll();
    file.close();
    choices.Connection->open(access);
    // The Access catalogue is opened read-only, so answering Yes cannot record anything in it.
    ASSERT_TRUE(choices.Connection->isReadOnly());

    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4")});
    ui.answers = {true};
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed);
    ASSERT_EQ(ui.messages.size(), 2);
    // The second message must point to the cartolin-cli convert command as the way to get a
    // writable catalogue.
    EXPECT_TRUE(ui.messages[1].text.contains(QStringLiteral("cartolin-cli convert")))
        << ui.messages[1].text.toStdString();
    EXPECT_TRUE(ui.ended);
    EXPECT_FALSE(choices.Connection->isOpen());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

} // namespace

// Without PROJ's data the .prj cannot be made; the run warns once and writes every other file,
// each map saying its projection is unknown, and an earlier .prj leaves with its set. A code that
// is no authority code is still refused before anything is written.
TEST_F(RunDriver, WithoutProjDataTheRunWarnsOnceAndWritesAllButThePrj)
{
    // A first run with PROJ's data available leaves a .prj and templates that the later runs are
    // compared against.
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4"), QStringLiteral("Temp")});
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed);
    ASSERT_TRUE(filesIn(shapes).contains(QStringLiteral("PO4.prj")));
    const QStringList templatesBefore = filesIn(templates);

    // With noData in scope, the next runs are expected to warn about proj.db and leave out the
    // .prj.
    const test::NoProjData noData;
    choices.Connection->open(path);
    RecordingFrontEnd own;
    ASSERT_EQ(runShapes(choices, inputs, own), RunOutcome::Completed);
    // Only warnings naming proj.db are counted, so other warnings the run may give do not affect
    // the once-only check.
    const QStringList projWarnings = own.warnings.filter(QStringLiteral("proj.db"));
    ASSERT_EQ(projWarnings.size(), 1) << own.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(projWarnings[0], QStringLiteral("PROJ's database of coordinate systems (proj.db) cannot be opened: "
                                              "Cannot find proj.db. The shapes are written without a .prj file, and "
                                              "their map files name no projection."));
    // Five files per shape, with no .prj, followed by the folder's page and serving files.
    QStringList expected;
    for (const QString& name : {QStringLiteral("PO4"), QStringLiteral("Temp")})
        for (const char* suffix : {".cpg", ".dbf", ".map", ".shp", ".shx"})
            expected << name + QString::fromLatin1(suffix);
    // The folder's page and serving files.
    expected << QStringLiteral("cartolin-apache.conf") << QStringLiteral("cartolin-mapserver.conf")
             << QStringLiteral("index.html") << QStringLiteral("ol-LICENSE.md") << QStringLiteral("ol.css")
             << QStringLiteral("ol.js");
    expected.sort();
    EXPECT_EQ(sortedFilesIn(shapes), expected);
    // The templates from the first run remain exactly as they were.
    EXPECT_EQ(filesIn(templates), templatesBefore);
    QFile map(QDir(shapes).filePath(QStringLiteral("Temp.map")));
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    const QByteArray text = map.readAll();
    // The map records that its projection is unknown and contains no PROJECTION block.
    EXPECT_TRUE(text.contains("# The projection is unknown") && !text.contains("PROJECTION")) << text.constData();

    // A malformed code is the choice's fault, data or not.
    choices.Connection->open(path);
    // "Lisbon" is not of the authority:code form, so the run refuses before writing anything, with
    // or without PROJ's data.
    inputs.coordinateSystems.insert(CoordinateKind::Military, QStringLiteral("Lisbon"));
    RecordingFrontEnd refused;
    EXPECT_EQ(runShapes(choices, inputs, refused), RunOutcome::NotStarted);
    ASSERT_EQ(refused.messages.size(), 1);
    EXPECT_TRUE(refused.messages[0].text.contains(QStringLiteral("is not an authority code")));
    EXPECT_EQ(sortedFilesIn(shapes), expected);

#ifndef _WIN32 // under Wine the counting pass through the file-system seam stops; not yet understood
    // A map file that cannot be written still stops the run, leaving the files as they were.
    inputs.coordinateSystems.clear();
    // First pass: the seam only records each file-system step, so the step to fail can be found by
    // its name.
    test::FaultyFileSystem counting;
    {
        const FileSystemOverride seam(counting);
        choices.Connection->open(path);
        RecordingFrontEnd quiet;
        ASSERT_EQ(runShapes(choices, inputs, quiet), RunOutcome::Completed);
    }
    // The pattern is written the way the seam names steps; the first write step matching Temp~map
    // is the one the faulty pass targets.
    const qsizetype mapWrite = counting.steps.indexOf(QRegularExpression(QStringLiteral("^write .*Temp~map")));
    ASSERT_GE(mapWrite, 0) << counting.steps.join(QLatin1Char('\n')).toStdString();
    test::FaultyFileSystem faulty;
    // The faulty seam is given the found index plus one, aiming its failure at that recorded step.
    faulty.failAt = int(mapWrite) + 1;
    // This seam stays in force until the end of the test.
    const FileSystemOverride seam(faulty);
    choices.Connection->open(path);
    RecordingFrontEnd stopped;
    EXPECT_EQ(runShapes(choices, inputs, stopped), RunOutcome::Stopped);
    ASSERT_FALSE(stopped.messages.isEmpty());
    EXPECT_TRUE(stopped.messages.last().text.contains(QLatin1String(test::FaultyFileSystem::kReason)))
        << stopped.messages.last().text.toStdString();
    // The stopped run leaves the shapes folder with the same file list as before it.
    EXPECT_EQ(sortedFilesIn(shapes), expected);
#endif
}

namespace {

// Empty bytes when the file cannot be opened, so a missing file compares unequal to any written
// content.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The folder's page lists the maps of every run into it; a page that cannot be written or put in
// place keeps the earlier one whole, and the run says which file and why after putting its shapes
// in place.
TEST_F(RunDriver, AServingFileThatCannotBeWrittenLeavesTheEarlierPageWholeAndSaysWhy)
{
    // The folder's page; its mapFiles list shows which maps it offers.
    const QString page = QDir(shapes).filePath(QStringLiteral("index.html"));
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4")});
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed);
    // The page after a PO4-only run: the version every faulty run below must leave in place.
    const QByteArray earlierPage = bytesOf(page);
    ASSERT_TRUE(earlierPage.contains("const mapFiles = [\"PO4.map\"];")) << earlierPage.constData();
    // Every later run starts from the folders as this one left them.
    QMap<QString, QByteArray> earlier;
    for (const QString& folder : {shapes, templates})
        for (const QString& file : filesIn(folder))
            earlier.insert(QDir(folder).filePath(file), bytesOf(QDir(folder).filePath(file)));
    // Empties both folders and writes back the snapshot, so every faulty pass starts from the
    // one-shape state.
    const auto restore = [&] {
        for (const QString& folder : {shapes, templates}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        for (auto file = earlier.cbegin(); file != earlier.cend(); ++file) {
            QFile out(file.key());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.value());
        }
    };

    // Counting pass with two shapes: its step list locates each fault, and the page it writes must
    // list both maps.
    parameterRun({QStringLiteral("TARVOSEL")}, {QStringLiteral("PO4"), QStringLiteral("Temp")});
    test::FaultyFileSystem counting;
    {
        const FileSystemOverride seam(counting);
        choices.Connection->open(path);
        RecordingFrontEnd quiet;
        ASSERT_EQ(runShapes(choices, inputs, quiet), RunOutcome::Completed);
    }
    const QByteArray bothPage = bytesOf(page);
    ASSERT_TRUE(bothPage.contains("const mapFiles = [\"PO4.map\", \"Temp.map\"];")) << bothPage.constData();

    struct Fault {
        QString step; // as the seam names it
        QString file; // as the message names it
    };
    // Each pattern is a step as the seam names it, paired with the file the stop message must
    // name. The steps cover writing, syncing and renaming the page, and writing a serving file.
    for (const auto& [step, file] :
         {Fault{QStringLiteral("^write index~html"), QStringLiteral("index.html")},
          Fault{QStringLiteral("^sync index~html"), QStringLiteral("index.html")},
          Fault{QStringLiteral("^rename index~html -> index.html"), QStringLiteral("index.html")},
          Fault{QStringLiteral("^rename index.html -> index#html"), QStringLiteral("index.html")},
          Fault{QStringLiteral("^write ol~js"), QStringLiteral("ol.js")}}) {
        SCOPED_TRACE(step.toStdString());
        // Restoring first also undoes what the previous faulty pass did.
        restore();
        const qsizetype at = counting.steps.indexOf(QRegularExpression(step));
        ASSERT_GE(at, 0) << counting.steps.join(QLatin1Char('\n')).toStdString();
        test::FaultyFileSystem faulty;
        // The faulty seam is given the found index plus one, aiming its failure at the step the
        // counting pass recorded there.
        faulty.failAt = int(at) + 1;
        RecordingFrontEnd stopped;
        {
            const FileSystemOverride seam(faulty);
            choices.Connection->open(path);
            EXPECT_EQ(runShapes(choices, inputs, stopped), RunOutcome::Stopped);
        }
        ASSERT_FALSE(stopped.messages.isEmpty());
        const QString message = stopped.messages.last().text;
        EXPECT_TRUE(message.contains(QLatin1String(test::FaultyFileSystem::kReason))) << message.toStdString();
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        // The stop message says which shapes were put in place before the failing page or serving
        // file.
        EXPECT_TRUE(message.contains(QStringLiteral("'PO4.shp', 'Temp.shp' were completed before the stop")))
            << message.toStdString();
        // The page must still be the one from the PO4-only run, byte for byte.
        EXPECT_EQ(bytesOf(page), earlierPage);
        // Temp.map exists because the shapes were put in place before the page work failed.
        EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(QStringLiteral("Temp.map"))));
        // No file with ~ or # in its name, the forms the seam's steps show while files are written
        // or moved, may be left in the shapes folder.
        EXPECT_TRUE(filesIn(shapes).filter(QRegularExpression(QStringLiteral("[~#]"))).isEmpty())
            << filesIn(shapes).join(' ').toStdString();
    }
}
