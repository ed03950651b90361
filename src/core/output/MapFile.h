#pragma once

#include "core/output/ValueClasses.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cartolin {

struct ShapeJob;
struct ShapeLayout;
struct PointExtent;
struct WrittenShape;
struct CoordinateSystem;

// A numeric attribute as a map reader shows it: the field, what it measures and in which unit.
struct MeasureField {
    QString field; // the dBASE field name, e.g. "TEMP"
    QString title; // e.g. "Temperatura da água"
    QString unit;  // e.g. "°C"
};

// A layer read from the shape's table in a PostGIS database instead of its shapefile.
struct PostgisSource {
    QString connection; // libpq's connection parameters, never a password
    QString schema;
    QString table;
    int srid = 0; // 0: unknown
};

// The item that gives each feature its number (from 0, in the order of the table) and so its GML id;
// longer than a dBASE field name, so no field of the table can take it.
inline constexpr char kFeatureIdItem[] = "cartolin_feature";

// The query through which MapServer reads the shapefile shapeName (GDAL's SQL): every field, and
// each feature's number as kFeatureIdItem.
QString featureQuery(const QString& shapeName);

// What a MapServer map file of one shape says.
struct MapDescription {
    QString name;                                  // the shape's name; the layer is served as servedLayerName(name)
    QString title;                                 // what the layer shows, e.g. "Temperatura da água [ºC]"
    QString abstract;                              // a sentence about it
    QString data;                                  // the shapefile without ".shp", as the map file names it
    QString header;                                // the header template, as the map file names it
    QString body;                                  // the body template, as the map file names it
    QString queryPage;                             // the UTF-8 page of both that answers queries in HTML
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // the map's extent
    QString projection;                            // authority code, e.g. "EPSG:20790"; empty: unknown
    QString units;                                 // "DD", "METERS" or "FEET"
    QList<MeasureField> measures;
    QStringList fields; // every field of the table, for the names GML gives them
    QString dateField;  // the field of the sampling day; empty when none
    QStringList days;   // the distinct sampling days ("2024-02-17"), oldest first: served as WMS time
    QString classField; // the field the points are coloured by; empty: one class for every point
    QString classUnit;
    ValueRange classValues;
    std::optional<PostgisSource> table; // set: the layer reads this table, not the shapefile
};

// The text of the map file: UTF-8, but for the field names MapServer looks up in the table (in
// expressions and GML's names), which are the table's Windows-1252 bytes. Every value in it is
// written by mapString(), so MapServer reads back the very text of names, titles and units. The points are coloured in
// the ValueClasses of classValues, the stand-ins grey apart; queries in HTML are answered in UTF-8 with the charset
// said; GML and GeoJSON name each field by an XML name.
QByteArray mapFileText(const MapDescription& map);

// How a map file in mapFolder names file: relative to the map file when both lie under one root
// (so the folders can be copied to a server together), otherwise absolute; always with '/'.
QString pathFromMapFile(const QString& mapFolder, const QString& file);

// The extent of the shape's points with a margin, never empty, so that MapServer can draw even a
// single point.
void pointExtent(const PointExtent& points, bool geographic, MapDescription& map);

// The description of the job's shape, whose map file goes beside its shapefile in job.shapeFolder
// and names its templates in job.templatesFolder.
MapDescription describeShapeMap(const ShapeJob& job, const ShapeLayout& layout, const WrittenShape& written,
                                const CoordinateSystem& system);

// The name of the map itself, distinct from its layer's.
QString mapName(const QString& shapeName);

// The key, in the layer's METADATA, of a measured field's unit and title; the map preview reads them.
QString unitKey(const QString& field);
QString titleKey(const QString& field);

} // namespace cartolin
