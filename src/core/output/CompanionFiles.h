#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace cartolin {

struct Choices;
struct PostgisSource;
struct ShapeLayout;
struct WrittenShape;

// A file that lies beside a shapefile under its base name and is put in place with its parts.
struct CompanionFile {
    QString extension; // ".prj"
    QByteArray bytes;  // empty: the shape has no such file now, and an earlier one leaves with its set
};

// The companions of shape `name`: the .prj of the coordinate system its points are in
// (choices.CoordinateSystemCode, or the default of choices.CoordinateType) and its MapServer map
// file, framing the points written and classing their values. Throws Error when the coordinate system is unknown.
// Without PROJ's database the .prj is empty (none is written), and the map file names no projection.
// When the shape is published (published names the connection and schema; its table and SRID are
// the shape's), a second map file, "_postgis.map", serves the table the same way.
QList<CompanionFile> shapeCompanions(const QString& name, const Choices& choices, const ShapeLayout& layout,
                                     const WrittenShape& written, const PostgisSource* published = nullptr);

// The coordinate system code a shape of these choices is written in.
QString chosenCoordinateSystem(const Choices& choices);

} // namespace cartolin
