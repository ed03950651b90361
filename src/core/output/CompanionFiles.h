#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace cartolin {

struct PostgisSource;
struct ShapeJob;
struct ShapeLayout;
struct WrittenShape;

// A file that lies beside a shapefile under its base name and is put in place with its parts.
struct CompanionFile {
    QString extension; // ".prj"
    QByteArray bytes;  // empty: the shape has no such file now, and an earlier one leaves with its set
};

// The companions of the job's shape: the .prj of the coordinate system its points are in
// (job.coordinateSystemCode, or the default of job.coordinates) and its MapServer map
// file, framing the points written and classing their values. Throws Error when the coordinate system is unknown.
// Without PROJ's database the .prj is empty (none is written), and the map file names no projection.
// When the shape is published (published names the connection and schema; its table and SRID are
// the shape's), a second map file, "_postgis.map", serves the table the same way.
QList<CompanionFile> shapeCompanions(const ShapeJob& job, const ShapeLayout& layout, const WrittenShape& written,
                                     const PostgisSource* published = nullptr);

// The coordinate system code the job's shape is written in.
QString chosenCoordinateSystem(const ShapeJob& job);

} // namespace cartolin
