// A station's samples stacked at one place, the samples under the mouse with their days, zooming
// and panning the map, and a legend and scale bar that keep clear of each other at every size.
#include "preview/PreviewDrawing.h"
#include "preview/ShapeReading.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace cartolin::preview;

namespace {

struct Sample {
    double x;
    double y;
    double value;
    const char* name;
    const char* day; // yyyyMMdd, or empty for none
};

// A point shapefile as a run writes one: the value, PONTO and the day in a dBASE date field DATA.
QString writeSamples(const QTemporaryDir& dir, const QString& name, const QList<Sample>& samples)
{
    const QString path = dir.filePath(name + QStringLiteral(".shp"));
    const QByteArray encoded = QFile::encodeName(path);
    SHPHandle shp = SHPCreate(encoded.constData(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(encoded.constData());
    DBFAddField(dbf, "VAL", FTDouble, 14, 4);
    DBFAddField(dbf, "PONTO", FTString, 25, 0);
    DBFAddNativeFieldType(dbf, "DATA", 'D', 8, 0);
    for (int i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        double x = s.x;
        double y = s.y;
        SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteDoubleAttribute(dbf, i, 0, s.value);
        DBFWriteStringAttribute(dbf, i, 1, s.name);
        if (*s.day)
            DBFWriteAttributeDirectly(dbf, i, 2, const_cast<char*>(s.day)); // as the writer does: raw yyyyMMdd
        else
            DBFWriteNULLAttribute(dbf, i, 2);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return path;
}

// Station A sampled three times (not in the order of their days), B once, C twice with the latest
// missing, D twice without a value.
const QList<Sample> kStations = {
    {0, 0, 0, "A", "20200301"},
    {1000, 0, 50, "B", "20200301"},
    {0, 0, 100, "A", "20210105"},
    {0, 0, 50, "A", "20200701"},
    {0, 1000, 0, "C", "20200301"},
    {0, 1000, -99.99, "C", "20200801"},
    {1000, 1000, -99.99, "D", "20200301"},
    {1000, 1000, -99.99, "D", ""},
};

// Dark pixels (the count's digits) in rect, leaving out the marker's own outline around centre.
int darkPixelsBeside(const QImage& image, QRectF rect, QPointF centre)
{
    int dark = 0;
    for (int y = int(rect.top()); y <= int(rect.bottom()); ++y)
        for (int x = int(rect.left()); x <= int(rect.right()); ++x) {
            if (std::hypot(x - centre.x(), y - centre.y()) <= PreviewLayout::kMarkerRadius + 2)
                continue;
            const QRgb pixel = image.pixel(x, y);
            dark += qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90 ? 1 : 0;
        }
    return dark;
}

} // namespace

TEST(PreviewStacks, SamplesAtOnePlaceAreOneMarkerWithTheirCountColouredByTheLatestValue)
{
    QTemporaryDir dir;
    const PreviewShape shape = readPreviewShape(writeSamples(dir, QStringLiteral("S"), kStations));
    EXPECT_EQ(shape.points[2].date, QDate(2021, 1, 5));
    EXPECT_FALSE(shape.points[7].date.isValid());
    ASSERT_EQ(shape.stacks.size(), 4);
    EXPECT_EQ(shape.deepestStack(), 3);
    struct Case {
        int stack;
        QList<int> samples; // oldest first
        int shown;
    };
    for (const Case& c : {Case{0, {0, 3, 2}, 2}, Case{1, {1}, 1}, Case{2, {4, 5}, 4}, Case{3, {7, 6}, -1}}) {
        EXPECT_EQ(shape.stacks[c.stack].samples, c.samples) << "stack " << c.stack;
        EXPECT_EQ(shape.stacks[c.stack].shown, c.shown) << "stack " << c.stack;
    }

    const QSize size(700, 500);
    const QImage image = renderPreview(shape, size);
    const PreviewLayout layout(shape, size);
    const ColourScale scale(shape);
    // A takes the colour of its latest sample (100), C of its latest with a value (0).
    EXPECT_EQ(QColor(image.pixel(layout.toPixel({0, 0}).toPoint())), ColourScale::colour(scale.classOf(100)));
    EXPECT_EQ(QColor(image.pixel(layout.toPixel({0, 1000}).toPoint())), ColourScale::colour(scale.classOf(0)));
    EXPECT_EQ(image.pixel(layout.toPixel({1000, 1000}).toPoint()) & 0xffffff, 0xffffffu); // D: a ring
    // A number beside every stacked marker, none beside a lone one.
    for (const PointStack& stack : shape.stacks) {
        const QPointF at = layout.toPixel(stack.position);
        const int dark = darkPixelsBeside(image, stackCountRect(at, int(stack.samples.size())), at);
        if (stack.samples.size() > 1)
            EXPECT_GT(dark, 3) << shape.points[stack.samples[0]].name.toStdString();
        else
            EXPECT_EQ(dark, 0) << shape.points[stack.samples[0]].name.toStdString();
    }
    // The legend says what the number and the colour stand for.
    EXPECT_EQ(legendLines(shape, scale).last(),
              QStringLiteral("A number by a marker: samples at one place, coloured by the latest with a value"));
    EXPECT_EQ(legendLines(shape, scale).value(scale.classes() + 1), QStringLiteral("No value (-99.99): 3"));
}

TEST(PreviewStacks, EverySampleUnderTheMouseIsListedWithItsDay)
{
    QTemporaryDir dir;
    QList<Sample> samples = kStations;
    // E is a metre from B: one spot on the whole map, two places once zoomed in.
    samples << Sample{1001, 0, 20, "E", "20190412"};
    const PreviewShape shape = readPreviewShape(writeSamples(dir, QStringLiteral("S"), samples));
    const PreviewLayout whole(shape, QSize(700, 500));

    EXPECT_EQ(whole.samplesAt(whole.toPixel({0, 0}) + QPointF(3, -2)), (QList<int>{0, 3, 2}));
    EXPECT_EQ(sampleLines(shape, whole.samplesAt(whole.toPixel({0, 0}))),
              (QStringList{QStringLiteral("A, 01-03-2020 - VAL: 0.000"), QStringLiteral("A, 01-07-2020 - VAL: 50.000"),
                           QStringLiteral("A, 05-01-2021 - VAL: 100.000")}));
    EXPECT_EQ(sampleLines(shape, whole.samplesAt(whole.toPixel({1000, 1000}))),
              (QStringList{QStringLiteral("D - VAL: no value (-99.99)"),
                           QStringLiteral("D, 01-03-2020 - VAL: no value (-99.99)")}));
    EXPECT_TRUE(whole.samplesAt(whole.toPixel({500, 500})).isEmpty());
    // B and E share a pixel: both listed, the nearer first.
    EXPECT_EQ(whole.samplesAt(whole.toPixel({1000, 0})), (QList<int>{1, 8}));
    EXPECT_EQ(whole.samplesAt(whole.toPixel({1001, 0})), (QList<int>{8, 1}));
    EXPECT_EQ(whole.pointAt(whole.toPixel({0, 0})), 2); // the latest of the place

    // A list longer than the pointer shows says, for each place, how many samples of which days.
    EXPECT_EQ(pointerLines(shape, whole.samplesAt(whole.toPixel({1000, 0})), 2),
              sampleLines(shape, whole.samplesAt(whole.toPixel({1000, 0}))));
    EXPECT_EQ(
        pointerLines(shape, QList<int>{0, 3, 2, 1}, 3),
        (QStringList{QStringLiteral("A: 3 sample(s), 01-03-2020 to 05-01-2021"),
                     QStringLiteral("B: 1 sample(s), 01-03-2020"), QStringLiteral("Zoom in to list each sample.")}));
    // One place's samples are listed whatever their number: no zoom would part them.
    EXPECT_EQ(pointerLines(shape, whole.samplesAt(whole.toPixel({0, 0})), 2),
              sampleLines(shape, whole.samplesAt(whole.toPixel({0, 0}))));
    EXPECT_EQ(
        pointerLines(shape, QList<int>{4, 5, 1, 8, 6, 7}, 5),
        (QStringList{QStringLiteral("C: 2 sample(s), 01-03-2020 to 01-08-2020"),
                     QStringLiteral("B: 1 sample(s), 01-03-2020"), QStringLiteral("E: 1 sample(s), 12-04-2019"),
                     QStringLiteral("D: 2 sample(s), 01-03-2020"), QStringLiteral("Zoom in to list each sample.")}));

    const PreviewLayout near(shape, QSize(700, 500), whole.zoomedAt(whole.toPixel({1000, 0}), 5000));
    EXPECT_EQ(near.samplesAt(near.toPixel({1000, 0})), QList<int>{1});
    EXPECT_EQ(near.samplesAt(near.toPixel({1001, 0})), QList<int>{8});
}

TEST(PreviewView, ZoomKeepsThePlaceUnderThePointerPanMovesAndTheWholeViewFitsAgain)
{
    QTemporaryDir dir;
    // Two systems 400 km apart, of three stations each.
    const PreviewShape shape = readPreviewShape(writeSamples(dir, QStringLiteral("Two"),
                                                             {{100000, 100000, 1, "N1", ""},
                                                              {100500, 100000, 2, "N2", ""},
                                                              {100000, 100500, 3, "N3", ""},
                                                              {500000, 100000, 4, "S1", ""},
                                                              {500500, 100000, 5, "S2", ""},
                                                              {500000, 100500, 6, "S3", ""}}));
    const QSize size(800, 600);
    const PreviewLayout whole(shape, size);
    auto allInside = [&shape](const PreviewLayout& layout) {
        for (const PointStack& stack : shape.stacks)
            if (!layout.mapArea().contains(layout.toPixel(stack.position)))
                return false;
        return true;
    };
    ASSERT_TRUE(allInside(whole));
    // On the whole map a system is one spot: its three stations are under the pointer at once.
    EXPECT_EQ(whole.samplesAt(whole.toPixel({100000, 100000})).size(), 3);

    struct Case {
        QPointF pixel;
        double factor;
    };
    PreviewView view;
    for (const Case& c : {Case{whole.toPixel({100000, 100000}), 1.25}, Case{{120, 300}, 8}, Case{{400, 250}, 0.8},
                          Case{whole.toPixel({100000, 100000}), 100}, Case{{700, 580}, 1 / 1.25}}) {
        const PreviewLayout before(shape, size, view);
        const QPointF place = before.fromPixel(c.pixel);
        view = before.zoomedAt(c.pixel, c.factor);
        const PreviewLayout after(shape, size, view);
        EXPECT_NEAR(view.zoom, before.view().zoom * c.factor, 1e-9);
        EXPECT_LT(QLineF(after.toPixel(place), c.pixel).length(), 1e-6) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_NEAR(after.metresPerPixel() * c.factor, before.metresPerPixel(), 1e-9 * before.metresPerPixel());
    }
    // Zoomed in on the northern system: its stations apart, the other one off the map.
    const PreviewLayout close(shape, size, view);
    EXPECT_FALSE(allInside(close));
    EXPECT_EQ(close.samplesAt(close.toPixel({100000, 100000})), QList<int>{0});
    EXPECT_FALSE(close.mapArea().contains(close.toPixel({500000, 100000})));

    // A drag moves every place by as much as the pointer.
    PreviewView dragged = view;
    dragged.pan += QPointF(-30, 12);
    const PreviewLayout moved(shape, size, dragged);
    EXPECT_LT(QLineF(moved.toPixel({100500, 100000}), close.toPixel({100500, 100000}) + QPointF(-30, 12)).length(),
              1e-6);

    // The whole view again.
    const PreviewLayout fitted(shape, size, PreviewView{});
    EXPECT_TRUE(allInside(fitted));
    EXPECT_EQ(fitted.toPixel({500000, 100500}), whole.toPixel({500000, 100500}));

    // Zooming stops at its limits.
    EXPECT_EQ(whole.zoomedAt({10, 10}, 1e-9).zoom, PreviewView::kLeastZoom);
    EXPECT_EQ(whole.zoomedAt({10, 10}, 1e12).zoom, PreviewView::kMostZoom);
}

TEST(PreviewLayout, LegendScaleBarAndMapKeepClearOfEachOtherAtEverySize)
{
    QTemporaryDir dir;
    // The longest legend: a long title and unit, five classes, both kinds of points left off, stacks.
    QList<Sample> samples = kStations;
    samples << Sample{-99.99, -99.99, 5, "X", ""} << Sample{std::nan(""), 5, 5, "Y", ""};
    const QString path = writeSamples(dir, QStringLiteral("Long"), samples);
    QFile map(dir.filePath(QStringLiteral("Long.map")));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("\"cartolin_title_VAL\" \"Carência bioquímica de oxigénio (CBO5)\"\n"
              "\"cartolin_unit_VAL\" \"mg/l O2\"\n");
    map.close();
    const PreviewShape shape = readPreviewShape(path);
    const ColourScale scale(shape);
    const QStringList lines = legendLines(shape, scale);
    ASSERT_EQ(lines.size(), 11);

    const QSize least = kSmallestPreview;
    for (const QSize size : {least, QSize(least.width(), 10000), QSize(10000, least.height()), QSize(1000, 700),
                             QSize(least.width() + 37, least.height() + 11), QSize(640, 480)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QRectF picture(QPointF(0, 0), QSizeF(size));
        const PreviewLayout layout(shape, size);
        const LegendLayout legend = layoutLegend(lines, scale.classes(), layout.legendArea());
        EXPECT_TRUE(legend.fits);
        EXPECT_TRUE(layout.legendArea().contains(legend.bounds));
        EXPECT_TRUE(picture.contains(legend.bounds));
        for (qsizetype k = 1; k < legend.lines.size(); ++k)
            EXPECT_GE(legend.lines[k].top(), legend.lines[k - 1].bottom()) << "line " << k;

        const ScaleBar bar = layoutScaleBar(layout);
        ASSERT_GT(bar.metres, 0);
        EXPECT_TRUE(layout.scaleArea().contains(bar.label)) << bar.text.toStdString();
        EXPECT_TRUE(layout.scaleArea().contains(bar.bar.p2()));
        EXPECT_FALSE(bar.label.intersects(legend.bounds));
        EXPECT_FALSE(bar.label.intersects(layout.mapArea()));
        EXPECT_FALSE(layout.mapArea().intersects(layout.legendArea()));
        EXPECT_FALSE(layout.titleArea().intersects(layout.mapArea()));
        // Every marker of the whole view, with its count, inside the map.
        for (const PointStack& stack : shape.stacks) {
            const QPointF at = layout.toPixel(stack.position);
            EXPECT_TRUE(layout.mapArea().contains(
                QRectF(at, at).adjusted(-PreviewLayout::kMarkerRadius, -PreviewLayout::kMarkerRadius,
                                        PreviewLayout::kMarkerRadius, PreviewLayout::kMarkerRadius)));
            EXPECT_TRUE(layout.mapArea().contains(stackCountRect(at, int(stack.samples.size()))));
        }
    }
    EXPECT_EQ(renderPreview(shape, least).size(), least);
}
