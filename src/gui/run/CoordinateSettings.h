#pragma once

#include "core/basics/ShapeKinds.h"

#include <QMap>
#include <QString>

namespace cartolin {

// The coordinate system the user chose for each coordinate kind, kept with Qt's settings:
// organisation and application "Cartolin", group "CoordinateSystems", keys "Military" and
// "Normal", values authority codes such as "EPSG:20790". Kinds without a value take their default.
QMap<CoordinateKind, QString> coordinateSystemSettings();

} // namespace cartolin
