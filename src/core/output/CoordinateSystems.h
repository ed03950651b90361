#pragma once

#include <QByteArray>
#include <QString>

namespace cartolin {

// A coordinate reference system as PROJ's database describes it, in the forms the files need.
struct CoordinateSystem {
    QString code;            // as given, e.g. "EPSG:20790" (the authority in capitals)
    QString name;            // PROJ's name, e.g. "Lisbon (Lisbon) / Portuguese National Grid"
    bool geographic = false; // coordinates in degrees (longitude as X) rather than on a grid
    QString mapUnits;        // the map file's UNITS: "DD", "METERS" or "FEET"
    QByteArray esriWkt;      // the text of a .prj file
};

// Looks the authority code ("EPSG:20790", "ESRI:102164") up in PROJ's database. Throws Error
// with PROJ's reason when the code names no coordinate system or one that a .prj cannot hold, and
// with PROJ's name and kind of the system when it cannot place points: only projected and
// geographic 2D systems can (not vertical, geocentric, geographic 3D or compound ones).
CoordinateSystem lookUpCoordinateSystem(const QString& authorityCode);

// The ESRI form of the coordinate system's well-known text, for a .prj file.
QByteArray esriWkt(const QString& authorityCode);

// The code a coordinate kind (coordinatesMilitary(), coordinatesNormal()) takes unless the user
// chose another: the Portuguese military grid, or WGS 84 latitude and longitude.
QString defaultCoordinateSystem(const QString& coordinateType);

} // namespace cartolin
