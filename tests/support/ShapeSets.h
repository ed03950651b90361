#pragma once

#include <QString>
#include <QStringList>

namespace cartolin::test {

// Why the shape `name` is not whole under its final names: a part missing from the shape or
// templates folder, or a .shp, .shx and .dbf that shapelib cannot read or that disagree on the
// number of records. Empty when it is whole.
QString shapeSetProblem(const QString& shapes, const QString& templates, const QString& name);

// The files of the folders under a run's temporary (NAME~REST) or set-aside (NAME#REST) name.
QStringList stagedLeftovers(const QStringList& folders);

} // namespace cartolin::test
