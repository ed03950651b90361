// Two cartolin-cli runs into one folder: the second says which run holds the folder and stops, or
// waits when asked; a run that reports success always leaves its whole set.
#include "ShapeSets.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/output/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// Empty when the file cannot be opened, so a missing file compares as empty instead of failing
// here.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh temporary folder that holds the SQLite database and empty shapes and
// templates folders.
class FolderLockCli : public ::testing::Test {
  protected:
    void SetUp() override
    {
        database = test::makeSqliteFromScript(dir);
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
    }

    QStringList job(const QStringList& extra = {}) const
    {
        // The PO4 parameter run into the fixture's folders, with any extra options added after.
        return test::parameterRunArguments(database, QStringLiteral("PO4"), shapes, templates) + extra;
    }

    // Every file in both folders, hidden ones included, except the lock file, so a lock that is
    // held does not count as something written.
    QStringList shapeFiles() const
    {
        QStringList files;
        for (const QString& folder : {shapes, templates})
            files += QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.removeAll(FolderLocks::lockFileName());
        return files;
    }

    QTemporaryDir dir;
    QString database;
    QString shapes;
    QString templates;
};

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

Finished finish(QProcess& process)
{
    Finished done;
    // Waits up to 120000 ms, then kills the process. exitCode stays -1 after a crash or a kill, so
    // such a run counts neither as success nor as the refused exit 1.
    if (!process.waitForFinished(120000))
        process.kill();
    if (process.exitStatus() == QProcess::NormalExit)
        done.exitCode = process.exitCode();
    done.out = QString::fromLocal8Bit(test::withLineFeeds(process.readAllStandardOutput()));
    done.err = QString::fromLocal8Bit(test::withLineFeeds(process.readAllStandardError()));
    return done;
}

TEST_F(FolderLockCli, TwoRunsOfOneJobAtOnceNeverLeaveABrokenSet)
{
    // The set a run of this job makes alone.
    const test::CliOutcome alone = test::runCli(job());
    ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    // The bytes of the lone run: every later round must leave the same .shp and .shx.
    const QByteArray shp = contentsOf(QDir(shapes).filePath(QStringLiteral("PO4.shp")));
    const QByteArray shx = contentsOf(QDir(shapes).filePath(QStringLiteral("PO4.shx")));

    // Each start of a program under Wine takes about a second: fewer rounds there.
#ifdef Q_OS_WIN
    const int rounds = 10;
#else
    const int rounds = 50;
#endif
    int refused = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(CARTOLIN_CLI_PATH), job());
        // A random delay of 0 to 119 ms between the starts, so the two runs meet at different
        // points of the first run's work.
        QThread::msleep(QRandomGenerator::global()->bounded(120));
        second.start(QStringLiteral(CARTOLIN_CLI_PATH), job());
        // Both runs are waited for before any check. Each must either succeed with its success
        // line or be refused with exit 1 and no success line.
        for (const Finished& run : {finish(first), finish(second)}) {
            if (run.exitCode == 0) {
                EXPECT_TRUE(run.out.contains(QStringLiteral("created with success"))) << run.out.toStdString();
            } else {
                ++refused;
                EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
                EXPECT_TRUE(run.err.contains(QStringLiteral("is in use by another run: cartolin-cli (process ")))
                    << run.err.toStdString();
                EXPECT_FALSE(run.out.contains(QStringLiteral("created with success"))) << run.out.toStdString();
            }
        }
        // Whichever run won, the set must be whole, equal to the lone run's, and without staged
        // leftovers.
        EXPECT_EQ(test::shapeSetProblem(shapes, templates, QStringLiteral("PO4")), QString());
        EXPECT_EQ(contentsOf(QDir(shapes).filePath(QStringLiteral("PO4.shp"))), shp);
        EXPECT_EQ(contentsOf(QDir(shapes).filePath(QStringLiteral("PO4.shx"))), shx);
        EXPECT_EQ(test::stagedLeftovers({shapes, templates}), QStringList());
        // Stops at the first failing round, so one fault is not reported in every round.
        if (HasFailure())
            break;
    }
    // The runs did meet: otherwise this test showed nothing about two at once.
    EXPECT_GT(refused, 0);
}

TEST_F(FolderLockCli, ASecondRunStopsOrWaitsAsAsked)
{
    // Each pass starts from empty folders, so the waiting pass does not see the files of the pass
    // before it.
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "--wait-for-folder" : "without waiting");
        QDir(shapes).removeRecursively();
        QDir(templates).removeRecursively();
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
        // This test holds the templates folder as a run would.
        auto holder = std::make_unique<FolderLocks>();
        // This test process holds only the templates folder, so the run's message must name this
        // process's pid.
        holder->lock({{templates, QStringLiteral("folder")}}, false);

        QProcess run;
        run.start(QStringLiteral(CARTOLIN_CLI_PATH),
                  job(wait ? QStringList{QStringLiteral("--wait-for-folder")} : QStringList{}));
        ASSERT_TRUE(run.waitForStarted());
        if (wait) {
            // Still running after 2000 ms means the run is waiting, and nothing may be written
            // meanwhile. Resetting the holder releases the lock so the run can go on.
            EXPECT_FALSE(run.waitForFinished(2000)) << "it did not wait";
            EXPECT_EQ(shapeFiles(), QStringList()) << "it wrote while waiting";
            holder.reset();
        }
        const Finished done = finish(run);
        const QString holderText = QStringLiteral("The folder for template files '%1' is in use by another run: ")
                                       .arg(QDir::toNativeSeparators(templates));
        EXPECT_TRUE(done.err.contains(holderText)) << done.err.toStdString();
        // The holder is named by the pid of this test process.
        EXPECT_TRUE(done.err.contains(QStringLiteral("(process %1 on ").arg(QCoreApplication::applicationPid())))
            << done.err.toStdString();
        if (wait) {
            EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
            EXPECT_TRUE(done.err.contains(QStringLiteral("waiting until it ends."))) << done.err.toStdString();
            EXPECT_EQ(test::shapeSetProblem(shapes, templates, QStringLiteral("PO4")), QString());
        } else {
            // Without waiting, the run stops with exit 1 and leaves both folders empty.
            EXPECT_EQ(done.exitCode, 1);
            EXPECT_TRUE(done.err.contains(QStringLiteral("nothing was written"))) << done.err.toStdString();
            EXPECT_EQ(shapeFiles(), QStringList());
        }
    }
}

} // namespace
