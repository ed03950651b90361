#include "preview/PreviewDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace cartolin::preview {

namespace {

constexpr int kClasses = 5;
constexpr double kLegendWidth = 240;
constexpr double kMargin = 16;
constexpr double kTitleHeight = 28;
constexpr double kMetresPerDegree = 111320;

QString numberText(double value)
{
    return QString::number(value, 'f', 2);
}

QString lengthText(double metres)
{
    return metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000) : QStringLiteral("%1 m").arg(metres);
}

void drawMarker(QPainter& painter, QPointF at, const QColor& fill)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    painter.drawEllipse(at, PreviewLayout::kMarkerRadius, PreviewLayout::kMarkerRadius);
}

void drawMissingMarker(QPainter& painter, QPointF at)
{
    painter.setPen(QPen(ColourScale::missingColour(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, PreviewLayout::kMarkerRadius, PreviewLayout::kMarkerRadius);
}

// One marker drawn once: a shape of a hundred thousand points stamps copies of it instead of
// drawing as many antialiased circles.
class MarkerStamp {
  public:
    MarkerStamp(const QColor* fill) : image_(kSide, kSide, QImage::Format_ARGB32_Premultiplied)
    {
        image_.fill(Qt::transparent);
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(kSide / 2.0, kSide / 2.0);
        if (fill)
            drawMarker(painter, centre, *fill);
        else
            drawMissingMarker(painter, centre);
    }

    void stamp(QPainter& painter, QPointF at) const
    {
        painter.drawImage(QPoint(qRound(at.x() - kSide / 2.0), qRound(at.y() - kSide / 2.0)), image_);
    }

  private:
    static constexpr int kSide = 2 * static_cast<int>(PreviewLayout::kMarkerRadius) + 4;
    QImage image_;
};

} // namespace

ColourScale::ColourScale(const PreviewShape& shape)
{
    bool any = false;
    for (const PreviewPoint& point : shape.points) {
        if (point.missingValue || point.missingCoordinates)
            continue;
        minimum_ = any ? std::min(minimum_, point.value) : point.value;
        maximum_ = any ? std::max(maximum_, point.value) : point.value;
        any = true;
    }
    if (!any)
        return;
    classes_ = maximum_ > minimum_ ? kClasses : 1;
    step_ = (maximum_ - minimum_) / classes_;
}

int ColourScale::classOf(double value) const
{
    if (classes_ <= 1 || step_ <= 0)
        return 0;
    return std::clamp(static_cast<int>(std::floor((value - minimum_) / step_)), 0, classes_ - 1);
}

QColor ColourScale::colour(int k)
{
    // From cool to warm; each strong enough to see on white.
    static const QColor colours[kClasses] = {QColor(49, 54, 149), QColor(69, 117, 180), QColor(26, 152, 80),
                                             QColor(244, 109, 67), QColor(165, 0, 38)};
    return colours[std::clamp(k, 0, kClasses - 1)];
}

PreviewLayout::PreviewLayout(const PreviewShape& shape, QSize size) : shape_(shape)
{
    const double legendWidth = std::min(kLegendWidth, size.width() / 2.0);
    legendArea_ = QRectF(size.width() - legendWidth, 0, legendWidth, size.height());
    mapArea_ = QRectF(kMargin, kMargin + kTitleHeight, size.width() - legendWidth - 2 * kMargin,
                      size.height() - 2 * kMargin - kTitleHeight);

    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const PreviewPoint& point : shape.points) {
        if (point.missingCoordinates)
            continue;
        minX = std::min(minX, point.position.x());
        maxX = std::max(maxX, point.position.x());
        minY = std::min(minY, point.position.y());
        maxY = std::max(maxY, point.position.y());
    }
    if (minX > maxX) {
        minX = maxX = minY = maxY = 0;
    }
    centre_ = QPointF((minX + maxX) / 2, (minY + maxY) / 2);
    if (shape.geographic)
        xFactor_ = std::cos(centre_.y() * std::numbers::pi / 180.0);
    // A lone point still gets a map about a kilometre wide.
    const double least = shape.geographic ? 0.01 : 1000.0;
    const double width = std::max((maxX - minX) * xFactor_, least);
    const double height = std::max(maxY - minY, least);
    // Room for half a marker and a little more on every side.
    const double inner = 2 * (kMarkerRadius + 4);
    scale_ = std::max(std::min((mapArea_.width() - inner) / width, (mapArea_.height() - inner) / height), 1e-12);
}

QPointF PreviewLayout::toPixel(QPointF position) const
{
    return QPointF(mapArea_.center().x() + (position.x() - centre_.x()) * xFactor_ * scale_,
                   mapArea_.center().y() - (position.y() - centre_.y()) * scale_);
}

double PreviewLayout::metresPerPixel() const
{
    return (shape_.geographic ? kMetresPerDegree : 1.0) / scale_;
}

int PreviewLayout::pointAt(QPointF pixel, double radius) const
{
    int nearest = -1;
    double best = radius * radius;
    for (qsizetype i = 0; i < shape_.points.size(); ++i) {
        if (shape_.points[i].missingCoordinates)
            continue;
        const QPointF d = toPixel(shape_.points[i].position) - pixel;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

double scaleBarMetres(const PreviewLayout& layout)
{
    const double wanted = layout.mapArea().width() / 4 * layout.metresPerPixel();
    if (wanted <= 0)
        return 0;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= wanted)
            return step * power;
    return power;
}

QStringList legendLines(const PreviewShape& shape, const ColourScale& scale)
{
    QStringList lines;
    lines << (shape.unit.isEmpty() ? shape.title : QStringLiteral("%1 [%2]").arg(shape.title, shape.unit));
    for (int k = 0; k < scale.classes(); ++k)
        lines << QStringLiteral("%1 – %2").arg(numberText(scale.lower(k)), numberText(scale.upper(k)));
    lines << QStringLiteral("No value (-99.99): %1").arg(shape.missingValues());
    if (shape.missingCoordinates() > 0)
        lines << QStringLiteral("No coordinates (-99.99), not drawn: %1").arg(shape.missingCoordinates());
    if (shape.nonFiniteCoordinates() > 0)
        lines << QStringLiteral("Coordinates not finite, not drawn: %1").arg(shape.nonFiniteCoordinates());
    lines << QStringLiteral("%1 point(s) in all").arg(shape.points.size());
    return lines;
}

void drawPreview(QPainter& painter, const PreviewShape& shape, QSize size)
{
    const PreviewLayout layout(shape, size);
    const ColourScale scale(shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::white);
    painter.fillRect(layout.legendArea(), QColor(245, 245, 245));

    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(kMargin, kMargin / 2, layout.mapArea().width(), kTitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1 – %2").arg(shape.name, shape.field));

    // Coloured points first, then the missing ones on top, so none of those hides.
    std::vector<MarkerStamp> stamps;
    for (int k = 0; k < scale.classes(); ++k) {
        const QColor fill = ColourScale::colour(k);
        stamps.emplace_back(&fill);
    }
    for (const PreviewPoint& point : shape.points)
        if (!point.missingCoordinates && !point.missingValue)
            stamps[static_cast<std::size_t>(scale.classOf(point.value))].stamp(painter, layout.toPixel(point.position));
    const MarkerStamp missing(nullptr);
    for (const PreviewPoint& point : shape.points)
        if (!point.missingCoordinates && point.missingValue)
            missing.stamp(painter, layout.toPixel(point.position));

    // The scale bar, bottom left of the map.
    const double metres = scaleBarMetres(layout);
    if (metres > 0) {
        const double length = metres / layout.metresPerPixel();
        const QPointF start(layout.mapArea().left() + 4, layout.mapArea().bottom() - 6);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(start, start + QPointF(length, 0));
        painter.drawLine(start, start - QPointF(0, 6));
        painter.drawLine(start + QPointF(length, 0), start + QPointF(length, -6));
        painter.drawText(start + QPointF(length + 6, 0), lengthText(metres));
    }

    // The legend: title, one swatch per class, the missing values, the count.
    const QStringList lines = legendLines(shape, scale);
    const double left = layout.legendArea().left() + 12;
    const double lineHeight = metrics.height() + 8;
    double y = kMargin + lineHeight;
    painter.setPen(Qt::black);
    painter.drawText(QRectF(left, kMargin, layout.legendArea().width() - 24, 2 * lineHeight),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines.first());
    y += lineHeight;
    for (int k = 0; k < scale.classes(); ++k, y += lineHeight) {
        drawMarker(painter, QPointF(left + 8, y - metrics.ascent() / 3), ColourScale::colour(k));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(left + 24, y), lines.at(1 + k));
    }
    drawMissingMarker(painter, QPointF(left + 8, y - metrics.ascent() / 3));
    painter.setPen(Qt::black);
    for (qsizetype k = 1 + scale.classes(); k < lines.size(); ++k, y += lineHeight)
        painter.drawText(QPointF(left + 24, y), lines.at(k));
    painter.restore();
}

QImage renderPreview(const PreviewShape& shape, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    drawPreview(painter, shape, size);
    painter.end();
    return image;
}

} // namespace cartolin::preview
