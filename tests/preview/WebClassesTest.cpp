// The preview and the web map draw a run's shape in the same classes: MapServer 8, drawing the
// map file the run wrote, colours every point as the preview does, and names the classes as the
// preview's legend does, with the unit.
#include "MapServerProbe.h"
#include "ScopedNumericLocale.h"
#include "TestHelpers.h"

#include "preview/PreviewDrawing.h"
#include "preview/ShapeReading.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace cartolin;
using namespace cartolin::preview;

// Runs the command line program to make one campaign day's shape and map file, reads the shape
// back as the preview does, then checks MapServer against it twice. The CLASS names in the map
// file must equal the preview's legend lines plus the unit. In a WMS GetMap image of the map's
// whole extent, each uncrowded point's pixel must have exactly the colour ColourScale gives that
// point's value. The class checks rely on ColourScale having five classes for this day.
TEST(WebClasses, MapServerColoursEveryPointAsThePreviewDoes)
{
    if (!test::mapServerInstalled())
        GTEST_SKIP() << "MapServer 8 (mapserver-bin, cgi-mapserver) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shapes = dir.filePath(QStringLiteral("site/Shapes"));
    const QString templates = dir.filePath(QStringLiteral("site/Templates"));
    ASSERT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));
    // A campaign day: one sample per place, none hidden under another of another day.
    const test::CliOutcome made =
        test::runCli({QStringLiteral("run"), QStringLiteral("--database"), QStringLiteral(CARTOLIN_SAMPLE_DB),
                      QStringLiteral("--kind"), QStringLiteral("campaign"), QStringLiteral("--system"),
                      QStringLiteral("Ria de São Brás"), QStringLiteral("--promoter"), QStringLiteral("TARVOSEL"),
                      QStringLiteral("--campaign-type"), QStringLiteral("Campanha Sazonal"), QStringLiteral("--day"),
                      QStringLiteral("2024-03-13"), QStringLiteral("--shape-folder"), shapes,
                      QStringLiteral("--templates-folder"), templates, QStringLiteral("--quiet")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QStringList maps = QDir(shapes).entryList({QStringLiteral("*.map")}, QDir::Files);
    ASSERT_EQ(maps.size(), 1);
    const QString mapPath = QDir(shapes).filePath(maps.first());
    // Read as a desktop program of a decimal-comma locale reads it: the table's "10.4" is 10.4.
    test::ScopedNumericLocale comma(test::kDecimalCommaLocale);
    ASSERT_TRUE(comma.isSet()) << test::kDecimalCommaLocale << " is not installed";
    // chopped(4) drops ".map", so the shape read is the .shp beside the map file with the same
    // base name.
    const PreviewShape shape = readPreviewShape(mapPath.chopped(4) + QStringLiteral(".shp"));
    const ColourScale scale(shape);
    ASSERT_EQ(scale.classes(), 5);

    // The classes' names: the preview's legend lines with the unit.
    QFile file(mapPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList names;
    // The pattern needs CLASS at four spaces of indentation and NAME right after it at six, so
    // names are collected in the map file's order.
    static const QRegularExpression name(QStringLiteral("\n    CLASS\n      NAME \"([^\"]*)\"\n"));
    for (const QRegularExpressionMatch& match : name.globalMatch(text))
        names << match.captured(1);
    const QStringList legend = legendLines(shape, scale);
    ASSERT_EQ(names.size(), scale.classes() + 1) << "a class per step and the stand-ins'";
    for (int k = 0; k < scale.classes(); ++k)
        EXPECT_EQ(names[k].toStdString(), (legend[1 + k] + u' ' + shape.unit).toStdString());
    // The extra class is the last one in the file, and its name must carry -99.99.
    EXPECT_TRUE(names.last().contains(QStringLiteral("-99.99")));

    // Each point alone at its place, at the centre of its marker.
    const QStringList extent = test::mapFileExtent(mapPath).split(u' ');
    ASSERT_EQ(extent.size(), 4);
    const double minX = extent[0].toDouble(), minY = extent[1].toDouble();
    const double maxX = extent[2].toDouble(), maxY = extent[3].toDouble();
    const int size = 800;
    const test::MapServerProbe mapserver(dir.filePath(QStringLiteral("site")));
    // The map path is percent-encoded because it goes into the query string; the image is square,
    // 800 by 800 pixels, over exactly the map file's extent, which is what the pixel lambda below
    // assumes.
    const test::ToolOutcome answer = mapserver.serve(
        QStringLiteral("map=%1&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&LAYERS=%2&STYLES=&SRS=EPSG:20790&"
                       "BBOX=%3,%4,%5,%6&WIDTH=%7&HEIGHT=%7&FORMAT=image/png")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(mapPath)), shape.name, extent[0], extent[1], extent[2],
                 extent[3], QString::number(size)));
    const test::CgiAnswer map = test::cgiAnswer(answer.out);
    ASSERT_EQ(map.contentType.toStdString(), "image/png") << map.body.right(400).constData();
    const QImage image = QImage::fromData(map.body, "PNG");
    ASSERT_FALSE(image.isNull());
    // Maps a position to the pixel whose centre is nearest, with y flipped because image rows go
    // downwards: a point halfway across gives 0.5 * 800 - 0.5 = 399.5, rounded to column 400.
    const auto pixel = [&](QPointF at) {
        return QPoint(qRound((at.x() - minX) / (maxX - minX) * size - 0.5),
                      qRound((maxY - at.y()) / (maxY - minY) * size - 0.5));
    };
    int compared = 0;
    QSet<int> classesSeen;
    for (const PreviewPoint& point : shape.points) {
        if (point.missingValue || point.missingCoordinates)
            continue;
        bool crowded = false;
        // A point is skipped when any other point's pixel lies within 13 pixels of it in Manhattan
        // distance, since a neighbouring marker could cover its centre.
        for (const PreviewPoint& other : shape.points)
            crowded =
                crowded || (&other != &point && (pixel(other.position) - pixel(point.position)).manhattanLength() < 14);
        if (crowded)
            continue;
        const QPoint at = pixel(point.position);
        const QColor expected = ColourScale::colour(scale.classOf(point.value));
        EXPECT_EQ(QColor(image.pixel(at)).name().toStdString(), expected.name().toStdString())
            << point.name.toStdString() << " " << point.value;
        classesSeen << scale.classOf(point.value);
        ++compared;
    }
    // Both floors keep the test from passing with few or no comparisons, or with colours from only
    // one or two classes.
    EXPECT_GE(compared, 5);
    EXPECT_GE(classesSeen.size(), 3);
}
