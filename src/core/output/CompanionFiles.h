#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace cartolin {

struct Choices;
struct ShapeTable;

// A file that lies beside a shapefile under its base name and is put in place with its parts.
struct CompanionFile {
    QString extension; // ".prj"
    QByteArray bytes;
};

// The companions of shape `name`: the .prj of the coordinate system its points are in
// (choices.CoordinateSystemCode, or the default of choices.CoordinateType) and its MapServer map
// file. The table must hold the shortened names. Throws Error when the coordinate system is unknown.
QList<CompanionFile> shapeCompanions(const QString& name, const Choices& choices, const ShapeTable& table);

// The coordinate system code a shape of these choices is written in.
QString chosenCoordinateSystem(const Choices& choices);

} // namespace cartolin
