#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin {

struct Choices;
struct ShapeLayout;
struct PointExtent;
struct CoordinateSystem;

// A numeric attribute as a map reader shows it: the field, what it measures and in which unit.
struct MeasureField {
    QString field; // the dBASE field name, e.g. "TEMP"
    QString title; // e.g. "Temperatura da água"
    QString unit;  // e.g. "°C"
};

// What a MapServer map file of one shape says.
struct MapDescription {
    QString name;                                  // the map's and the layer's name: the shape's name
    QString data;                                  // the shapefile without ".shp", as the map file names it
    QString header;                                // the header template, as the map file names it
    QString body;                                  // the body template, as the map file names it
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // the map's extent
    QString projection;                            // authority code, e.g. "EPSG:20790"; empty: unknown
    QString units;                                 // "DD", "METERS" or "FEET"
    QList<MeasureField> measures;
};

// The text of the map file (UTF-8); every value in it is written by mapString(), so MapServer reads
// back the very text of names, titles and units.
QByteArray mapFileText(const MapDescription& map);

// How a map file in mapFolder names file: relative to the map file when both lie under one root
// (so the folders can be copied to a server together), otherwise absolute; always with '/'.
QString pathFromMapFile(const QString& mapFolder, const QString& file);

// The extent of the shape's points with a margin, never empty, so that MapServer can draw even a
// single point.
void pointExtent(const PointExtent& points, bool geographic, MapDescription& map);

// The description of shape `name`, whose map file goes beside its shapefile in choices.ShapeFolder
// and names its templates in choices.TemplatesFolder.
MapDescription describeShapeMap(const QString& name, const Choices& choices, const ShapeLayout& layout,
                                const PointExtent& points, const CoordinateSystem& system);

// The key, in the layer's METADATA, of a measured field's unit and title; the map preview reads them.
QString unitKey(const QString& field);
QString titleKey(const QString& field);

} // namespace cartolin
