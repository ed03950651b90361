#pragma once

#include "core/output/ValueClasses.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace cartolin::preview {

// Why a shape cannot be previewed, in words for the user.
class PreviewError : public std::runtime_error {
  public:
    explicit PreviewError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// The value that stands for a missing measurement or coordinate, as the writer and the map file take it.
inline constexpr double kMissingValue = kStandInValue;

struct PreviewPoint {
    QPointF position;                  // in the shape's coordinates
    QString name;                      // the point's name ("PONTO")
    QDate date;                        // the sample's day ("DATA"); null when the shape has none
    double value = 0;                  // of the drawn field
    bool missingValue = false;         // the value is the -99.99 stand-in or not a finite number
    bool missingCoordinates = false;   // a coordinate is the -99.99 stand-in or not finite: the point is not drawn
    bool nonFiniteCoordinates = false; // a coordinate is not a finite number (NaN, infinity)
};

// The samples taken at one place (a station sampled on many days): drawn as one marker.
struct PointStack {
    QPointF position;
    QList<int> samples; // indices into the shape's points, oldest first (undated ones first, in record order)
    int shown = -1;     // the sample that colours the marker: the latest with a value; -1 when none has one
};

// What the preview draws of one shape.
struct PreviewShape {
    QString name;              // the shape's name, from its file name
    QString field;             // the numeric field drawn
    QString title;             // what it measures, from the map file beside it (else the field's name)
    QString unit;              // its unit, from the map file (else empty)
    QStringList numericFields; // every numeric field, for a choice of another
    bool geographic = false;   // coordinates in degrees, from the .prj
    QList<PreviewPoint> points;
    QList<PointStack> stacks; // the drawn points grouped by place, in the order of their first record

    int missingValues() const;
    int missingCoordinates() const;   // points with the -99.99 stand-in for a coordinate
    int nonFiniteCoordinates() const; // points with a coordinate that is not a finite number
    int drawnPoints() const;          // points placed on the map
    // "2 with the -99.99 stand-in for coordinates and 1 whose coordinates are not finite numbers":
    // the points left off the map, or empty.
    QString leftOutText() const;
    // Why no point of the shape can be drawn, or empty when some can.
    QString nothingToDraw() const;
    // The largest number of samples at one place.
    int deepestStack() const;
};

// Groups the points with drawable coordinates by their exact place.
QList<PointStack> stackPoints(const QList<PreviewPoint>& points);

// Reads SHP (its .shp, .dbf and, when present, .prj and .map) and the values of field, or of the
// first numeric field when field is empty. Throws PreviewError when a file cannot be read or is
// not a regular file, the shapefile is not one of points or the field is not one of its numbers.
PreviewShape readPreviewShape(const QString& shpPath, const QString& field = {});

} // namespace cartolin::preview
