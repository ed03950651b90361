// cartolin-cli run, as a user runs it: a separate process, its output streams and exit status.
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/database/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace cartolin;

namespace {

using Outcome = test::CliOutcome;
using test::runCli;

// Opens a new Database connection on every call, runs one SQL statement with no bound values, and
// returns the first column of the first row. It returns an empty QString when the result has no
// rows, which is when r.eof() is true. Tests call it only after the CLI process has exited, so it
// reads whatever state the run left in the file.
QString firstValue(const QString& databasePath, const QString& sql)
{
    Database db;
    db.open(databasePath);
    const Result r = db.execute({sql, {}, QStringLiteral("test query")});
    return r.eof() ? QString() : r.column(0).toString();
}

// Each test gets a new temporary directory. In it are a database built from the test script and
// two empty folders, shapes and templates. All of these are removed along with the QTemporaryDir
// when the fixture is destroyed.
class RunCli : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The database path is kept in a member, so a test can rebuild the database in the same
        // directory by assigning a new path here; the repeated-days test does this once per case.
        database = test::makeSqliteFromScript(dir);
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        // Both folders must exist and start empty, because several tests prove that nothing was
        // written by checking that the shapes folder is still empty.
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
    }

    // Returns the shared argument list for a parameter run, using PO4 unless told otherwise. Tests
    // edit the returned copy by finding exact entries with indexOf, such as "TARVOSEL" or the
    // database path, so those values must appear as separate entries in the list.
    QStringList parameterJob(const QString& parameter = QStringLiteral("PO4")) const
    {
        return test::parameterRunArguments(database, parameter, shapes, templates);
    }

    // Builds the argument list for a campaign run. The two days are given later date first
    // (2024-02-13, then 2024-01-16). Whatever is in extra is appended after all the defaults. For
    // example, extra {"--promoter", "UMEK"} leaves the command with two --promoter values.
    QStringList campaignJob(const QStringList& extra) const
    {
        return QStringList{QStringLiteral("run"),
                           QStringLiteral("--database"),
                           database,
                           QStringLiteral("--kind"),
                           QStringLiteral("campaign"),
                           QStringLiteral("--system"),
                           QStringLiteral("Ria de São Tomé"),
                           QStringLiteral("--promoter"),
                           QStringLiteral("TARVOSEL"),
                           QStringLiteral("--campaign-type"),
                           QStringLiteral("Monitorização Mensal"),
                           QStringLiteral("--day"),
                           QStringLiteral("2024-02-13"),
                           QStringLiteral("--day"),
                           QStringLiteral("2024-01-16"),
                           QStringLiteral("--shape-folder"),
                           shapes,
                           QStringLiteral("--templates-folder"),
                           templates} +
               extra;
    }

    QTemporaryDir dir;
    QString database;
    QString shapes;
    QString templates;
};

// Runs the CLI as a separate process with its stdout and stderr captured as pipes, then checks
// which stream each kind of text goes to.
TEST_F(RunCli, RealJobReportsOnStdoutAndTalksOnStderr)
{
    const Outcome run = runCli(parameterJob());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Stdout holds exactly one line, the report, and that line starts with a space.
    EXPECT_EQ(run.out, QStringLiteral(" Shape File(s) 'PO4.shp' created with success\n"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Attribute 'Profundidade' has some null fields.")));
    // Without --register, the registration question still appears on stderr, answered "no",
    // together with the option that would change that answer.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Add Shape File(s) 'PO4.shp' to Vessamo Database? no (--register)")));
    // The last remark names both output folders with the platform's native separators, so on
    // Windows the paths appear with backslashes.
    EXPECT_TRUE(run.err.endsWith(QStringLiteral("Shapefiles in '%1', HTML templates in '%2'.\n")
                                     .arg(QDir::toNativeSeparators(shapes), QDir::toNativeSeparators(templates))))
        << run.err.toStdString();
    // Not a terminal: no progress line.
    EXPECT_FALSE(run.err.contains(QLatin1Char('\r')));
    // A parameter shape is made of these four sidecar files, all named after the parameter.
    for (const QString& file :
         {QStringLiteral("PO4.shp"), QStringLiteral("PO4.shx"), QStringLiteral("PO4.dbf"), QStringLiteral("PO4.cpg")})
        EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(file))) << file.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(templates).filePath(QStringLiteral("PO4_body.html"))));
    EXPECT_EQ(firstValue(database, QStringLiteral("SELECT COUNT(*) FROM Shapes")), QStringLiteral("3"));

    // --quiet keeps the report and drops the remarks.
    const Outcome quiet = runCli(parameterJob() << QStringLiteral("--quiet"));
    ASSERT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out, run.out);
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();

    // Data changed on its way into the files is told even then.
    {
        // The inner block ends this connection's lifetime before the next CLI process opens the
        // same file.
        Database db;
        db.open(database);
        // Every Nome is set to a value containing a character that the run writes as '?'. This
        // gives the quiet run something to warn about that --quiet must not hide.
        db.execute(
            {QStringLiteral("UPDATE Pontos SET Nome = ?"), {QStringLiteral("Ponte \u2603")}, QStringLiteral("test")});
    }
    const Outcome lossy = runCli(parameterJob() << QStringLiteral("--quiet"));
    ASSERT_EQ(lossy.exitCode, 0) << lossy.err.toStdString();
    EXPECT_TRUE(lossy.err.contains(QStringLiteral("written as '?'"))) << lossy.err.toStdString();
    // Under --quiet the null-field remark stays hidden, so the loss warning is the only text on
    // stderr.
    EXPECT_FALSE(lossy.err.contains(QStringLiteral("null fields"))) << lossy.err.toStdString();
}

TEST_F(RunCli, RepeatedDaysKeepTheirOrderAndRegistrationFollowsTheOptions)
{
    // MM160124 is catalogued already, MM130224 is new.
    struct Case {
        QStringList options;
        QByteArray input;
        bool replaced;
    };
    // The four cases cover: register without --replace (no replacement); --replace ask with an
    // invalid reply, then "n" (asked again, then refused); --replace ask answered "y"; and the
    // --opt=value spelling of both options, which replaces.
    for (const Case& c : {Case{{QStringLiteral("--register"), QStringLiteral("yes")}, {}, false},
                          Case{{QStringLiteral("--register"), QStringLiteral("yes"), QStringLiteral("--replace"),
                                QStringLiteral("ask")},
                               "maybe\nn\n",
                               false},
                          Case{{QStringLiteral("--register"), QStringLiteral("yes"), QStringLiteral("--replace"),
                                QStringLiteral("ask")},
                               "y\n",
                               true},
                          Case{{QStringLiteral("--register=yes"), QStringLiteral("--replace=yes")}, {}, true}}) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString() + " " + c.input.toStdString());
        // The database is rebuilt for each case, because an earlier case may already have replaced
        // the MM160124 record.
        database = test::makeSqliteFromScript(dir);
        const Outcome run = runCli(campaignJob(c.options), c.input);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The names appear in the order the --day options were given, not in date order.
        EXPECT_EQ(run.out, QStringLiteral(" Shape File(s) 'MM130224.shp', 'MM160124.shp' created with success\n"));
        // The new shape MM130224 is registered once in every case, whatever the replace answer is.
        EXPECT_EQ(firstValue(database, QStringLiteral("SELECT COUNT(*) FROM Shapes WHERE NomeShape = 'MM130224'")),
                  QStringLiteral("1"));
        const QString stamp =
            firstValue(database, QStringLiteral("SELECT DataIntroducao FROM Shapes WHERE NomeShape = 'MM160124'"));
        // A replaced record gets a new DataIntroducao. So the stamp differs from the one the
        // script stored exactly when the case expects a replacement.
        EXPECT_EQ(stamp != QLatin1String("2024-07-01 10:22:05"), c.replaced) << stamp.toStdString();
        // The replace question is shown on stderr even when it is answered by an option or by its
        // default, not typed.
        EXPECT_TRUE(run.err.contains(QStringLiteral("Replace existing record?")));
    }
}

// These arguments are all well-formed, but the data refuses them. That gives exit status 1 rather
// than the usage status 2.
TEST_F(RunCli, WrongChoicesAreRefusedWithOneLine)
{
    struct Case {
        const char* what;
        QStringList args;
        QString message;
    };
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // The extra --promoter is appended after the default one, so the campaign run gets two
    // promoters.
    QStringList twoPromoters = campaignJob({QStringLiteral("--promoter"), QStringLiteral("UMEK")});
    QStringList otherSystem = parameterJob();
    otherSystem[otherSystem.indexOf(QStringLiteral("TARVOSEL"))] = QStringLiteral("CORVAN");
    QStringList unknownSystem = parameterJob();
    unknownSystem[unknownSystem.indexOf(QStringLiteral("Ria de São Tomé"))] = QStringLiteral("Ria Formosa");
    QStringList otherType = campaignJob({});
    otherType[otherType.indexOf(QStringLiteral("Monitorização Mensal"))] = QStringLiteral("Qualidade Balnear");
    QStringList unsampledDay = campaignJob({});
    unsampledDay[unsampledDay.indexOf(QStringLiteral("2024-02-13"))] = QStringLiteral("2024-02-14");
    QStringList emptyFolder = parameterJob();
    // Only the exact shapes-folder entry is blanked, which leaves "--shape-folder" followed by an
    // empty value.
    emptyFolder[emptyFolder.indexOf(shapes)] = QString();
    QStringList missingFolder = parameterJob();
    // The templates folder is pointed at a path inside the temporary directory that was never
    // created.
    missingFolder[missingFolder.indexOf(templates)] = missing;

    for (const Case& c : {
             Case{"two promoters for a campaign", twoPromoters,
                  QStringLiteral("For Campaign Shapes, you must pick only one Promoter")},
             Case{"unknown system", unknownSystem, QStringLiteral("Ria Formosa")},
             Case{"promoter of another system", otherSystem, QStringLiteral("CORVAN")},
             Case{"campaign type the promoter does not run", otherType, QStringLiteral("Qualidade Balnear")},
             Case{"day without samples", unsampledDay, QStringLiteral("2024-02-14")},
             Case{"parameter the promoter does not measure", parameterJob(QStringLiteral("pH")),
                  QStringLiteral("'pH'")},
             Case{"empty shape folder", emptyFolder, QStringLiteral("Please select a folder for shape file")},
             Case{"missing templates folder", missingFolder, QStringLiteral("does not exist")},
         }) {
        SCOPED_TRACE(c.what);
        const Outcome run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("cartolin-cli: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // The refusal is exactly one line on stderr, with nothing before it and nothing after it.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        // The shapes folder is still empty, which shows that each refusal comes before any file is
        // written.
        EXPECT_TRUE(QDir(shapes).isEmpty());
    }
}

TEST_F(RunCli, FailedRunEndsWithItsMessageAndStatusOne)
{
    // Two of the points of "Águas de Alvor" have no military coordinates.
    QStringList args = parameterJob(QStringLiteral("Turb"));
    // The promoter entry is swapped for "Águas de Alvor", whose points the comment above says lack
    // military coordinates.
    args[args.indexOf(QStringLiteral("TARVOSEL"))] = QStringLiteral("Águas de Alvor");
    const Outcome run = runCli(args);
    EXPECT_EQ(run.exitCode, 1);
    // The run's last line is its failure, with the program's name in front as every failure has.
    EXPECT_TRUE(run.err.endsWith(
        QStringLiteral("cartolin-cli: Some Points haven't Military Coordinates defined. Correct this fault "
                       "directly on Database\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());

    // The same choice with plain coordinates runs.
    const Outcome normal = runCli(args << QStringLiteral("--coordinates") << QStringLiteral("normal"));
    EXPECT_EQ(normal.exitCode, 0) << normal.err.toStdString();
}

#ifdef Q_OS_UNIX
// Unix only: the test limits the child's file size with setrlimit and SIGXFSZ.
TEST_F(RunCli, AFileThatCannotBeWrittenStopsTheRunWithTheReasonAndKeepsTheEarlierFiles)
{
    // This first quiet run fills both folders, so there are existing files that the failing run
    // must leave untouched.
    const Outcome first = runCli(parameterJob() << QStringLiteral("--quiet"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Records every file in both folders, hidden files included, as its name plus a checksum of
    // its contents. Comparing two snapshots therefore detects files that were added, removed or
    // changed.
    auto snapshot = [this] {
        QStringList files;
        for (const QString& folder : {shapes, templates})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                QFile file(QDir(folder).filePath(name));
                file.open(QIODevice::ReadOnly);
                files << name + QLatin1Char(' ') + QString::number(qChecksum(file.readAll()));
            }
        return files;
    };
    const QStringList before = snapshot();
    // The size of the largest file in the shape set sets the limit below.
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(shapes).entryInfoList(QDir::Files))
        largest = std::max(largest, file.size());

    // The system refuses to let any file grow as large as the largest one of the shape: the
    // writes fail with "File too large", as they would on a full disk with its own reason.
    const auto limitFileSize = [largest] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and hard limits are set one byte below the largest file. For example, with
        // a largest file of 1000 bytes, no file may reach 1000 bytes, so writing that file fails
        // with EFBIG. SIGXFSZ is ignored so that the process gets the error back instead of being
        // ended by the signal's default action.
        const rlimit limit{rlim_t(largest - 1), rlim_t(largest - 1)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    // The lambda is handed to runCli together with the unchanged system environment.
    const Outcome run = runCli(parameterJob(), {}, QProcessEnvironment::systemEnvironment(), limitFileSize);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Stderr ends with a line feed, so section -1 is empty and section -2 is the last line. For
    // example, "a\nb\n" gives "b".
    const QString last = run.err.section(QLatin1Char('\n'), -2, -2);
    EXPECT_TRUE(last.startsWith(QStringLiteral("cartolin-cli: "))) << last.toStdString();
    EXPECT_TRUE(test::quotesSystemReason(last, EFBIG)) << run.err.toStdString(); // "File too large"
    EXPECT_TRUE(last.contains(shapes)) << "names the file: " << last.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("created with success")));
    // Equal snapshots mean the failed run changed, added and removed no file in either folder.
    EXPECT_EQ(snapshot(), before);
}
#endif

TEST_F(RunCli, ARegistrationRefusedPartWayKeepsTheFilesAndEndsWithStatusOne)
{
    {
        Database db;
        db.open(database);
        // This trigger makes any insert into Params_Shapes with Parametro_ID 'Temp' abort with a
        // known message, so the run's registration fails partway through.
        db.execute({QStringLiteral("CREATE TRIGGER refuse_temp BEFORE INSERT ON Params_Shapes WHEN NEW.Parametro_ID = "
                                   "'Temp' BEGIN SELECT RAISE(ABORT, 'refused by test trigger'); END"),
                    {},
                    QStringLiteral("adding a test trigger")});
    }
    // The command has three parameters: PO4 from parameterJob, then Temp, then Cond. All are
    // registered with replacement turned on.
    const Outcome run = runCli(parameterJob() + QStringList{QStringLiteral("--parameter"), QStringLiteral("Temp"),
                                                            QStringLiteral("--parameter"), QStringLiteral("Cond"),
                                                            QStringLiteral("--register"), QStringLiteral("yes"),
                                                            QStringLiteral("--replace"), QStringLiteral("yes")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // All three shapefiles are made and the report is printed, yet the run still exits with status
    // 1 because registration failed.
    EXPECT_EQ(run.out, QStringLiteral(" Shape File(s) 'PO4.shp', 'Temp.shp', 'Cond.shp' created with success\n"));
    const QString last = run.err.section(QLatin1Char('\n'), -2, -2);
    // The last line splits the shapes into those recorded and those not recorded, and then quotes
    // the database's reason.
    EXPECT_TRUE(last.startsWith(
        QStringLiteral("cartolin-cli: 'PO4.shp' was added to the database; 'Temp.shp' and 'Cond.shp' were not: ")))
        << run.err.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("refused by test trigger"))) << last.toStdString();
    // PO4 is new, Temp refused, Cond (catalogued already) kept as it was.
    EXPECT_EQ(firstValue(database, QStringLiteral("SELECT GROUP_CONCAT(NomeShape || ' ' || DataIntroducao) FROM "
                                                  "Shapes WHERE NomeShape IN ('Temp', 'Cond')")),
              QStringLiteral("Cond 2024-07-01 10:25:41"));
    EXPECT_EQ(firstValue(database, QStringLiteral("SELECT COUNT(*) FROM Shapes WHERE NomeShape = 'PO4'")),
              QStringLiteral("1"));
    for (const char* name : {"PO4.shp", "Temp.shp", "Cond.shp"})
        EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(QLatin1String(name)))) << name;
}

// Without PROJ's data the run still makes its shapes; that no .prj came is said once, also to a
// quiet run, and the run succeeds.
TEST_F(RunCli, WithoutProjDataEvenAQuietRunSaysOnceWhyThereIsNoPrj)
{
    // An empty directory is set under both environment names PROJ reads for its data, so proj.db
    // cannot be found.
    const QTemporaryDir empty;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PROJ_DATA"), empty.path());
    environment.insert(QStringLiteral("PROJ_LIB"), empty.path());
    const Outcome outcome = runCli(parameterJob() << QStringLiteral("--quiet"), {}, environment);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // The proj.db failure is reported exactly once, not once for each file or attempt.
    EXPECT_EQ(outcome.err.count(QStringLiteral("(proj.db) cannot be opened")), 1) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("without a .prj file"))) << outcome.err.toStdString();
    // The shape without its .prj, and the folder's page and serving files.
    EXPECT_EQ(QDir(shapes).entryList({QStringLiteral("PO4.*")}, QDir::Files),
              (QStringList{"PO4.cpg", "PO4.dbf", "PO4.map", "PO4.shp", "PO4.shx"}));
    EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(QStringLiteral("index.html"))));
}

TEST_F(RunCli, WorkingCopyRefusesRegistrationBeforeTheRun)
{
    // The test is skipped when no reader for Access files is available.
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    QStringList args = parameterJob();
    args[args.indexOf(database)] = test::testDataPath(QStringLiteral("brinestore-small.mdb"));
    // `args + ...` builds a new list, so args itself keeps no --register. Registering into an .mdb
    // is refused before any file is made, and the one-line message points to the convert command.
    const Outcome refused = runCli(args + QStringList{QStringLiteral("--register"), QStringLiteral("yes")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("cartolin-cli convert"))) << refused.err.toStdString();
    EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
    EXPECT_TRUE(QDir(shapes).isEmpty());

    // The same .mdb without --register runs normally, since it is only read.
    const Outcome run = runCli(args << QStringLiteral("--quiet"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral(" Shape File(s) 'PO4.shp' created with success\n"));
}

// Usage errors exit with status 2 and print a single line; --help exits with 0.
TEST_F(RunCli, WrongUsageExitsWithTwo)
{
    const QStringList job = parameterJob();
    struct Case {
        const char* what;
        QStringList args;
        QString message;
    };
    QStringList noDatabase = job;
    // Removes "--database" together with the value that follows it.
    noDatabase.remove(noDatabase.indexOf(QStringLiteral("--database")), 2);
    for (const Case& c : {
             Case{"unknown option", job + QStringList{QStringLiteral("--colour")}, QStringLiteral("--colour")},
             Case{"missing value", job + QStringList{QStringLiteral("--coordinates")}, QStringLiteral("--coordinates")},
             Case{"bad kind", QStringList(job).replaceInStrings(QStringLiteral("parameter"), QStringLiteral("day")),
                  QStringLiteral("--kind")},
             Case{"missing database", noDatabase, QStringLiteral("--database")},
             Case{"repeated single option", job + QStringList{QStringLiteral("--database"), database},
                  QStringLiteral("--database")},
             Case{"bad coordinates", job + QStringList{QStringLiteral("--coordinates"), QStringLiteral("utm")},
                  QStringLiteral("utm")},
             Case{"bad register answer", job + QStringList{QStringLiteral("--register"), QStringLiteral("ask")},
                  QStringLiteral("--register")},
             Case{"day for a parameter shape", job + QStringList{QStringLiteral("--day"), QStringLiteral("2024-01-16")},
                  QStringLiteral("--day")},
             Case{"day not as YYYY-MM-DD", campaignJob({QStringLiteral("--day"), QStringLiteral("16/01/2024")}),
                  QStringLiteral("16/01/2024")},
             Case{"day given twice", campaignJob({QStringLiteral("--day"), QStringLiteral("2024-01-16")}),
                  QStringLiteral("2024-01-16")},
             Case{"stray argument", job + QStringList{QStringLiteral("extra")}, QStringLiteral("extra")},
         }) {
        SCOPED_TRACE(c.what);
        const Outcome run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("cartolin-cli: ")));
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    }
    // Help is not an error: it exits with 0 and is written to stdout.
    const Outcome help = runCli({QStringLiteral("run"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--templates-folder")));
}

TEST_F(RunCli, ProgressLineOnlyWhenStderrIsATerminal)
{
    // script(1) runs the command under a pseudo-terminal, which makes the CLI's stderr a terminal.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "no script(1) to give the command a terminal";
    // The command becomes a single shell string. Each argument is put in single quotes so that
    // values with spaces, such as "Ria de São Tomé", stay one word.
    QStringList quoted{QStringLiteral(CARTOLIN_CLI_PATH)};
    for (const QString& arg : parameterJob())
        quoted << QLatin1Char('\'') + arg + QLatin1Char('\'');
    QProcess process;
    // -q suppresses script's own messages, -e returns the child's exit status, -c gives the
    // command, and /dev/null discards the typescript file.
    process.start(script, {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    ASSERT_TRUE(process.waitForFinished(120000));
    // Under the pseudo-terminal, the command's stderr and stdout both arrive in script's stdout.
    const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << terminal.toStdString();
    // Either progress text is accepted, because the line may first show the database being opened
    // or the read step.
    EXPECT_TRUE(terminal.contains(QStringLiteral("\rOpening database...  [")) ||
                terminal.contains(QStringLiteral("\r(1/1) Reading database ...  [")))
        << terminal.toStdString();
    // "\r" followed by ESC[K returns to the start of the line and erases it, so messages do not
    // overwrite leftover progress text.
    EXPECT_TRUE(terminal.contains(QStringLiteral("\r\x1b[K"))) << "the line is cleared before the messages";
    EXPECT_TRUE(terminal.contains(QStringLiteral(" Shape File(s) 'PO4.shp' created with success")));
}

// A refusal on a terminal comes on a line of its own: the progress line of the database's
// opening is taken away before the message.
TEST_F(RunCli, ARefusalOnATerminalTakesTheProgressLineAwayFirst)
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "no script(1) to give the command a terminal";
    QStringList job = parameterJob();
    // The database argument is replaced by an .mdb file, which gets the working-copy refusal once
    // --register yes is added below.
    job[job.indexOf(QStringLiteral("--database")) + 1] = test::testDataPath(QStringLiteral("brinestore-small.mdb"));
    job << QStringLiteral("--register") << QStringLiteral("yes");
    QStringList quoted{QStringLiteral(CARTOLIN_CLI_PATH)};
    for (const QString& arg : job)
        quoted << QLatin1Char('\'') + arg + QLatin1Char('\'');
    QProcess process;
    process.start(script, {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 1) << terminal.toStdString();
    // The first thing the terminal shows is the progress line for reading the database.
    EXPECT_TRUE(terminal.startsWith(QStringLiteral("\rReading the database... ("))) << terminal.toStdString();
    // The progress line is erased before the refusal is printed, so the refusal starts at the
    // beginning of a clean line.
    EXPECT_TRUE(terminal.contains(QStringLiteral("\r\x1b[Kcartolin-cli: '"))) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains(QStringLiteral("is read as a working copy and cannot record shapes")));
}

} // namespace
