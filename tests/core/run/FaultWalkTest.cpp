// A run of two shapes made to fail at every step it takes, one step at a time: each write, sync,
// close and rename of its files and each statement of its registration. Whatever fails, each shape
// has its earlier files or its complete new ones, never a mix and no leftover: the first shape's
// new set once it was put in place, before the second was begun. The catalogue holds each shape as
// before or fully updated, the first one's update staying when the second's fails; the user reads
// why, and the run ends as stopped.
#include "FaultyFileSystem.h"
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace cartolin;

namespace {

using Snapshot = QMap<QString, QByteArray>; // "folder/file" -> bytes

// A snapshot as a short text: each file's name, size and checksum.
std::string shown(const Snapshot& snapshot)
{
    QStringList lines;
    for (auto file = snapshot.cbegin(); file != snapshot.cend(); ++file)
        lines << QStringLiteral("%1 %2 %3").arg(file.key()).arg(file.value().size()).arg(qChecksum(file.value()));
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::string shown(const QStringList& rows)
{
    return rows.join(QLatin1Char('\n')).toStdString();
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The answer to the question whether to record the shapes opens the registration, whose
// statements the walk counts.
class RegisteringFrontEnd : public test::RecordingFrontEnd {
  public:
    bool askYesNo(Question question, const QString& text, const QString& title) override
    {
        if (question == Question::AddToCatalogue)
            registering = true;
        return RecordingFrontEnd::askYesNo(question, text, title);
    }
    bool registering = false;
};

class FaultWalk : public ::testing::Test {
  protected:
    void SetUp() override
    {
        pristine = test::makeSqliteFromScript(dir, QStringLiteral("brinestore-small.sql"), QStringLiteral("p.sqlite"));
        database = dir.filePath(QStringLiteral("run.sqlite"));
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
    }
    void TearDown() override { Database::setFaultCheck({}); }

    // A run of two parameter shapes, registered; military or plain coordinates make two sets
    // that differ in every shapefile.
    RunOutcome run(bool military, test::RecordingFrontEnd& ui)
    {
        Choices choices;
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(database);
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = QStringLiteral("Ria de São Tomé");
        choices.Promoters.assign({QStringLiteral("TARVOSEL")});
        const QStringList ids{QStringLiteral("PO4"), QStringLiteral("Temp")};
        choices.ParameterIDs.assign(ids);
        choices.ParameterNames.assign(ids);
        fillShapeNames(choices);
        const RunInputs inputs{shapes, templates,
                               [military] { return military ? CoordinateKind::Military : CoordinateKind::Normal; }};
        return runShapes(choices, inputs, ui);
    }

    void resetDatabase()
    {
        QFile::remove(database);
        ASSERT_TRUE(QFile::copy(pristine, database));
    }

    Snapshot files() const
    {
        Snapshot snapshot;
        for (const QString& folder : {shapes, templates})
            for (const QString& file :
                 QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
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
        for (auto file = snapshot.cbegin(); file != snapshot.cend(); ++file) {
            QFile out(dir.filePath(file.key()));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.value());
        }
    }

    // The catalogue's rows, without the registration time.
    QStringList catalogue() const
    {
        return test::dumpTables(database, {QStringLiteral("Shapes"), QStringLiteral("Params_Shapes")},
                                {QStringLiteral("DataIntroducao")});
    }

    QTemporaryDir dir;
    QString pristine;
    QString database;
    QString shapes;
    QString templates;
};

TEST_F(FaultWalk, EveryFailingStepLeavesTheOldSetOrTheWholeNewOneAndSaysWhy)
{
    // The earlier files: the same shapes with military coordinates, not registered.
    resetDatabase();
    test::RecordingFrontEnd first;
    ASSERT_EQ(run(true, first), RunOutcome::Completed);
    const Snapshot oldFiles = files();
    const QStringList catalogueBefore = catalogue();

    // A run that fails nowhere names every step and gives the new set and the updated catalogue.
    test::FaultyFileSystem counting;
    QStringList statements;
    RegisteringFrontEnd clean;
    clean.answers = {true};
    Database::setFaultCheck([&](const QString& text) {
        if (clean.registering)
            statements << text;
    });
    {
        const FileSystemOverride seam(counting);
        ASSERT_EQ(run(false, clean), RunOutcome::Completed);
    }
    const Snapshot newFiles = files();
    const QStringList catalogueAfter = catalogue();
    ASSERT_NE(newFiles, oldFiles);
    ASSERT_EQ(newFiles.keys(), oldFiles.keys());
    ASSERT_NE(catalogueAfter, catalogueBefore);
    const QStringList fileSteps = counting.steps;
    for (const char* kind : {"open ", "write ", "sync ", "close ", "rename "})
        ASSERT_TRUE(fileSteps.filter(QLatin1String(kind)).size() > 0) << kind;
    ASSERT_TRUE(statements.filter(QStringLiteral("INSERT INTO Params_Shapes")).size() == 2)
        << statements.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(statements.contains(QStringLiteral("COMMIT")));

    struct Fault {
        bool inFiles;
        int step; // 1-based
        QString what;
    };
    QList<Fault> faults;
    for (int k = 1; k <= fileSteps.size(); ++k)
        faults.append({true, k, fileSteps[k - 1]});
    for (int k = 1; k <= statements.size(); ++k)
        faults.append({false, k, statements[k - 1]});

    // The first shape (PO4) is in place before the second's first file step, and recorded by the
    // first COMMIT.
    const int firstStepOfTemp =
        int(std::find_if(fileSteps.cbegin(), fileSteps.cend(),
                         [](const QString& step) { return step.contains(QStringLiteral("Temp")); }) -
            fileSteps.cbegin()) +
        1;
    ASSERT_LE(firstStepOfTemp, fileSteps.size());
    // After both shapes, the folder's page and serving files (the same for both runs, as the
    // folder and its maps are) are put in place: a fault there keeps both shapes.
    const int firstStepOfKit =
        int(std::find_if(fileSteps.cbegin(), fileSteps.cend(),
                         [](const QString& step) { return step.contains(QStringLiteral("cartolin-mapserver")); }) -
            fileSteps.cbegin()) +
        1;
    ASSERT_LT(firstStepOfTemp, firstStepOfKit);
    ASSERT_LE(firstStepOfKit, fileSteps.size());
    Snapshot firstShapeNew = oldFiles;
    for (auto file = newFiles.cbegin(); file != newFiles.cend(); ++file)
        if (file.key().contains(QStringLiteral("/PO4")))
            firstShapeNew.insert(file.key(), file.value());
    const int firstCommit = int(statements.indexOf(QStringLiteral("COMMIT"))) + 1;
    ASSERT_LT(firstCommit, statements.size());
    std::optional<QStringList> firstShapeRecorded; // the catalogue after PO4's transaction alone

    for (const Fault& fault : faults) {
        SCOPED_TRACE((fault.inFiles ? "file step " : "statement ") + std::to_string(fault.step) + ": " +
                     fault.what.toStdString());
        restore(oldFiles);
        resetDatabase();
        test::FaultyFileSystem faulty;
        faulty.failAt = fault.inFiles ? fault.step : 0;
        RegisteringFrontEnd ui;
        ui.answers = {true};
        int statement = 0;
        Database::setFaultCheck([&](const QString&) {
            if (ui.registering && !fault.inFiles && ++statement == fault.step)
                throw Error(QStringLiteral("The database refused: disk I/O error"));
        });
        RunOutcome outcome;
        {
            const FileSystemOverride seam(faulty);
            outcome = run(false, ui);
        }
        EXPECT_EQ(outcome, RunOutcome::Stopped);
        EXPECT_TRUE(ui.ended);
        ASSERT_FALSE(ui.messages.isEmpty());
        const QString message = ui.messages.last().text;
        const QString reason =
            fault.inFiles ? QString::fromLatin1(test::FaultyFileSystem::kReason) : QStringLiteral("disk I/O error");
        EXPECT_TRUE(message.contains(reason)) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << message.toStdString();

        const Snapshot after = files();
        if (fault.inFiles) {
            // Files fail before the success message, so the catalogue is not even asked about.
            const bool firstKept = fault.step >= firstStepOfTemp;
            const bool bothKept = fault.step >= firstStepOfKit;
            EXPECT_EQ(shown(after), shown(bothKept ? newFiles : firstKept ? firstShapeNew : oldFiles));
            EXPECT_EQ(message.contains(QStringLiteral("'PO4.shp' were completed before the stop")),
                      firstKept && !bothKept)
                << message.toStdString();
            EXPECT_EQ(message.contains(QStringLiteral("'PO4.shp', 'Temp.shp' were completed before the stop")),
                      bothKept)
                << message.toStdString();
            EXPECT_TRUE(ui.questions.isEmpty());
            EXPECT_FALSE(message.contains(QStringLiteral("created with success")));
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(shapes)) ||
                        message.contains(QDir::toNativeSeparators(templates)))
                << "names the file";
            EXPECT_EQ(shown(catalogue()), shown(catalogueBefore));
        } else if (fault.step <= firstCommit) {
            EXPECT_EQ(shown(after), shown(newFiles));
            EXPECT_EQ(shown(catalogue()), shown(catalogueBefore));
            EXPECT_TRUE(message.startsWith(QStringLiteral("'PO4.shp' and 'Temp.shp' were not added to the database: ")))
                << message.toStdString();
        } else {
            EXPECT_EQ(shown(after), shown(newFiles));
            // Every fault in Temp's transaction leaves the same catalogue: PO4's update, not Temp's.
            if (!firstShapeRecorded)
                firstShapeRecorded = catalogue();
            EXPECT_EQ(shown(catalogue()), shown(*firstShapeRecorded));
            EXPECT_NE(catalogue(), catalogueBefore);
            EXPECT_NE(catalogue(), catalogueAfter);
            EXPECT_TRUE(message.startsWith(QStringLiteral("'PO4.shp' was added to the database; 'Temp.shp' was not: ")))
                << message.toStdString();
        }
    }
}

} // namespace
