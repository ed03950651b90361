#include "core/run/RunDriver.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/catalogue/ShapeRegistration.h"
#include "core/gathering/Gathering.h"
#include "core/gathering/ShapeNames.h"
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
#include "core/wizard/Choices.h"

#include <QDir>
#include <exception>
#include <optional>

namespace cartolin {

namespace {

// Both folders are tested, so the user learns of both problems at once.
bool foldersWritable(const RunInputs& inputs, FrontEnd& ui)
{
    bool ready = true;
    for (const auto& [folder, what] :
         {std::pair{inputs.shapeFolder, QStringLiteral("folder for shape files")},
          std::pair{inputs.templatesFolder, QStringLiteral("folder for template files")}}) {
        const QString problem = folderProblem(folder, what);
        if (!problem.isEmpty()) {
            ui.inform(problem, applicationTitle());
            ready = false;
        }
    }
    return ready;
}

// Every chosen coordinate system is known to PROJ; otherwise the user reads PROJ's reason. Without
// PROJ's database the run goes on, warned once, and writes every file but the .prj.
bool coordinateSystemsKnown(const RunInputs& inputs, FrontEnd& ui)
{
    QString missingData;
    for (const QString& kind : {coordinatesMilitary(), coordinatesNormal()}) {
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
        locks.lock({{inputs.shapeFolder, QStringLiteral("folder for shape files")},
                    {inputs.templatesFolder, QStringLiteral("folder for template files")}},
                   inputs.waitForFolders, [&ui](const QString& message) { ui.showWarning(message); });
        return true;
    } catch (const Error& error) {
        ui.inform(error.message(), applicationTitle());
        return false;
    }
}

// "'A.shp', 'B.shp', 'C.shp'": the names as the report and the registration question show them.
QString shapeFileList(const Choices& choices)
{
    QString others;
    for (int i = 2; i <= choices.ShapeCount; ++i)
        others += QStringLiteral(", '") + choices.ShapeNames(i) + QStringLiteral(".shp'");
    return QStringLiteral("'") + choices.ShapeNames(1) + QStringLiteral(".shp'") + others;
}

// The parameters a shape shows, from its own layout: a campaign day has its own list.
QStringList shapeParameters(const ShapeLayout& layout)
{
    QStringList ids;
    for (int k = 1; k <= layout.NumericFieldCount - 2; ++k)
        ids << layout.NumericParamIDs(k);
    return ids;
}

// Shape i, from the database to its staged files.
QStringList makeShape(int i, Choices& choices, FrontEnd& ui, MissingNumberCounts& nullCounts, StagedOutput& output,
                      const PostgisSource* published)
{
    ShapeGathering gathering(i, choices, ui, nullCounts);
    CreateShapeFile(
        i, choices, gathering.layout(), ui, output, [&](RecordSink& shapefile) { gathering.ReadShapeData(shapefile); },
        published);
    return shapeParameters(gathering.layout());
}

// Shape i's finished files, in place, become its table on the publish target.
void publishShape(PostgisPublisher& publisher, const Choices& choices, int i, FrontEnd& ui, QStringList& published)
{
    const QString name = choices.ShapeNames(i);
    const QDir folder(choices.ShapeFolder);
    ui.setStatusText(1, QStringLiteral("(%1/%2) Publishing to PostGIS...").arg(i).arg(choices.ShapeCount));
    publisher.publish(name, folder.filePath(name + QStringLiteral(".shp")),
                      folder.filePath(name + QStringLiteral(".dbf")), sridOfCode(chosenCoordinateSystem(choices)));
    published << name;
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

void CreateShapeFile(int i, const Choices& choices, const ShapeLayout& layout, FrontEnd& ui, StagedOutput& output,
                     const std::function<void(RecordSink&)>& readRecords, const PostgisSource* published)
{
    const QString name = i >= 1 && i <= choices.ShapeNames.count() ? choices.ShapeNames(i) : QString();
    if (name.isEmpty())
        throw Error(QStringLiteral("Shape %1 has no name; nothing was written.").arg(i));
    checkWritableFolder(choices.ShapeFolder, QStringLiteral("shape folder"));
    checkWritableFolder(choices.TemplatesFolder, QStringLiteral("templates folder"));

    ShapefileWriter shapefile(name, choices.ShapeFolder, layout, ui, output);
    readRecords(shapefile);
    ui.setStatusText(1, QStringLiteral("(%1/%2) Creating shapefile...").arg(i).arg(choices.ShapeCount));
    shapefile.finish();
    for (const CompanionFile& companion : shapeCompanions(name, choices, layout, shapefile.written(), published)) {
        if (companion.bytes.isEmpty())
            output.retire(choices.ShapeFolder, name, companion.extension);
        else
            output.writeFile(output.stage(choices.ShapeFolder, name, companion.extension), companion.bytes);
    }
    WriteTemplates(i, choices, layout, output);
}

bool checkOptions(const RunInputs& inputs, FrontEnd& ui)
{
    bool checkFailed = false;
    if (inputs.shapeFolder.isEmpty()) {
        ui.inform(QStringLiteral("Please select a folder for shape file"), applicationTitle());
        checkFailed = true;
    }
    if (inputs.templatesFolder.isEmpty()) {
        ui.inform(QStringLiteral("Please select a folder for template files"), applicationTitle());
        checkFailed = true;
    }
    return !checkFailed;
}

RunOutcome runShapes(Choices& choices, const RunInputs& inputs, FrontEnd& ui)
{
    FolderLocks folderLocks;
    try {
        if (!checkOptions(inputs, ui) || !foldersWritable(inputs, ui) || !coordinateSystemsKnown(inputs, ui))
            return RunOutcome::NotStarted;
        if (choices.ShapeCount < 1 || choices.ShapeNames.count() < choices.ShapeCount) {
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
        choices.ShapeFolder = inputs.shapeFolder;
        choices.TemplatesFolder = inputs.templatesFolder;
        ui.setStatusText(1, QStringLiteral("Opening database..."));
        // What a killed run left in these folders is put right first: no run holds them but this one.
        recoverInterruptedRuns(inputs.shapeFolder, inputs.templatesFolder);

        // Null numbers are counted over the whole run, so each depth warns once per run.
        MissingNumberCounts nullCounts;
        QList<QStringList> parametersOfShape;
        // Each shape's files are staged and put in place as a whole set once they are all written,
        // before the next shape is gathered: a run that stops keeps the shapes it finished, and
        // leaves the earlier files of the shape it was making as they were.
        StagedOutput output;
        for (int i = 1; i <= choices.ShapeCount; ++i) {
            choices.CoordinateType = inputs.coordinateType ? inputs.coordinateType() : coordinatesMilitary();
            choices.CoordinateSystemCode = inputs.coordinateSystems.value(choices.CoordinateType);
            parametersOfShape << makeShape(i, choices, ui, nullCounts, output,
                                           publishedSource ? &*publishedSource : nullptr);
            output.commit();
            keptShapes << choices.ShapeNames(i);
            if (publisher)
                publishShape(*publisher, choices, i, ui, published);
        }
        // The folder's page and serving files, over every map now there, put in place the same way.
        stageServingKit(inputs.shapeFolder, output);
        output.commit();
        keptShapes.clear();
        // The files under the final names are still the run's own: the report below relies on it.
        output.checkPlaced();
        ui.setStatusText(1, QStringLiteral("Shape file(s) Created."));

        const QString files = shapeFileList(choices);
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
            RecordShapes(choices, parametersOfShape, ui);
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
