#include "core/run/RunDriver.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/catalogue/ShapeRegistration.h"
#include "core/gathering/Gathering.h"
#include "core/output/AtomicFiles.h"
#include "core/output/CompanionFiles.h"
#include "core/output/CoordinateSystems.h"
#include "core/output/FolderLock.h"
#include "core/output/HtmlTemplates.h"
#include "core/output/InterruptedRuns.h"
#include "core/output/MapFile.h"
#include "core/output/ServingKit.h"
#include "core/output/ShapefileWriter.h"
#include "core/publish/PostgisPublisher.h"
#include "core/run/ShapeJobs.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <QDir>
#include <algorithm>
#include <exception>
#include <optional>

namespace cartolin {

namespace {

// The two folders of a run, as every message names them.
struct RunFolder {
    QString path;
    QString name;         // "folder for shape files"
    QString whenNotGiven; // the message when the box is empty
};

QList<RunFolder> runFolders(const RunInputs& inputs)
{
    return {{inputs.shapeFolder, QStringLiteral("folder for shape files"),
             QStringLiteral("Please select a folder for shape file")},
            {inputs.templatesFolder, QStringLiteral("folder for template files"),
             QStringLiteral("Please select a folder for template files")}};
}

// Every chosen coordinate system is known to PROJ; otherwise the user reads PROJ's reason. Without
// PROJ's database the run goes on, warned once, and writes every file but the .prj.
bool coordinateSystemsKnown(const RunInputs& inputs, FrontEnd& ui)
{
    QString missingData;
    for (const CoordinateKind kind : {CoordinateKind::Military, CoordinateKind::Normal}) {
        const QString chosen = inputs.coordinateSystems.value(kind);
        const QString code = chosen.isEmpty() ? defaultCoordinateSystem(kind) : chosen;
        try {
            lookUpCoordinateSystem(code);
        } catch (const ProjDataMissing& missing) {
            missingData = missing.message();
        } catch (const Error& error) {
            ui.inform(error.message(), applicationTitle());
            return false;
        }
    }
    // Told as a loss, which every front end shows (also a quiet command line): a file is missing.
    if (!missingData.isEmpty())
        ui.showLossWarning(missingData + QStringLiteral(" The shapes are written without a .prj file, and their map "
                                                        "files name no projection."));
    return true;
}

// One run per folder: the folders are held from here to the run's end, before anything is written.
bool foldersLocked(FolderLocks& locks, const RunInputs& inputs, FrontEnd& ui)
{
    try {
        QList<FolderLocks::Folder> folders;
        for (const RunFolder& folder : runFolders(inputs))
            folders.append({folder.path, folder.name});
        locks.lock(folders, inputs.waitForFolders, [&ui](const QString& message) { ui.showWarning(message); });
        return true;
    } catch (const Error& error) {
        ui.inform(error.message(), applicationTitle());
        return false;
    }
}

// "'A.shp', 'B.shp', 'C.shp'": the names as the report and the registration question show them.
QString shapeFileList(const QList<ShapeJob>& jobs)
{
    QStringList names;
    for (const ShapeJob& job : jobs)
        names << QStringLiteral("'") + job.name + QStringLiteral(".shp'");
    return names.join(QStringLiteral(", "));
}

// The parameters a shape shows, from its own layout: a campaign day has its own list.
QStringList shapeParameters(const ShapeLayout& layout)
{
    QStringList ids;
    for (int k = 1; k <= layout.NumericFieldCount - 2; ++k)
        ids << layout.NumericParamIDs(k);
    return ids;
}

// The job's shape, from the database to its staged files.
QStringList makeShape(const ShapeJob& job, Database& db, FrontEnd& ui, MissingNumberCounts& nullCounts,
                      StagedOutput& output, const PostgisSource* published)
{
    ShapeGathering gathering(job, db, ui, nullCounts);
    // A bound on the records is enough to know that a shape fits; only one that may not is counted.
    if (gathering.layout().RecordCountIsBound && !fitsShapefileLimits(gathering.layout()))
        gathering.countRecordsExactly();
    CreateShapeFile(
        job, gathering.layout(), ui, output, [&](RecordSink& shapefile) { gathering.ReadShapeData(shapefile); },
        published);
    return shapeParameters(gathering.layout());
}

// Shape i's finished files, in place, become its table on the publish target.
void publishShape(PostgisPublisher& publisher, const ShapeJob& job, FrontEnd& ui, QStringList& published)
{
    const QDir folder(job.shapeFolder);
    ui.setStatusText(1, QStringLiteral("(%1/%2) Publishing to PostGIS...").arg(job.number).arg(job.count));
    publisher.publish(job.name, folder.filePath(job.name + QStringLiteral(".shp")),
                      folder.filePath(job.name + QStringLiteral(".dbf")), sridOfCode(chosenCoordinateSystem(job)));
    published << job.name;
}

void closeConnection(Choices& choices)
{
    if (choices.Connection)
        choices.Connection->close();
}

// The end of a run that cannot go on: the connection is closed cleanly first, then the user reads
// why, and which shapes were finished before the stop (their files stay). Nothing may escape from
// here, whatever the front end does.
void stopRun(Choices& choices, FrontEnd& ui, const QString& message, const QStringList& keptShapes)
{
    try {
        closeConnection(choices);
        QString text = message;
        if (!keptShapes.isEmpty())
            text += QStringLiteral(" The shape file(s) '%1.shp' were completed before the stop and are in place.")
                        .arg(keptShapes.join(QStringLiteral(".shp', '")));
        ui.inform(text, applicationTitle());
        ui.endProgram();
    } catch (...) {
    }
}

} // namespace

void CreateShapeFile(const ShapeJob& job, const ShapeLayout& layout, FrontEnd& ui, StagedOutput& output,
                     const std::function<void(RecordSink&)>& readRecords, const PostgisSource* published)
{
    const QString& name = job.name;
    if (name.isEmpty())
        throw Error(QStringLiteral("Shape %1 has no name; nothing was written.").arg(job.number));

    ShapefileWriter shapefile(name, job.shapeFolder, layout, ui, output);
    readRecords(shapefile);
    ui.setStatusText(1, QStringLiteral("(%1/%2) Creating shapefile...").arg(job.number).arg(job.count));
    shapefile.finish();
    for (const CompanionFile& companion : shapeCompanions(job, layout, shapefile.written(), published)) {
        if (companion.bytes.isEmpty())
            output.retire(job.shapeFolder, name, companion.extension);
        else
            output.writeFile(output.stage(job.shapeFolder, name, companion.extension), companion.bytes);
    }
    WriteTemplates(job, layout, output);
}

bool checkOptions(const RunInputs& inputs, FrontEnd& ui)
{
    // Both folders are tested, so the user learns of both problems at once; an empty box is said
    // alone, as what the other names may change with it.
    const QList<RunFolder> folders = runFolders(inputs);
    const bool given =
        std::none_of(folders.begin(), folders.end(), [](const RunFolder& folder) { return folder.path.isEmpty(); });
    bool ready = true;
    for (const RunFolder& folder : folders) {
        const QString problem = !given ? (folder.path.isEmpty() ? folder.whenNotGiven : QString())
                                       : folderProblem(folder.path, folder.name);
        if (!problem.isEmpty()) {
            ui.inform(problem, applicationTitle());
            ready = false;
        }
    }
    return ready;
}

RunOutcome runShapes(Choices& choices, const RunInputs& inputs, FrontEnd& ui)
{
    FolderLocks folderLocks;
    try {
        if (!checkOptions(inputs, ui) || !coordinateSystemsKnown(inputs, ui))
            return RunOutcome::NotStarted;
        if (choices.ShapeNames.count() < 1) {
            ui.inform(QStringLiteral("There is no shape to make: pick the days or parameters first."),
                      applicationTitle());
            return RunOutcome::NotStarted;
        }
        if (const QString problem = shapeNameProblem(choices); !problem.isEmpty()) {
            ui.inform(problem, applicationTitle());
            return RunOutcome::NotStarted;
        }
        if (!choices.Connection || !choices.Connection->isOpen()) {
            ui.inform(QStringLiteral("The database is not open."), applicationTitle());
            return RunOutcome::NotStarted;
        }
        if (!foldersLocked(folderLocks, inputs, ui))
            return RunOutcome::NotStarted;
    } catch (...) {
        // A front end that fails while showing the refusal; the run has not started either way.
        return RunOutcome::NotStarted;
    }

    // The publish target is reached, with PostGIS and the schema there, before anything is written.
    std::optional<PostgisPublisher> publisher;
    std::optional<PostgisSource> publishedSource;
    if (!inputs.publishUri.isEmpty()) {
        try {
            publisher.emplace(inputs.publishUri, inputs.publishSchema);
            publisher->connect();
            publishedSource = PostgisSource{publisher->passwordlessConnection(), publisher->schema(), QString(), 0};
        } catch (const Error& error) {
            ui.inform(error.message(), applicationTitle());
            return RunOutcome::NotStarted;
        }
    }

    // The shapes whose files are in place while the run goes on; once every shape is, the report
    // says so and a stop no longer names them.
    QStringList keptShapes;
    QStringList published; // the shapes whose tables are in place
    try {
        ui.setStatusText(1, QStringLiteral("Opening database..."));
        // What a killed run left in these folders is put right first: no run holds them but this one.
        recoverInterruptedRuns(inputs.shapeFolder, inputs.templatesFolder);

        // Null numbers are counted over the whole run, so each depth warns once per run.
        MissingNumberCounts nullCounts;
        QList<ShapeJob> jobs;
        QList<QStringList> parametersOfShape;
        // Each shape's files are staged and put in place as a whole set once they are all written,
        // before the next shape is gathered: a run that stops keeps the shapes it finished, and
        // leaves the earlier files of the shape it was making as they were.
        StagedOutput output;
        for (int i = 1; i <= choices.ShapeNames.count(); ++i) {
            ShapeJob job = shapeJob(choices, i);
            job.coordinates = inputs.coordinateType ? inputs.coordinateType() : CoordinateKind::Military;
            job.coordinateSystemCode = inputs.coordinateSystems.value(job.coordinates);
            job.shapeFolder = inputs.shapeFolder;
            job.templatesFolder = inputs.templatesFolder;
            parametersOfShape << makeShape(job, *choices.Connection, ui, nullCounts, output,
                                           publishedSource ? &*publishedSource : nullptr);
            output.commit();
            keptShapes << job.name;
            jobs << job;
            if (publisher)
                publishShape(*publisher, job, ui, published);
        }
        // The folder's page and serving files, over every map now there, put in place the same way.
        stageServingKit(inputs.shapeFolder, output);
        output.commit();
        keptShapes.clear();
        // The files under the final names are still the run's own: the report below relies on it.
        output.checkPlaced();
        ui.setStatusText(1, QStringLiteral("Shape file(s) Created."));

        const QString files = shapeFileList(jobs);
        QString report = QStringLiteral(" Shape File(s) ") + files + QStringLiteral(" created with success");
        if (publisher)
            report += QStringLiteral(". Published '%1' to %2")
                          .arg(published.join(QStringLiteral("', '")), publisher->target());
        ui.report(report, applicationTitle());
        if (const QString problem = catalogueWriteProblem(*choices.Connection); !problem.isEmpty()) {
            // No question that a Yes could not keep: the user learns why nothing is recorded.
            ui.inform(problem, applicationTitle());
        } else if (ui.askYesNo(FrontEnd::Question::AddToCatalogue,
                               QStringLiteral("Add Shape File(s) ") + files + QStringLiteral(" to Vessamo Database?"),
                               QStringLiteral("Add to Database"))) {
            RecordShapes(*choices.Connection, jobs, parametersOfShape, ui);
            ui.inform(QStringLiteral("OK"), applicationTitle());
        }
        closeConnection(choices);
        ui.endProgram();
        return RunOutcome::Completed;
    } catch (const Error& error) {
        const QString tables =
            published.isEmpty() || keptShapes.isEmpty()
                ? QString()
                : QStringLiteral(" '%1' were published before the stop.").arg(published.join(QStringLiteral("', '")));
        stopRun(choices, ui, error.message() + tables, keptShapes);
    } catch (const std::bad_alloc&) {
        stopRun(choices, ui, QStringLiteral("The run stopped: there is not enough memory for this shape."), keptShapes);
    } catch (const std::exception& error) {
        stopRun(choices, ui, QStringLiteral("The run stopped: %1").arg(QString::fromLocal8Bit(error.what())),
                keptShapes);
    } catch (...) {
        stopRun(choices, ui, QStringLiteral("The run stopped on an unexpected failure."), keptShapes);
    }
    return RunOutcome::Stopped;
}

} // namespace cartolin
