#pragma once

#include "core/output/ValueClasses.h"
#include "preview/ShapeReading.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QStringList>

class QPainter;

namespace cartolin::preview {

// The smallest picture whose legend, scale bar and title keep clear of each other and of the map.
inline constexpr QSize kSmallestPreview(400, 300);

// The graduated scale of the values that are not missing, in the classes the map file draws too.
class ColourScale {
  public:
    explicit ColourScale(const PreviewShape& shape);
    int classes() const { return classes_.classes(); }
    int classOf(double value) const { return classes_.classOf(value); }
    double lower(int k) const { return classes_.lower(k); }
    double upper(int k) const { return classes_.upper(k); }
    static QColor colour(int k);
    // The hollow marker of a point whose value is missing.
    static QColor missingColour();

  private:
    static ValueRange valuesOf(const PreviewShape& shape);
    ValueClasses classes_;
};

// How the map is looked at: zoomed about the map's centre, then moved by pan pixels. The default
// shows the whole shape.
struct PreviewView {
    double zoom = 1;
    QPointF pan;

    static constexpr double kLeastZoom = 0.5;
    static constexpr double kMostZoom = 100000;
};

// Where things go in a picture of a given size: the title above the map, the scale bar below it,
// the legend on the right, and the same scale for both axes (degrees of longitude shortened by
// the latitude).
class PreviewLayout {
  public:
    PreviewLayout(const PreviewShape& shape, QSize size, PreviewView view = {});
    QRectF titleArea() const { return titleArea_; }
    QRectF mapArea() const { return mapArea_; } // where markers are drawn, and nothing else
    QRectF scaleArea() const { return scaleArea_; }
    QRectF legendArea() const { return legendArea_; }
    const PreviewView& view() const { return view_; }
    QPointF toPixel(QPointF position) const;
    QPointF fromPixel(QPointF pixel) const;
    double metresPerPixel() const;

    // The view zoomed by factor with the place under pixel kept under it.
    PreviewView zoomedAt(QPointF pixel, double factor) const;

    // The index of the stack whose marker is nearest to pixel, within radius pixels; -1 when none.
    int stackAt(QPointF pixel, double radius = kReach) const;
    // The latest sample of that stack; -1 when there is none.
    int pointAt(QPointF pixel, double radius = kReach) const;
    // Every sample of every marker within radius of pixel: the nearest marker's first, each
    // marker's oldest first.
    QList<int> samplesAt(QPointF pixel, double radius = kReach) const;

    static constexpr double kMarkerRadius = 5;
    static constexpr double kReach = 7;

  private:
    const PreviewShape& shape_;
    PreviewView view_;
    QRectF titleArea_;
    QRectF mapArea_;
    QRectF scaleArea_;
    QRectF legendArea_;
    QPointF centre_;
    double xFactor_ = 1; // the shortening of longitude
    double scale_ = 1;   // pixels per unit at the whole view
};

// The legend's lines, in order: the title with the unit, one line per class, the missing values,
// the points left off, the count and, when samples share a place, what the number beside a marker says.
QStringList legendLines(const PreviewShape& shape, const ColourScale& scale);

// The legend laid out in its area: the largest font from 13 pixels down to 8 at which every line,
// wrapped to the area's width, fits.
struct LegendLayout {
    QFont font;
    QList<QRectF> lines;   // one per legend line, wrapped text
    QList<QPointF> swatch; // the marker beside line 1 + k for class k, and the ring beside the missing values
    QRectF bounds;         // of all the text and swatches
    bool fits = false;     // false when even the smallest font overflows the area
};
LegendLayout layoutLegend(const QStringList& lines, int classes, QRectF area);

// The length of the scale bar in metres, a round number near a quarter of the map's width.
double scaleBarMetres(const PreviewLayout& layout);

// The scale bar and its label in the scale area.
struct ScaleBar {
    double metres = 0; // 0: no bar
    QLineF bar;
    QString text;
    QRectF label;
};
ScaleBar layoutScaleBar(const PreviewLayout& layout);

// The number of samples at one place, drawn at the upper right of its marker.
QRectF stackCountRect(QPointF marker, int count);

// "Foz, 03-05-2021 - Temperatura: 12.500 ºC", one line per sample.
QStringList sampleLines(const PreviewShape& shape, const QList<int>& samples);

// What the pointer lists: every sample while they are at most most or all of one place; beyond
// that, as when stations far apart share a spot on the whole map, one line per place with its
// number of samples and their days, since so long a list would hide the map.
QStringList pointerLines(const PreviewShape& shape, const QList<int>& samples, int most = 20);

// Draws the whole preview into painter's device of the given size.
void drawPreview(QPainter& painter, const PreviewShape& shape, QSize size, PreviewView view = {});
QImage renderPreview(const PreviewShape& shape, QSize size, PreviewView view = {});

} // namespace cartolin::preview
