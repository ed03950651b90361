#pragma once

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"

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

// PROJ's database (proj.db) cannot be opened, so no code can be looked up at all: unlike an unknown
// code, this says nothing of the choice, and the files that need no coordinate system can still be
// written.
class ProjDataMissing : public Error {
  public:
    using Error::Error;
};

// Looks the authority code ("EPSG:20790", "ESRI:102164") up in PROJ's database. Throws Error
// with PROJ's reason when the code names no coordinate system or one that a .prj cannot hold, and
// with PROJ's name and kind of the system when it cannot place points: only projected and
// geographic 2D systems can (not vertical, geocentric, geographic 3D or compound ones). A code that
// is no authority code at all is refused first; a well-formed one throws ProjDataMissing when PROJ
// has no database to look it up in.
CoordinateSystem lookUpCoordinateSystem(const QString& authorityCode);

// What is known of a system that could not be looked up: only what the coordinate kind says
// (degrees or a grid in metres); no code, name or .prj text.
CoordinateSystem unknownCoordinateSystem(CoordinateKind coordinates);

// The ESRI form of the coordinate system's well-known text, for a .prj file.
QByteArray esriWkt(const QString& authorityCode);

// The code a coordinate kind takes unless the user chose another: the Portuguese military grid, or
// WGS 84 latitude and longitude.
QString defaultCoordinateSystem(CoordinateKind coordinates);

// The SRID a PostGIS table gives the system of code: the number of "EPSG:20790"; 0 (unknown) for
// another authority.
int sridOfCode(const QString& code);

} // namespace cartolin
