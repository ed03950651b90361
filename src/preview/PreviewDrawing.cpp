/*
 * Draws a preview picture of a point shape and answers where the pointer falls on it.
 * PreviewLayout fits the bounding box of the shape's stacks into the map area with one scale for
 * both axes, then applies the PreviewView's zoom and pan; toPixel and fromPixel convert between
 * shape units and pixels, and the hit tests stackAt, pointAt and samplesAt work through toPixel.
 * ColourScale sorts the values into classes and colours. drawPreview builds a layout and a scale
 * for each call, then draws the title, the stamped markers, the count badges, the scale bar and
 * the legend, in that order.
 */
#include "preview/PreviewDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace cartolin::preview {

namespace {

// The legend takes this width, or half the picture's width when that is less, so the map keeps at
// least half.
constexpr double kLegendWidth = 240;
constexpr double kMargin = 16;
constexpr double kTitleHeight = 28;
constexpr double kScaleHeight = 26;
// layoutLegend tries each pixel size from the largest down to the smallest.
constexpr int kLargestLegendFont = 13;
constexpr int kSmallestLegendFont = 8;
// Turns degrees into metres in metresPerPixel when the shape is geographic.
constexpr double kMetresPerDegree = 111320;

// Two decimals for the class bounds in the legend.
QString numberText(double value)
{
    return QString::number(value, 'f', 2);
}

QFont pixelFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The same font measures the count boxes in stackCountRect and draws their numbers in drawPreview,
// so each box matches its text.
QFont countFont()
{
    return pixelFont(10, true);
}

// For example, 1500 gives "1.5 km" and 500 gives "500 m".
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
    // A null fill gives the hollow ring of a missing value; otherwise the marker is filled with
    // that colour.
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
        // The top-left corner is rounded to whole pixels and set half the side back, so the
        // circle's centre lands on at.
        painter.drawImage(QPoint(qRound(at.x() - kSide / 2.0), qRound(at.y() - kSide / 2.0)), image_);
    }

  private:
    // With a radius of 5 this makes a 14-pixel square, which leaves room for the pen and the
    // antialiased edge.
    static constexpr int kSide = 2 * static_cast<int>(PreviewLayout::kMarkerRadius) + 4;
    QImage image_;
};

} // namespace

ValueRange ColourScale::valuesOf(const PreviewShape& shape)
{
    ValueRange values;
    for (const PreviewPoint& point : shape.points)
        if (!point.missingValue && !point.missingCoordinates)
            values.add(point.value);
    return values;
}

ColourScale::ColourScale(const PreviewShape& shape) : classes_(valuesOf(shape)) {}

QColor ColourScale::colour(int k)
{
    const Rgb rgb = ValueClasses::colour(k);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor ColourScale::missingColour()
{
    const Rgb rgb = ValueClasses::standInColour();
    return QColor(rgb.red, rgb.green, rgb.blue);
}

PreviewLayout::PreviewLayout(const PreviewShape& shape, QSize size, PreviewView view) : shape_(shape), view_(view)
{
    // For a 400×300 picture the legend is 200 wide, the map is 400 − 200 − 32 = 168 wide, and it
    // is 300 − 32 − 28 − 26 = 214 high.
    const double legendWidth = std::min(kLegendWidth, size.width() / 2.0);
    legendArea_ = QRectF(size.width() - legendWidth, 0, legendWidth, size.height());
    const double mapWidth = std::max(size.width() - legendWidth - 2 * kMargin, 1.0);
    titleArea_ = QRectF(kMargin, kMargin / 2, mapWidth, kTitleHeight);
    mapArea_ = QRectF(kMargin, kMargin + kTitleHeight, mapWidth,
                      std::max(size.height() - 2 * kMargin - kTitleHeight - kScaleHeight, 1.0));
    scaleArea_ = QRectF(kMargin, mapArea_.bottom(), mapWidth, kScaleHeight);

    // The bounding box is taken over the stacks' positions, so points without coordinates, which
    // stackPoints leaves out, never widen it.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    for (const PointStack& stack : shape.stacks) {
        minX = std::min(minX, stack.position.x());
        maxX = std::max(maxX, stack.position.x());
        minY = std::min(minY, stack.position.y());
        maxY = std::max(maxY, stack.position.y());
    }
    // With no stacks the box stays inverted, so it collapses to the origin and the rest of the
    // constructor still gets finite numbers.
    if (minX > maxX) {
        minX = maxX = minY = maxY = 0;
    }
    centre_ = QPointF((minX + maxX) / 2, (minY + maxY) / 2);
    // At latitude 60 the factor is 0.5, so a degree of longitude takes half the pixels that a
    // degree of latitude does.
    if (shape.geographic)
        xFactor_ = std::cos(centre_.y() * std::numbers::pi / 180.0);
    // A lone point still gets a map about a kilometre wide.
    const double least = shape.geographic ? 0.01 : 1000.0;
    // The floor is 0.01 of a degree when the shape is geographic and 1000 units otherwise.
    const double width = std::max((maxX - minX) * xFactor_, least);
    const double height = std::max(maxY - minY, least);
    // Room for half a marker and a count of two digits on every side.
    const double inner = 2 * (kMarkerRadius + 20);
    // Example: a lone geographic point in the 168×214 map gives min(118 / 0.01, 164 / 0.01) =
    // 11800 pixels per degree. The floor of 1e-12 keeps the scale positive when the map is smaller
    // than the 50-pixel margin.
    scale_ = std::max(std::min((mapArea_.width() - inner) / width, (mapArea_.height() - inner) / height), 1e-12);
}

QPointF PreviewLayout::toPixel(QPointF position) const
{
    // y is negated because pixel rows grow downward while northings grow upward. The offset from
    // the centre is scaled first, then zoomed about the map's centre, then panned.
    const QPointF whole((position.x() - centre_.x()) * xFactor_ * scale_, -(position.y() - centre_.y()) * scale_);
    return mapArea_.center() + whole * view_.zoom + view_.pan;
}

QPointF PreviewLayout::fromPixel(QPointF pixel) const
{
    // Undoes toPixel step by step in reverse order: the pan, then the zoom, then the scale and the
    // shortening.
    const QPointF whole = (pixel - view_.pan - mapArea_.center()) / view_.zoom;
    return QPointF(centre_.x() + whole.x() / (xFactor_ * scale_), centre_.y() - whole.y() / scale_);
}

double PreviewLayout::metresPerPixel() const
{
    // Both axes share the same pixels per degree of latitude, so one figure serves for the whole
    // map. At a scale of 11800 and a zoom of 1 this gives about 9.4 metres per pixel.
    return (shape_.geographic ? kMetresPerDegree : 1.0) / (scale_ * view_.zoom);
}

PreviewView PreviewLayout::zoomedAt(QPointF pixel, double factor) const
{
    PreviewView zoomed = view_;
    // The pan below uses the clamped zoom, so at either limit the point under the pointer still
    // stays where it is.
    zoomed.zoom = std::clamp(view_.zoom * factor, PreviewView::kLeastZoom, PreviewView::kMostZoom);
    const QPointF fromCentre = pixel - mapArea_.center();
    // A pixel lies at the centre plus whole × zoom plus pan, so whole × zoom equals fromCentre −
    // pan; the new pan keeps that same whole at the new zoom.
    zoomed.pan = fromCentre - (fromCentre - view_.pan) * (zoomed.zoom / view_.zoom);
    return zoomed;
}

int PreviewLayout::stackAt(QPointF pixel, double radius) const
{
    // Squared distances are compared, so no square root is needed.
    int nearest = -1;
    double best = radius * radius;
    for (qsizetype i = 0; i < shape_.stacks.size(); ++i) {
        const QPointF d = toPixel(shape_.stacks[i].position) - pixel;
        const double distance = d.x() * d.x() + d.y() * d.y();
        // With <=, the later stack wins a tie.
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int PreviewLayout::pointAt(QPointF pixel, double radius) const
{
    const int stack = stackAt(pixel, radius);
    // stackPoints sorts each stack's samples by date and leaves none empty, so last() is the
    // latest sample.
    return stack < 0 ? -1 : shape_.stacks[stack].samples.last();
}

QList<int> PreviewLayout::samplesAt(QPointF pixel, double radius) const
{
    std::vector<std::pair<double, qsizetype>> near;
    for (qsizetype i = 0; i < shape_.stacks.size(); ++i) {
        const QPointF d = toPixel(shape_.stacks[i].position) - pixel;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= radius * radius)
            near.emplace_back(distance, i);
    }
    // The stable sort keeps stack order among markers at the same distance.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<int> samples;
    // Whole stacks are appended one after another, so each place's samples stay together;
    // pointerLines relies on this.
    for (const auto& [distance, stack] : near)
        samples << shape_.stacks[stack].samples;
    return samples;
}

double scaleBarMetres(const PreviewLayout& layout)
{
    // The aim is a quarter of the map's width, measured in metres.
    const double wanted = layout.mapArea().width() / 4 * layout.metresPerPixel();
    if (wanted <= 0)
        return 0;
    // A non-positive wanted value returned early, so the logarithm here is always finite.
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    // Takes the largest of 5, 2 and 1 times the power that is still no more than wanted. For
    // example, 372 gives a power of 100; 500 is too much, so the bar is 200.
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= wanted)
            return step * power;
    return power;
}

ScaleBar layoutScaleBar(const PreviewLayout& layout)
{
    ScaleBar scale;
    scale.metres = scaleBarMetres(layout);
    if (scale.metres <= 0)
        return scale;
    // The round length in metres is turned back into pixels, so the bar is a little shorter than a
    // quarter of the map.
    const double length = scale.metres / layout.metresPerPixel();
    const QPointF start(layout.scaleArea().left() + 4, layout.scaleArea().center().y() + 4);
    scale.bar = QLineF(start, start + QPointF(length, 0));
    scale.text = lengthText(scale.metres);
    const QFontMetricsF metrics(pixelFont(12));
    const QRectF text = metrics.boundingRect(scale.text);
    // The label sits 6 pixels past the bar's end and is centred on the scale area's middle line.
    scale.label = QRectF(start.x() + length + 6, layout.scaleArea().center().y() - text.height() / 2, text.width(),
                         text.height());
    return scale;
}

QRectF stackCountRect(QPointF marker, int count)
{
    const QFontMetricsF metrics(countFont());
    const double width = metrics.horizontalAdvance(QString::number(count)) + 4;
    const double height = metrics.height();
    // The box starts just inside the marker's right edge and rises above its top, with 3 pixels of
    // overlap so it reads as belonging to that marker.
    return QRectF(marker.x() + PreviewLayout::kMarkerRadius - 1, marker.y() - PreviewLayout::kMarkerRadius - height + 3,
                  width, height);
}

QStringList legendLines(const PreviewShape& shape, const ColourScale& scale)
{
    QStringList lines;
    lines << (shape.unit.isEmpty() ? shape.title : QStringLiteral("%1 [%2]").arg(shape.title, shape.unit));
    for (int k = 0; k < scale.classes(); ++k)
        lines << QStringLiteral("%1 – %2").arg(numberText(scale.lower(k)), numberText(scale.upper(k)));
    // This line always appears, so the legend always has classes + 2 lines and a last swatch for
    // the missing ring.
    lines << QStringLiteral("No value (-99.99): %1").arg(shape.missingValues());
    if (shape.missingCoordinates() > 0)
        lines << QStringLiteral("No coordinates (-99.99), not drawn: %1").arg(shape.missingCoordinates());
    if (shape.nonFiniteCoordinates() > 0)
        lines << QStringLiteral("Coordinates not finite, not drawn: %1").arg(shape.nonFiniteCoordinates());
    lines << QStringLiteral("%1 point(s) in all").arg(shape.points.size());
    if (shape.deepestStack() > 1)
        lines << QStringLiteral("A number by a marker: samples at one place, coloured by the latest with a value");
    return lines;
}

LegendLayout layoutLegend(const QStringList& lines, int classes, QRectF area)
{
    const double left = area.left() + 12;
    const double indent = 24;
    LegendLayout layout;
    // If no size fits, the loop ends with the 8-pixel layout and fits left false, and that layout
    // is still drawn.
    for (int pixels = kLargestLegendFont; pixels >= kSmallestLegendFont; --pixels) {
        layout = LegendLayout{pixelFont(pixels), {}, {}, {}, false};
        const QFontMetricsF metrics(layout.font);
        // The gap grows with the font, for example 6 pixels at 13 and 4 at 8.
        const double gap = std::round(pixels * 0.45);
        double y = area.top() + kMargin;
        bool wide = false;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const double x = k == 0 ? left : left + indent;
            const double width = area.right() - 12 - x;
            // The rectangle is given a huge height so that wrapping sets the height and only the
            // width limits the line.
            const QRectF text = metrics.boundingRect(QRectF(x, y, width, 1e6),
                                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines[k]);
            // A single word longer than the width cannot be wrapped; anything more than half a
            // pixel over marks this size as too wide.
            wide = wide || text.width() > width + 0.5;
            layout.lines << text;
            layout.bounds = layout.bounds.isNull() ? text : layout.bounds.united(text);
            if (k >= 1 && k <= classes + 1) {
                const QPointF centre(left + 8, y + metrics.height() / 2);
                layout.swatch << centre;
                const QPointF corner(PreviewLayout::kMarkerRadius + 1, PreviewLayout::kMarkerRadius + 1);
                layout.bounds = layout.bounds.united(QRectF(centre - corner, centre + corner));
            }
            y += text.height() + gap;
        }
        layout.fits = !wide && layout.bounds.bottom() <= area.bottom() - kMargin / 2;
        if (layout.fits)
            break;
    }
    return layout;
}

QStringList sampleLines(const PreviewShape& shape, const QList<int>& samples)
{
    QStringList lines;
    for (int index : samples) {
        const PreviewPoint& point = shape.points.at(index);
        // Values get three decimals, and the unit follows after a space only when the shape has
        // one.
        const QString value = point.missingValue
                                  ? QStringLiteral("no value (-99.99)")
                                  : QString::number(point.value, 'f', 3) +
                                        (shape.unit.isEmpty() ? QString() : QLatin1Char(' ') + shape.unit);
        const QString where = point.date.isValid()
                                  ? QStringLiteral("%1, %2").arg(point.name, point.date.toString(u"dd-MM-yyyy"))
                                  : point.name;
        lines << QStringLiteral("%1 - %2: %3").arg(where, shape.title, value);
    }
    return lines;
}

QStringList pointerLines(const PreviewShape& shape, const QList<int>& samples, int most)
{
    const auto samePlace = [&shape, &samples](int sample) {
        return shape.points.at(sample).position == shape.points.at(samples.first()).position;
    };
    // One place's samples are all listed however many: no zoom would part them.
    if (samples.size() <= most || std::all_of(samples.cbegin(), samples.cend(), samePlace))
        return sampleLines(shape, samples);
    // The samples come place by place.
    QStringList lines;
    // Each pass takes one run of samples at the same position, as samplesAt delivers them, and
    // sums it up in one line.
    for (qsizetype first = 0; first < samples.size();) {
        const PreviewPoint& place = shape.points.at(samples[first]);
        QDate earliest, latest;
        qsizetype end = first;
        // Undated samples count towards the number but not towards the span of days.
        for (; end < samples.size() && shape.points.at(samples[end]).position == place.position; ++end) {
            const QDate date = shape.points.at(samples[end]).date;
            if (date.isValid()) {
                earliest = earliest.isValid() ? std::min(earliest, date) : date;
                latest = latest.isValid() ? std::max(latest, date) : date;
            }
        }
        // One date is shown alone; a span is shown only when the earliest and latest differ.
        QString days;
        if (earliest.isValid())
            days = QStringLiteral(", ") + earliest.toString(u"dd-MM-yyyy") +
                   (latest == earliest ? QString() : QStringLiteral(" to ") + latest.toString(u"dd-MM-yyyy"));
        lines << QStringLiteral("%1: %2 sample(s)%3").arg(place.name).arg(end - first).arg(days);
        first = end;
    }
    lines << QStringLiteral("Zoom in to list each sample.");
    return lines;
}

void drawPreview(QPainter& painter, const PreviewShape& shape, QSize size, PreviewView view)
{
    const PreviewLayout layout(shape, size, view);
    const ColourScale scale(shape);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::white);
    painter.fillRect(layout.legendArea(), QColor(245, 245, 245));

    const QFont font = pixelFont(13);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString title = QStringLiteral("%1 – %2").arg(shape.name, shape.field);
    painter.drawText(layout.titleArea(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(title, Qt::ElideRight, layout.titleArea().width()));

    // One marker per place, coloured points first, then the missing ones on top, so none of those
    // hides; markers moved out of the map by a zoom or a pan are cut at its edge.
    painter.save();
    painter.setClipRect(layout.mapArea());
    // One stamp per class, indexed by class number, so a marker's class picks its image directly.
    std::vector<MarkerStamp> stamps;
    for (int k = 0; k < scale.classes(); ++k) {
        const QColor fill = ColourScale::colour(k);
        stamps.emplace_back(&fill);
    }
    // Markers up to 20 pixels outside the map are still stamped, so those crossing the edge show
    // their part that falls inside the clip.
    const QRectF reach = layout.mapArea().adjusted(-20, -20, 20, 20);
    for (const PointStack& stack : shape.stacks)
        if (stack.shown >= 0) {
            const QPointF at = layout.toPixel(stack.position);
            if (reach.contains(at))
                stamps[static_cast<std::size_t>(scale.classOf(shape.points[stack.shown].value))].stamp(painter, at);
        }
    // Rings are stamped after every coloured marker, so no fill covers them.
    const MarkerStamp missing(nullptr);
    for (const PointStack& stack : shape.stacks)
        if (stack.shown < 0 && reach.contains(layout.toPixel(stack.position)))
            missing.stamp(painter, layout.toPixel(stack.position));
    // The number of samples at a place with more than one, on a pale ground that keeps it legible;
    // where numbers would cover each other the larger stays, and a zoom shows the others.
    std::vector<std::pair<qsizetype, QPointF>> counts;
    for (const PointStack& stack : shape.stacks) {
        const QPointF at = layout.toPixel(stack.position);
        // A marker off the map has no number: a sliver of it at the edge would read as a mark.
        if (stack.samples.size() > 1 && layout.mapArea().contains(at))
            counts.emplace_back(stack.samples.size(), at);
    }
    // The largest counts come first, and the stable sort keeps stack order among equal ones, so
    // the larger number wins a clash.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    painter.setFont(countFont());
    QList<QRectF> drawn;
    for (const auto& [count, at] : counts) {
        const QRectF box = stackCountRect(at, int(count));
        // A box that overlaps one already drawn is skipped, not moved.
        if (std::any_of(drawn.cbegin(), drawn.cend(), [&box](const QRectF& other) { return other.intersects(box); }))
            continue;
        drawn << box;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 210));
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, QString::number(count));
    }
    // Ends the clip to the map, so the scale bar and legend below are drawn in full.
    painter.restore();

    // The scale bar, under the map.
    const ScaleBar bar = layoutScaleBar(layout);
    // A bar of 0 metres means the map had no positive width in metres, so nothing is drawn.
    if (bar.metres > 0) {
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(bar.bar);
        painter.drawLine(bar.bar.p1(), bar.bar.p1() - QPointF(0, 6));
        painter.drawLine(bar.bar.p2(), bar.bar.p2() - QPointF(0, 6));
        painter.setFont(pixelFont(12));
        painter.drawText(bar.label, Qt::AlignLeft | Qt::AlignVCenter, bar.text);
    }

    // The legend: title, one swatch per class, the missing values, the counts.
    const QStringList lines = legendLines(shape, scale);
    const LegendLayout legend = layoutLegend(lines, scale.classes(), layout.legendArea());
    painter.setFont(legend.font);
    for (int k = 0; k < scale.classes(); ++k)
        drawMarker(painter, legend.swatch.at(k), ColourScale::colour(k));
    // The last swatch belongs to the missing-value line, which sits just after the classes.
    drawMissingMarker(painter, legend.swatch.last());
    painter.setPen(Qt::black);
    for (qsizetype k = 0; k < lines.size(); ++k)
        painter.drawText(legend.lines.at(k), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines.at(k));
    painter.restore();
}

QImage renderPreview(const PreviewShape& shape, QSize size, PreviewView view)
{
    // The format has no alpha; drawPreview paints every pixel white first.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    drawPreview(painter, shape, size, view);
    // Painting is finished before the image is returned.
    painter.end();
    return image;
}

} // namespace cartolin::preview
