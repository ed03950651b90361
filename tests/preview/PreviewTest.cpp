// The preview reads a written shapefile and draws it: marker colours by class, grey rings for the
// -99.99 stand-ins, the legend's lines and counts, and every way a shapefile can fail to be read.
#include "core/output/MapfileText.h"
#include "preview/PreviewDrawing.h"
#include "preview/ShapeReading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <shapefil.h>

using namespace cartolin::preview;

namespace {

// One record of the test shapefile: its x and y, the number written to VAL and the text written to
// PONTO.
struct Point {
    double x;
    double y;
    double value;
    const char* name;
};

// A point shapefile as the writer makes it, with a numeric field VAL and a name field PONTO.
QString writeShape(const QTemporaryDir& dir, const QString& name, const QList<Point>& points,
                   int shapeType = SHPT_POINT)
{
    // Both handles are created from the one .shp path; shapelib writes the .shp, .shx and .dbf
    // side by side under its base name.
    const QString path = dir.filePath(name + QStringLiteral(".shp"));
    // The shapelib calls take a local 8-bit file name, so the path is encoded here instead of
    // going through toUtf8.
    const QByteArray encoded = QFile::encodeName(path);
    SHPHandle shp = SHPCreate(encoded.constData(), shapeType);
    DBFHandle dbf = DBFCreate(encoded.constData());
    // Field order is fixed: VAL is field 0 and PONTO field 1, the indexes the attribute writes
    // below use.
    DBFAddField(dbf, "VAL", FTDouble, 14, 4);
    DBFAddField(dbf, "PONTO", FTString, 25, 0);
    for (int i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        // A point uses only the first vertex. Any other type takes all three, a small triangle
        // from (x, y), (x+1, y) and (x, y+1), which is how the polygon file in the refusal test is
        // made.
        double xs[] = {p.x, p.x + 1, p.x};
        double ys[] = {p.y, p.y, p.y + 1};
        SHPObject* object = SHPCreateSimpleObject(shapeType, shapeType == SHPT_POINT ? 1 : 3, xs, ys, nullptr);
        // Shape -1 appends, so shape i and table record i stay paired for the reader.
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteDoubleAttribute(dbf, i, 0, p.value);
        DBFWriteStringAttribute(dbf, i, 1, p.name);
    }
    // The headers are only complete once both files are closed, so reading must come after this.
    SHPClose(shp);
    DBFClose(dbf);
    return path;
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failed ASSERT here returns from this helper only; the calling test goes on and fails later
    // on the missing text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

const QList<Point> kFive = {
    {0, 0, 0, "Foz"},
    {1000, 0, 50, "Ponte"},
    {0, 1000, 100, "Barra"},
    {1000, 1000, -99.99, "Cais"},
    {500, 500, -99.99, "Pra\347a"}, // ç in Windows-1252
    {-99.99, -99.99, 10, "Perdido"},
};

// Equal channels strictly between 90 and 220 leave out the white inside a ring (255) and the dark
// digits (below 90) while allowing anti-aliased rim shades; 0x808080 passes.
bool isGrey(QRgb pixel)
{
    return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) && qRed(pixel) > 90 && qRed(pixel) < 220;
}

} // namespace

TEST(Preview, MarkersTakeTheColourOfTheirClassAndStandInsAreGreyRings)
{
    QTemporaryDir dir;
    const QString path = writeShape(dir, QStringLiteral("PO4"), kFive);
    const PreviewShape shape = readPreviewShape(path);
    // The record with -99.99 coordinates is still read; it is counted apart, not dropped.
    ASSERT_EQ(shape.points.size(), 6);
    EXPECT_EQ(shape.field, QStringLiteral("VAL"));
    EXPECT_EQ(shape.missingValues(), 2);
    EXPECT_EQ(shape.missingCoordinates(), 1);
    EXPECT_EQ(shape.points[1].name, QStringLiteral("Ponte"));
    EXPECT_EQ(shape.points[4].name, QStringLiteral("Praça")); // the table's code page is Windows-1252

    const QSize size(700, 500);
    const QImage image = renderPreview(shape, size);
    ASSERT_EQ(image.size(), size);
    // Built at the same size as the image, so its pixel positions match the rendered pixels.
    const PreviewLayout layout(shape, size);
    // North up, east to the right, every drawn point inside the map.
    EXPECT_LT(layout.toPixel({0, 1000}).y(), layout.toPixel({0, 0}).y());
    EXPECT_GT(layout.toPixel({1000, 0}).x(), layout.toPixel({0, 0}).x());

    // 0, 50 and 100 fall in the first, middle and last of five classes.
    struct Case {
        int point;
        int colourClass;
    };
    // With 0 to 100 in five classes of 20, 0 lands in class 0, 50 in 40–60 (class 2) and 100 in
    // the last class, so the top value is kept in class 4.
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 4}}) {
        const QPointF at = layout.toPixel(shape.points[c.point].position);
        EXPECT_TRUE(layout.mapArea().contains(at));
        // The marker's centre pixel is sampled, away from the anti-aliased edge.
        EXPECT_EQ(QColor(image.pixel(at.toPoint())), ColourScale::colour(c.colourClass)) << "point " << c.point;
    }
    // A ring: white inside, grey on the rim.
    for (int k : {3, 4}) {
        const QPointF at = layout.toPixel(shape.points[k].position);
        // The alpha byte is masked off; only the colour must be white.
        EXPECT_EQ(image.pixel(at.toPoint()) & 0xffffff, 0xffffffu) << "point " << k;
        // One marker radius to the right of the centre lands on the ring's outline.
        const QPoint rim = (at + QPointF(PreviewLayout::kMarkerRadius, 0)).toPoint();
        EXPECT_TRUE(isGrey(image.pixel(rim))) << "point " << k << ": " << std::hex << image.pixel(rim);
    }
}

TEST(Preview, TheLegendNamesTheClassesTheUnitAndTheCounts)
{
    QTemporaryDir dir;
    const QString path = writeShape(dir, QStringLiteral("PO4"), kFive);
    // The title and unit come from the map file beside the shapefile.
    writeText(dir.filePath(QStringLiteral("PO4.map")),
              "      \"cartolin_title_VAL\" \"Fosfatos\"\n      \"cartolin_unit_VAL\" \"mg/l\"\n");
    const PreviewShape shape = readPreviewShape(path);
    // Expected order: title with unit, the classes, the no-value count, the no-coordinates count,
    // then the total.
    EXPECT_EQ(
        legendLines(shape, ColourScale(shape)),
        (QStringList{QStringLiteral("Fosfatos [mg/l]"), QStringLiteral("0.00 – 20.00"), QStringLiteral("20.00 – 40.00"),
                     QStringLiteral("40.00 – 60.00"), QStringLiteral("60.00 – 80.00"), QStringLiteral("80.00 – 100.00"),
                     QStringLiteral("No value (-99.99): 2"), QStringLiteral("No coordinates (-99.99), not drawn: 1"),
                     QStringLiteral("6 point(s) in all")}));

    // Without a map file the field names itself; one value makes one class; no value, none.
    QTemporaryDir other;
    const PreviewShape single =
        readPreviewShape(writeShape(other, QStringLiteral("A"), {{0, 0, 7, "a"}, {5, 5, 7, "b"}}));
    // Equal minimum and maximum give the single class 7.00 – 7.00. The no-value line stays at 0,
    // but with no missing coordinates that line is left out.
    EXPECT_EQ(legendLines(single, ColourScale(single)),
              (QStringList{QStringLiteral("VAL"), QStringLiteral("7.00 – 7.00"), QStringLiteral("No value (-99.99): 0"),
                           QStringLiteral("2 point(s) in all")}));
    const PreviewShape none = readPreviewShape(writeShape(other, QStringLiteral("B"), {{0, 0, -99.99, "a"}}));
    // With every value missing there are no classes, yet rendering still has to return an image.
    EXPECT_EQ(ColourScale(none).classes(), 0);
    EXPECT_FALSE(renderPreview(none, QSize(300, 300)).isNull());
}

// The map file keeps a title or unit holding quotes, backslashes or line breaks as an escaped
// string; the legend shows the text itself.
TEST(Preview, TitlesAndUnitsAreReadBackFromTheirEscapedForm)
{
    // Each pair is the quoted text as it stands in the map file and the text the legend shows. In
    // the third, the backslash pair is one backslash and the following \" a quote, so the string
    // does not end there. In the last, \\n is a backslash and an n, not a line break.
    const struct {
        QByteArray written;
        QString shown;
    } cases[] = {
        {R"("Nome \"citado\"")", QStringLiteral("Nome \"citado\"")},
        {R"("C:\\dados\\")", QStringLiteral("C:\\dados\\")},
        {R"("x\\\" END")", QStringLiteral("x\\\" END")},
        {"\"duas\nlinhas\"", QStringLiteral("duas\nlinhas")},
        {R"("\\n stays")", QStringLiteral("\\n stays")},
    };
    for (const auto& c : cases) {
        // The map file writer makes exactly this form.
        EXPECT_EQ(cartolin::mapString(c.shown).toUtf8(), c.written);
        QTemporaryDir dir;
        const QString path = writeShape(dir, QStringLiteral("PO4"), kFive);
        writeText(dir.filePath(QStringLiteral("PO4.map")),
                  "      \"cartolin_title_VAL\" " + c.written + "\n      \"cartolin_unit_VAL\" \"mg/l\"\n");
        const PreviewShape shape = readPreviewShape(path);
        // value(0) yields an empty string rather than failing if the legend comes back empty.
        EXPECT_EQ(legendLines(shape, ColourScale(shape)).value(0), c.shown + QStringLiteral(" [mg/l]"))
            << c.written.constData();
    }
}

TEST(Preview, ThePointUnderTheMouseIsTheNearestWithinReach)
{
    QTemporaryDir dir;
    const PreviewShape shape = readPreviewShape(writeShape(dir, QStringLiteral("S"), kFive));
    const PreviewLayout layout(shape, QSize(700, 500));
    const QPointF ponte = layout.toPixel(shape.points[1].position);
    // An offset of (3, -2), about 3.6 pixels, is within reach; 30 pixels is not, giving -1.
    EXPECT_EQ(layout.pointAt(ponte + QPointF(3, -2)), 1);
    EXPECT_EQ(layout.pointAt(ponte + QPointF(30, 0)), -1);
    EXPECT_EQ(layout.pointAt(layout.toPixel(shape.points[4].position)), 4); // a stand-in is shown too
}

TEST(Preview, TheScaleBarIsARoundLengthNearAQuarterOfTheMap)
{
    QTemporaryDir dir;
    struct Case {
        QList<Point> points;
        bool geographic;
        double metres;
    };
    for (const Case& c :
         {Case{{{0, 0, 1, "a"}, {12000, 9000, 2, "b"}}, false, 2000}, Case{{{150000, 400000, 1, "a"}}, false, 200},
          Case{{{-8.7, 41.0, 1, "a"}, {-8.6, 41.1, 2, "b"}}, true, 2000}}) {
        // The .shp name carries the expected length; the .prj, when written, takes the same base
        // name.
        const QString path = writeShape(dir, QStringLiteral("S%1").arg(c.metres), c.points);
        // Only the geographic case gets a .prj; a GEOGCS one makes the reader treat the
        // coordinates as degrees, so a tenth of a degree each way at 41° N still gives a 2000 m
        // bar.
        if (c.geographic)
            writeText(QString(path).replace(QStringLiteral(".shp"), QStringLiteral(".prj")),
                      "GEOGCS[\"GCS_WGS_1984\"]");
        const PreviewShape shape = readPreviewShape(path);
        EXPECT_EQ(shape.geographic, c.geographic);
        const PreviewLayout layout(shape, QSize(700, 500));
        // The expected lengths are round: 2000 m for a 12 km by 9 km spread, 200 m for a single
        // point.
        EXPECT_DOUBLE_EQ(scaleBarMetres(layout), c.metres) << path.toStdString();
    }
}

TEST(Preview, AShapefileThatCannotBeDrawnIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString good = writeShape(dir, QStringLiteral("good"), kFive);
    const QString polygons = writeShape(dir, QStringLiteral("poly"), {{0, 0, 1, "a"}}, SHPT_POLYGON);
    const QString noTable = writeShape(dir, QStringLiteral("notable"), kFive);
    // The shapes stay but the table is gone.
    QFile::remove(dir.filePath(QStringLiteral("notable.dbf")));
    // A table from another shape, with fewer records than points.
    const QString mixed = writeShape(dir, QStringLiteral("mixed"), kFive);
    writeShape(dir, QStringLiteral("short"), {{0, 0, 1, "a"}});
    QFile::remove(dir.filePath(QStringLiteral("mixed.dbf")));
    // The table now comes from a one-record shapefile, so 6 shapes meet 1 record.
    QFile::copy(dir.filePath(QStringLiteral("short.dbf")), dir.filePath(QStringLiteral("mixed.dbf")));
    // A table without numbers.
    const QString textOnly = dir.filePath(QStringLiteral("text.shp"));
    {
        // A file with no shapes and only a text field.
        SHPHandle shp = SHPCreate(QFile::encodeName(textOnly).constData(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(QFile::encodeName(textOnly).constData());
        DBFAddField(dbf, "PONTO", FTString, 25, 0);
        SHPClose(shp);
        DBFClose(dbf);
    }

    struct Case {
        QString path;
        QString field;
        QString message;
    };
    // An empty field lets the reader pick the numeric field itself; the last case asks for the
    // text field by name.
    for (const Case& c : {
             Case{dir.filePath(QStringLiteral("absent.shp")), {}, QStringLiteral("Could not read the shapefile")},
             Case{noTable, {}, QStringLiteral("Could not read the attribute table of")},
             Case{polygons, {}, QStringLiteral("is not a point shapefile.")},
             Case{mixed, {}, QStringLiteral("has 1 records for 6 points.")},
             Case{textOnly, {}, QStringLiteral("'text' has no numeric field to draw.")},
             Case{good, QStringLiteral("PONTO"), QStringLiteral("'good' has no numeric field 'PONTO'; it has 'VAL'.")},
         }) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            // Only PreviewError is caught; any other exception escapes and fails the test.
            readPreviewShape(c.path, c.field);
            ADD_FAILURE() << "no error";
        } catch (const PreviewError& error) {
            // Messages are matched by part, as most of them also carry the file's name.
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
    }
    // A field is found whatever its case.
    EXPECT_EQ(readPreviewShape(good, QStringLiteral("val")).field, QStringLiteral("VAL"));
}

TEST(Preview, OnlyRegularFilesAreRead)
{
    // Each file the reading opens, replaced by a folder: refused by name before it is opened.
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg", ".prj", ".map"}) {
        SCOPED_TRACE(extension);
        QTemporaryDir dir;
        const QString path = writeShape(dir, QStringLiteral("S"), kFive);
        const QString odd = dir.filePath(QStringLiteral("S") + QLatin1String(extension));
        QFile::remove(odd);
        ASSERT_TRUE(QDir().mkdir(odd));
        try {
            readPreviewShape(path);
            ADD_FAILURE() << "no error";
        } catch (const PreviewError& error) {
            // The path in the message is in native separators.
            EXPECT_EQ(error.message(), QStringLiteral("Cannot read '%1': it is not a regular file but a folder.")
                                           .arg(QDir::toNativeSeparators(odd)));
        }
    }
}

TEST(Preview, PointsWithoutFiniteCoordinatesAreNotDrawnButCounted)
{
    QTemporaryDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QList<Point> points = kFive;
    // A NaN x and an infinite y; the second also has a NaN value, which must not change its count.
    points << Point{nan, 0, 5, "NaN"} << Point{0, infinity, nan, "Inf"};
    const PreviewShape shape = readPreviewShape(writeShape(dir, QStringLiteral("S"), points));
    EXPECT_EQ(shape.missingCoordinates(), 1);
    EXPECT_EQ(shape.nonFiniteCoordinates(), 2);
    // Eight records, less the one with -99.99 coordinates and the two not finite, leave five
    // drawn.
    EXPECT_EQ(shape.drawnPoints(), 5);
    EXPECT_EQ(shape.nothingToDraw(), QString());
    EXPECT_EQ(shape.leftOutText(), QStringLiteral("1 with the -99.99 stand-in for coordinates and 2 whose "
                                                  "coordinates are not finite numbers"));
    const QStringList legend = legendLines(shape, ColourScale(shape));
    EXPECT_TRUE(legend.contains(QStringLiteral("Coordinates not finite, not drawn: 2")))
        << legend.join(u'|').toStdString();
    EXPECT_TRUE(legend.contains(QStringLiteral("8 point(s) in all")));
    // The map is laid out over the finite points alone.
    const PreviewLayout layout(shape, QSize(700, 500));
    // (1000, 1000) is a corner of the finite points, so the extent is not stretched by the others.
    EXPECT_TRUE(layout.mapArea().contains(layout.toPixel({1000, 1000})));
    EXPECT_FALSE(renderPreview(shape, QSize(300, 300)).isNull());

    const PreviewShape none =
        readPreviewShape(writeShape(dir, QStringLiteral("N"), {{nan, nan, 1, "a"}, {nan, 3, 2, "b"}}));
    EXPECT_EQ(none.drawnPoints(), 0);
    // When nothing is drawable the reason is given instead of an empty string.
    EXPECT_EQ(none.nothingToDraw(),
              QStringLiteral("No point of 'N' can be drawn: none of its 2 point(s) has finite coordinates."));
}
