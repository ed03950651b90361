#pragma once

#include "preview/ShapeReading.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QStringList>

class QPainter;

namespace cartolin::preview {

// The graduated scale: equal steps between the smallest and the largest value that is not missing.
class ColourScale {
  public:
    explicit ColourScale(const PreviewShape& shape);
    int classes() const { return classes_; }
    int classOf(double value) const;
    double lower(int k) const { return minimum_ + k * step_; }
    double upper(int k) const { return k + 1 == classes_ ? maximum_ : minimum_ + (k + 1) * step_; }
    static QColor colour(int k);
    // The hollow marker of a point whose value is missing.
    static QColor missingColour() { return QColor(128, 128, 128); }

  private:
    int classes_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double step_ = 0;
};

// Where things go in a picture of a given size: the map on the left, the legend on the right,
// and the same scale for both axes (degrees of longitude shortened by the latitude).
class PreviewLayout {
  public:
    PreviewLayout(const PreviewShape& shape, QSize size);
    QRectF mapArea() const { return mapArea_; }
    QRectF legendArea() const { return legendArea_; }
    QPointF toPixel(QPointF position) const;
    double metresPerPixel() const;
    // The drawn point nearest to pixel, within radius pixels; -1 when there is none.
    int pointAt(QPointF pixel, double radius = 7) const;

    static constexpr double kMarkerRadius = 5;

  private:
    const PreviewShape& shape_;
    QRectF mapArea_;
    QRectF legendArea_;
    QPointF centre_;
    double xFactor_ = 1; // the shortening of longitude
    double scale_ = 1;   // pixels per unit
};

// The legend's lines, in order: the title with the unit, one line per class, then the counts.
QStringList legendLines(const PreviewShape& shape, const ColourScale& scale);

// The length of the scale bar in metres, a round number near a quarter of the map's width.
double scaleBarMetres(const PreviewLayout& layout);

// Draws the whole preview into painter's device of the given size.
void drawPreview(QPainter& painter, const PreviewShape& shape, QSize size);
QImage renderPreview(const PreviewShape& shape, QSize size);

} // namespace cartolin::preview
