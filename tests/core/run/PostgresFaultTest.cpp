// A PostgreSQL server that fails a run from outside, at a moment the test picks through the front
// end: the server ends the connection (pg_terminate_backend from a second connection), or the
// connection's server process stops (SIGSTOP) and answers nothing while the kernel still
// acknowledges what is sent. The run stops with a message that names the cause, reports no
// success, and leaves the files of an earlier run as they were. Needs CARTOLIN_TEST_PG_URI.
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/database/DatabaseCopy.h"
#include "core/database/PostgresAdmin.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "core/wizard/WizardQueries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#ifndef _WIN32
#include <signal.h>
#endif

using namespace cartolin;

namespace {

QString serverUri()
{
    return qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
}

// A recording front end that calls back when the run reaches the moment a test picked.
class HookedFrontEnd : public test::RecordingFrontEnd {
  public:
    std::function<void(const QString& status)> onStatus;
    std::function<void()> onProgress;
    std::function<void()> onQuestion;

    void setStatusText(int panel, const QString& text) override
    {
        RecordingFrontEnd::setStatusText(panel, text);
        if (onStatus)
            onStatus(text);
    }
    void setProgressValue(Bar bar, float value) override
    {
        RecordingFrontEnd::setProgressValue(bar, value);
        if (onProgress)
            std::exchange(onProgress, nullptr)();
    }
    bool askYesNo(Question question, const QString& text, const QString& title) override
    {
        if (onQuestion)
            std::exchange(onQuestion, nullptr)();
        return RecordingFrontEnd::askYesNo(question, text, title);
    }
};

using Files = QMap<QString, QByteArray>;

Files filesIn(const QStringList& folders)
{
    Files files;
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(QDir(folder).filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files.insert(QFileInfo(folder).fileName() + QLatin1Char('/') + name, file.readAll());
        }
    return files;
}

// The fixture's twin on the server, and a three-shape parameter job into folders of its own.
class PostgresFault : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (serverUri().isEmpty())
            GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against";
        scratch = std::make_unique<ScratchPostgresDatabase>(serverUri());
        convertDatabase(test::makeSqliteFromScript(dir), scratch->uri());
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
    }

    // Opens uri and fills the choices of the job; the connection's server process id in pid.
    Choices jobOn(const QString& uri, qint64& pid)
    {
        Choices choices;
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(uri);
        pid = test::scalar(*choices.Connection, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        const QStringList promoters = {QStringLiteral("TARVOSEL"), QStringLiteral("Águas de Alvor"),
                                       QStringLiteral("GrisKamp")};
        const QStringList ids = {QStringLiteral("PO4"), QStringLiteral("Temp"), QStringLiteral("Cond")};
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = QStringLiteral("Ria de São Tomé");
        choices.Promoters.assign(promoters);
        for (const ParameterEntry& entry : listParameters(*choices.Connection, promoters))
            if (ids.contains(entry.id)) {
                choices.ParameterIDs.append(entry.id);
                choices.ParameterNames.append(entry.name);
            }
        fillShapeNames(choices);
        return choices;
    }

    RunOutcome run(Choices& choices, HookedFrontEnd& ui)
    {
        return runShapes(choices, {shapes, templates, [] { return CoordinateKind::Normal; }}, ui);
    }

    // A first run that completes, so that a failing run has earlier files to leave alone.
    Files earlierFiles()
    {
        qint64 pid = 0;
        Choices choices = jobOn(scratch->uri(), pid);
        HookedFrontEnd ui;
        EXPECT_EQ(run(choices, ui), RunOutcome::Completed);
        const Files files = filesIn({shapes, templates});
        EXPECT_FALSE(files.isEmpty());
        return files;
    }

    // Ends the connection of the server process pid from a connection of the test's own, and
    // waits until that process is gone.
    void terminate(qint64 pid)
    {
        Database admin;
        admin.open(scratch->uri());
        EXPECT_TRUE(test::scalar(admin, QStringLiteral("SELECT pg_terminate_backend(?, 10000)"), {pid}).toBool());
    }

    QString shownMessages(const HookedFrontEnd& ui) const
    {
        QStringList texts;
        for (const auto& message : ui.messages)
            texts << message.text;
        return texts.join(QLatin1Char('\n'));
    }

    QTemporaryDir dir;
    QString shapes;
    QString templates;
    std::unique_ptr<ScratchPostgresDatabase> scratch;
};

TEST_F(PostgresFault, AConnectionTheServerEndsStopsTheRunWithTheServersReason)
{
    enum class Moment { BeforeTheRun, BetweenShapes, MidShape };
    const std::pair<Moment, const char*> moments[] = {
        {Moment::BeforeTheRun, "before the run"},
        {Moment::BetweenShapes, "between two shapes"},
        {Moment::MidShape, "while a shape is written"},
    };
    const Files before = earlierFiles();
    for (const auto& [moment, title] : moments) {
        SCOPED_TRACE(title);
        qint64 pid = 0;
        Choices choices = jobOn(scratch->uri(), pid);
        HookedFrontEnd ui;
        if (moment == Moment::BeforeTheRun)
            terminate(pid);
        else if (moment == Moment::BetweenShapes)
            ui.onStatus = [&](const QString& status) {
                if (pid != 0 && status.startsWith(QLatin1String("(2/3)")))
                    terminate(std::exchange(pid, 0));
            };
        else
            ui.onStatus = [&](const QString& status) {
                if (pid != 0 && status.startsWith(QLatin1String("(1/3)")))
                    ui.onProgress = [&, ended = std::exchange(pid, 0)] { terminate(ended); };
            };
        EXPECT_EQ(run(choices, ui), RunOutcome::Stopped);
        EXPECT_TRUE(ui.reports.isEmpty()) << ui.reports.join(QLatin1Char('\n')).toStdString();
        const QString messages = shownMessages(ui);
#ifdef _WIN32
        // Under Wine the server's last words are at times lost with the reset connection before libpq reads
        // them; the run then says only that the server ended it.
        EXPECT_TRUE(messages.contains(QLatin1String("terminating connection due to administrator command")) ||
                    messages.contains(QLatin1String("was lost: the server ended the connection")))
            << messages.toStdString();
#else
        EXPECT_TRUE(messages.contains(QLatin1String("terminating connection due to administrator command")))
            << messages.toStdString();
#endif
        EXPECT_FALSE(messages.contains(QLatin1String("The database is not open."))) << messages.toStdString();
        EXPECT_EQ(filesIn({shapes, templates}), before);
    }
}

TEST_F(PostgresFault, AConnectionEndedBeforeRegistrationRecordsNothingAndSaysWhy)
{
    const QStringList catalogue = {QStringLiteral("Shapes"), QStringLiteral("Params_Shapes"),
                                   QStringLiteral("ShapesCampanhas")};
    const QStringList rowsBefore = test::dumpTables(scratch->uri(), catalogue);
    qint64 pid = 0;
    Choices choices = jobOn(scratch->uri(), pid);
    HookedFrontEnd ui;
    ui.answers = {true};
    ui.onQuestion = [&] { terminate(pid); };
    EXPECT_EQ(run(choices, ui), RunOutcome::Stopped);
    const QString messages = shownMessages(ui);
    EXPECT_TRUE(messages.contains(QLatin1String("terminating connection due to administrator command")))
        << messages.toStdString();
    EXPECT_FALSE(messages.contains(QLatin1String("OK")));
    EXPECT_EQ(test::dumpTables(scratch->uri(), catalogue), rowsBefore);
}

// A role that may read the catalogue but not change it is not asked whether to record the shapes:
// the files are made, and the user reads which rights the role lacks.
TEST_F(PostgresFault, ARoleWithoutRightsOnTheCatalogueIsNotOfferedRegistration)
{
    const QString role = QStringLiteral("cartolin_reader_%1").arg(QCoreApplication::applicationPid());
    const QStringList catalogue = {QStringLiteral("Shapes"), QStringLiteral("Params_Shapes"),
                                   QStringLiteral("ShapesCampanhas")};
    const QStringList rowsBefore = test::dumpTables(scratch->uri(), catalogue);
    // Role statements take no bound values (nor can they be prepared); the name is made of letters,
    // digits and '_' only.
    const auto asAdmin = [this](const QString& sql) {
        Database admin;
        admin.open(scratch->uri());
        QSqlQuery statement(admin.handle());
        EXPECT_TRUE(statement.exec(sql)) << statement.lastError().text().toStdString();
    };
    asAdmin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'reader-only'").arg(role));
    asAdmin(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    QUrl uri(scratch->uri());
    uri.setUserName(role);
    uri.setPassword(QStringLiteral("reader-only"));

    qint64 pid = 0;
    HookedFrontEnd ui;
    ui.answers = {true};
    RunOutcome outcome = RunOutcome::NotStarted;
    {
        Choices choices = jobOn(uri.toString(), pid);
        outcome = run(choices, ui);
    }
    asAdmin(QStringLiteral("DROP OWNED BY %1").arg(role));
    asAdmin(QStringLiteral("DROP ROLE %1").arg(role));

    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_TRUE(ui.questions.isEmpty());
    const QString messages = shownMessages(ui);
    EXPECT_TRUE(messages.contains(QStringLiteral("cannot be written (the role '%1' lacks INSERT on Shapes, UPDATE "
                                                 "on Shapes, INSERT on Params_Shapes")
                                      .arg(role)))
        << messages.toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("reader-only"))) << "never the password";
    EXPECT_EQ(test::dumpTables(scratch->uri(), catalogue), rowsBefore);
    EXPECT_TRUE(QFile::exists(QDir(shapes).filePath(QStringLiteral("PO4.shp"))));
}

#ifndef _WIN32
// The run's server process is stopped between two shapes: no TCP time-out can notice, as the
// kernel still acknowledges everything sent; the deadline on each request ends the run. (The
// server's process is stopped with a POSIX signal.)
TEST_F(PostgresFault, AServerProcessThatStopsAnsweringEndsTheRunWithinTheLimit)
{
    const Files before = earlierFiles();
    qint64 pid = 0;
    Choices choices = jobOn(scratch->uri() + QStringLiteral("?answer_timeout=3"), pid);
    ASSERT_GT(pid, 0);
    HookedFrontEnd ui;
    qint64 stopped = 0;
    ui.onStatus = [&](const QString& status) {
        if (status.startsWith(QLatin1String("(2/3)")) && stopped == 0 && ::kill(pid_t(pid), SIGSTOP) == 0)
            stopped = pid;
    };
    QElapsedTimer waited;
    waited.start();
    const RunOutcome outcome = run(choices, ui);
    const qint64 elapsed = waited.elapsed();
    if (stopped)
        ::kill(pid_t(stopped), SIGCONT);
    ASSERT_NE(stopped, 0) << "the server process could not be stopped";
    EXPECT_EQ(outcome, RunOutcome::Stopped);
    EXPECT_LT(elapsed, 90000);
    EXPECT_TRUE(ui.reports.isEmpty());
    const QString messages = shownMessages(ui);
    EXPECT_TRUE(messages.contains(QLatin1String("did not answer within 3 seconds"))) << messages.toStdString();
    EXPECT_EQ(filesIn({shapes, templates}), before);
}
#endif

} // namespace
