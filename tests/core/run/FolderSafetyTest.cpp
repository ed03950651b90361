// Runs and the folders they write into: a run that a real kill stops before any of its renames
// leaves nothing that the next run (of another job) does not put right; a run whose files are
// not its own under their final names fails; a run into a folder another run holds writes nothing.
#include "RecordingFrontEnd.h"
#include "ShapeSets.h"
#include "TestDatabases.h"

#include "core/basics/FileSystem.h"
#include "core/basics/ShapeKinds.h"
#include "core/output/FolderLock.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace cartolin;

namespace {

using Snapshot = QMap<QString, QByteArray>; // "folder/file" -> bytes

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The real file system with a hook before and after each rename (numbered from 1) and each
// removal.
class HookedFileSystem : public FileSystem {
  public:
    std::function<bool(int number, const QString& from, const QString& to, QString& reason)> rename_;
    std::function<void(const QString& path)> beforeRemove;
    int renames = 0;

    std::unique_ptr<OutputFile> open(const QString& path, Mode mode, QString& reason) override
    {
        return realFileSystem().open(path, mode, reason);
    }
    bool rename(const QString& from, const QString& to, QString& reason) override
    {
        ++renames;
        return rename_ ? rename_(renames, from, to, reason) : realFileSystem().rename(from, to, reason);
    }
    bool remove(const QString& path, QString& reason) override
    {
        if (beforeRemove)
            beforeRemove(path);
        return realFileSystem().remove(path, reason);
    }
    bool exists(const QString& path) override { return realFileSystem().exists(path); }
    QStringList files(const QString& folder) override { return realFileSystem().files(folder); }
};

class FolderSafety : public ::testing::Test {
  protected:
    void SetUp() override
    {
        database = test::makeSqliteFromScript(dir, QStringLiteral("brinestore-small.sql"), QStringLiteral("r.sqlite"));
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
    }

    // A parameter run of the fixture's system, not registered; military or plain coordinates
    // make two sets that differ in every shapefile.
    RunOutcome run(const QStringList& ids, bool military, test::RecordingFrontEnd& ui)
    {
        Choices choices;
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(database);
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = QStringLiteral("Ria de São Tomé");
        choices.Promoters.assign({QStringLiteral("TARVOSEL")});
        choices.ParameterIDs.assign(ids);
        choices.ParameterNames.assign(ids);
        fillShapeNames(choices);
        const RunInputs inputs{shapes, templates,
                               [military] { return military ? CoordinateKind::Military : CoordinateKind::Normal; }};
        return runShapes(choices, inputs, ui);
    }

    Snapshot files() const
    {
        Snapshot snapshot;
        for (const QString& folder : {shapes, templates})
            for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
                if (file != FolderLocks::lockFileName())
                    snapshot.insert(QFileInfo(folder).fileName() + QLatin1Char('/') + file,
                                    contentsOf(QDir(folder).filePath(file)));
        return snapshot;
    }

    void restore(const Snapshot& snapshot)
    {
        for (const QString& folder : {shapes, templates}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        for (auto file = snapshot.cbegin(); file != snapshot.cend(); ++file)
            writeFile(dir.filePath(file.key()), file.value());
    }

    QTemporaryDir dir;
    QString database;
    QString shapes;
    QString templates;
};

const QStringList kJob{QStringLiteral("PO4"), QStringLiteral("Temp"), QStringLiteral("OD")};
const QStringList kOtherJob{QStringLiteral("Cond")};

#ifdef Q_OS_UNIX
TEST_F(FolderSafety, AKillBeforeAnyRenameIsPutRightByTheNextRunOfAnotherJob)
{
    test::RecordingFrontEnd first;
    ASSERT_EQ(run(kJob, true, first), RunOutcome::Completed);
    const Snapshot earlier = files();
    // The replacement as it runs when nothing stops it: its renames are the kill points.
    HookedFileSystem counting;
    {
        const FileSystemOverride seam(counting);
        test::RecordingFrontEnd ui;
        ASSERT_EQ(run(kJob, false, ui), RunOutcome::Completed);
    }
    const Snapshot replaced = files();
    // Each shape's nine files, and the folder's six serving files, each aside and into place.
    ASSERT_EQ(counting.renames, 2 * 9 * int(kJob.size()) + 2 * 6);
    ASSERT_EQ(replaced.keys(), earlier.keys());

    // Kill point k: before rename k; one more while the earlier files are being removed.
    for (int k = 1; k <= counting.renames + 1; ++k) {
        SCOPED_TRACE("killed before rename " + std::to_string(k));
        restore(earlier);
        const pid_t child = fork();
        if (child == 0) {
            HookedFileSystem killing;
            killing.rename_ = [k](int number, const QString& from, const QString& to, QString& reason) {
                if (number == k)
                    raise(SIGKILL);
                return realFileSystem().rename(from, to, reason);
            };
            killing.beforeRemove = [&killing, k](const QString& path) {
                if (killing.renames == k - 1 && path.contains(QLatin1Char('#')))
                    raise(SIGKILL);
            };
            const FileSystemOverride seam(killing);
            test::RecordingFrontEnd ui;
            run(kJob, false, ui);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed: " << status;

        test::RecordingFrontEnd other;
        ASSERT_EQ(run(kOtherJob, true, other), RunOutcome::Completed)
            << (other.messages.isEmpty() ? std::string() : other.messages.last().text.toStdString());
        EXPECT_EQ(test::stagedLeftovers({shapes, templates}), QStringList());
        for (const QString& name : kJob + kOtherJob)
            EXPECT_EQ(test::shapeSetProblem(shapes, templates, name), QString()) << name.toStdString();
        // Each shape of the killed job is wholly the earlier one or wholly the new one.
        const Snapshot after = files();
        for (const QString& name : kJob) {
            QString generations;
            for (auto file = earlier.cbegin(); file != earlier.cend(); ++file) {
                if (!QFileInfo(file.key()).fileName().startsWith(name + QLatin1Char('.')) &&
                    !QFileInfo(file.key()).fileName().startsWith(name + QLatin1Char('_')))
                    continue;
                const QByteArray now = after.value(file.key());
                if (file.value() == replaced.value(file.key())) // alike in both sets (a .cpg)
                    generations += now == file.value() ? u'=' : u'x';
                else
                    generations += now == file.value() ? u'o' : now == replaced.value(file.key()) ? u'n' : u'x';
            }
            EXPECT_EQ(generations.size(), 9) << name.toStdString();
            EXPECT_FALSE(generations.contains(u'x') || (generations.contains(u'o') && generations.contains(u'n')))
                << name.toStdString() << ": " << generations.toStdString();
        }
    }
}
#endif

// The final names must lead to the files the run wrote: whatever else a rename leaves there is
// caught, the run fails saying so, and the earlier files of that shape are as they were (a shape
// put in place before it keeps its new files).
TEST_F(FolderSafety, AFinalNameThatHoldsAnotherFileFailsTheRun)
{
    enum class Seam { MoveThatDoesNotMove, CopyInsteadOfMove, OtherFileArrivesAfter, StagedFileReplacedBefore };
    struct Case {
        const char* what;
        Seam seam;
        QString target; // the staged file whose rename the seam spoils
        QString shown;  // the message names this file
    };
    const QList<Case> cases{
        {"a move that does not move", Seam::MoveThatDoesNotMove, "PO4~dbf", "PO4.dbf"},
        {"a copy in place of a move", Seam::CopyInsteadOfMove, "PO4~dbf", "PO4.dbf"},
        {"a copy in place of the key's move", Seam::CopyInsteadOfMove, "Temp~shp", "Temp.shp"},
        {"another file arrives after the move", Seam::OtherFileArrivesAfter, "PO4~Header.html", "PO4_Header.html"},
        {"the staged file is replaced before its move", Seam::StagedFileReplacedBefore, "Temp~map", "Temp.map"},
    };
    const QStringList job{QStringLiteral("PO4"), QStringLiteral("Temp")};
    test::RecordingFrontEnd first;
    ASSERT_EQ(run(job, true, first), RunOutcome::Completed);
    const Snapshot earlier = files();
    // PO4's new set, as a run that spoils only Temp's files leaves it.
    test::RecordingFrontEnd clean;
    ASSERT_EQ(run(job, false, clean), RunOutcome::Completed);
    Snapshot firstShapeNew = earlier;
    for (auto file = firstShapeNew.begin(); file != firstShapeNew.end(); ++file)
        if (file.key().contains(QStringLiteral("/PO4")))
            file.value() = contentsOf(dir.filePath(file.key()));
    ASSERT_NE(firstShapeNew, earlier);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore(earlier);
        HookedFileSystem spoiling;
        spoiling.rename_ = [&c](int, const QString& from, const QString& to, QString& reason) {
            if (QFileInfo(from).fileName() != c.target)
                return realFileSystem().rename(from, to, reason);
            switch (c.seam) {
            case Seam::MoveThatDoesNotMove:
                return true;
            case Seam::CopyInsteadOfMove:
                QFile::remove(to);
                return QFile::copy(from, to) && QFile::remove(from);
            case Seam::OtherFileArrivesAfter:
                if (!realFileSystem().rename(from, to, reason))
                    return false;
                writeFile(to + QStringLiteral(".other"), "another program's file");
                return realFileSystem().rename(to + QStringLiteral(".other"), to, reason);
            case Seam::StagedFileReplacedBefore: {
                // A copy made beside it takes its name (a new file, while the old one still is).
                writeFile(from + QStringLiteral(".copy"), contentsOf(from));
                return realFileSystem().rename(from + QStringLiteral(".copy"), from, reason) &&
                       realFileSystem().rename(from, to, reason);
            }
            }
            return false;
        };
        test::RecordingFrontEnd ui;
        RunOutcome outcome;
        {
            const FileSystemOverride seam(spoiling);
            outcome = run(job, false, ui);
        }
        EXPECT_EQ(outcome, RunOutcome::Stopped);
        EXPECT_TRUE(ui.reports.isEmpty()) << ui.reports.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(ui.messages.isEmpty());
        const QString message = ui.messages.last().text;
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(
            QDir(c.shown.endsWith(QStringLiteral(".html")) ? templates : shapes).filePath(c.shown))))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("created with success"))) << message.toStdString();
        EXPECT_EQ(files(), c.target.startsWith(QStringLiteral("Temp")) ? firstShapeNew : earlier);
    }
}

// A folder another run holds: the run says who holds it and writes nothing; once free, it runs.
TEST_F(FolderSafety, AHeldFolderStopsTheRunBeforeItWritesAnything)
{
    struct Case {
        const char* what;
        bool shapesHeld;
        bool oneFolder; // the templates go into the shape folder
    };
    for (const Case& c : {Case{"shape folder held", true, false}, Case{"templates folder held", false, false},
                          Case{"one folder for both, held", true, true}}) {
        SCOPED_TRACE(c.what);
        restore({});
        const QString templatesBefore = templates;
        if (c.oneFolder)
            templates = shapes;
        auto holder = std::make_unique<FolderLocks>();
        holder->lock({{c.shapesHeld ? shapes : templates, QStringLiteral("folder")}}, false);
        const QString what =
            c.shapesHeld ? QStringLiteral("folder for shape files") : QStringLiteral("folder for template files");

        test::RecordingFrontEnd refused;
        EXPECT_EQ(run({QStringLiteral("PO4")}, true, refused), RunOutcome::NotStarted);
        ASSERT_FALSE(refused.messages.isEmpty());
        const QString message = refused.messages.last().text;
        EXPECT_TRUE(message.startsWith(QStringLiteral("The %1 ").arg(what))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
            << message.toStdString();
        EXPECT_EQ(files(), Snapshot());

        holder.reset();
        test::RecordingFrontEnd free;
        EXPECT_EQ(run({QStringLiteral("PO4")}, true, free), RunOutcome::Completed);
        EXPECT_EQ(test::shapeSetProblem(shapes, templates, QStringLiteral("PO4")), QString());
        templates = templatesBefore;
    }
}

} // namespace
