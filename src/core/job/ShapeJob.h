#pragma once

#include "core/basics/ShapeKinds.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace cartolin {

// Everything one shape of a run is made from: what to read, how to place its points and where its
// files go. The run makes one per shape from the wizard's choices; gathering, the writers and the
// catalogue read it and never change it.
struct ShapeJob {
    int number = 1; // the shape's place in the run, from 1, as the status texts show "(number/count)"
    int count = 1;  // the shapes of the run
    QString name;   // the files' base name, already safe for a file system
    ShapeKind kind = ShapeKind::Campaign;
    QString systemName;
    QStringList promoters; // the chosen promoters, in the order chosen; never empty in a run
    // A campaign shape: the campaign type and the day.
    QString campaignTypeName;
    QDate day;
    // A parameter shape: the parameter.
    QString parameterId;
    QString parameterName;
    CoordinateKind coordinates = CoordinateKind::Military;
    QString coordinateSystemCode; // an authority code, "EPSG:20790"; empty: the default of coordinates
    QString shapeFolder;
    QString templatesFolder;
};

} // namespace cartolin
