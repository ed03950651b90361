#pragma once

#include "core/basics/ShapeKinds.h"

#include <QMap>
#include <QString>
#include <functional>

namespace cartolin {

struct Choices;
struct PostgisSource;
struct ShapeJob;
struct ShapeLayout;
class FrontEnd;
class RecordSink;
class StagedOutput;

// What the main window (or the command line) hands to a run.
struct RunInputs {
    QString shapeFolder;
    QString templatesFolder;
    // Read before every shape, so a change made during a run applies from the next shape on.
    std::function<CoordinateKind()> coordinateType;
    // The coordinate system of each coordinate kind by authority code ("EPSG:20790"); a kind not
    // listed takes its default. Every code is checked before the run starts.
    QMap<CoordinateKind, QString> coordinateSystems = {};
    // When another run holds a folder: wait until it ends (true), or stop at once saying so.
    bool waitForFolders = false;
    // Set: each shape, once its files are in place, is also published as a table of this PostGIS
    // database (postgresql://...), in publishSchema (empty: "cartolin").
    QString publishUri = {};
    QString publishSchema = {};
};

enum class RunOutcome {
    NotStarted, // a folder was missing, empty or held by another run; nothing was written, the user may try again
    Completed,  // every shape written (and registered when the user agreed)
    Stopped,    // the run ended with a message (no records, no coordinates, a failure); finished shapes stay
};

// The files of the job's shape from its layout, staged in output (its folders checked by the run): the shapefile,
// written as readRecords hands it the records, then its companion files and the two templates (and, when published
// is given, the map file of its published table). Throws Error when a file cannot be written.
void CreateShapeFile(const ShapeJob& job, const ShapeLayout& layout, FrontEnd& ui, StagedOutput& output,
                     const std::function<void(RecordSink&)>& readRecords, const PostgisSource* published = nullptr);

// The run's one check of its two folders, before anything is read or written: each must be given,
// exist, be a folder and take files. Shows a message for each that does not. True when both do.
bool checkOptions(const RunInputs& inputs, FrontEnd& ui);

// The "Create Shape File" command: gathers and writes every shape, reports, offers registration,
// closes the connection and ends the program through ui.
RunOutcome runShapes(Choices& choices, const RunInputs& inputs, FrontEnd& ui);

} // namespace cartolin
