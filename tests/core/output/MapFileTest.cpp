// The map file's text, the paths it names and the extent it gives.
#include "OutputFixtures.h"

#include "core/output/CoordinateSystems.h"
#include "core/output/MapFile.h"
#include "core/output/PointExtent.h"
#include "core/output/ShapefileWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// The line of text that begins with start.
QString lineAfter(const QString& text, const QString& start)
{
    const qsizetype at = text.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
    return text.mid(at, end - at);
}

} // namespace

TEST(MapFile, NamesEveryPartOfTheShapeAndReplacesOnlyItsOwnPlaceholders)
{
    MapDescription map;
    map.name = QStringLiteral("{units} \"x\"");
    map.data = map.name;
    map.header = QStringLiteral("../Templates/T_Header.html");
    map.body = QStringLiteral("../Templates/T_body.html");
    map.minX = 1.5;
    map.minY = -2;
    map.maxX = 3;
    map.maxY = 4.25;
    map.projection = QStringLiteral("EPSG:20790");
    map.units = QStringLiteral("METERS");
    map.measures = {{QStringLiteral("TEMP"), QStringLiteral("Temperatura da água"), QStringLiteral("ºC")}};
    const QString text = QString::fromUtf8(mapFileText(map));

    EXPECT_TRUE(text.startsWith(QStringLiteral("# The points of shape \"{units} 'x'\"")));
    EXPECT_EQ(lineAfter(text, QStringLiteral("  NAME")), QStringLiteral("  NAME \"{units} 'x'\""));
    EXPECT_EQ(lineAfter(text, QStringLiteral("  EXTENT")),
              QStringLiteral("  EXTENT 1.500000 -2.000000 3.000000 4.250000"));
    EXPECT_EQ(lineAfter(text, QStringLiteral("  UNITS")), QStringLiteral("  UNITS METERS"));
    EXPECT_EQ(text.count(QStringLiteral("\"init=epsg:20790\"")), 2); // the map's and the layer's
    EXPECT_EQ(lineAfter(text, QStringLiteral("      \"ows_srs\"")),
              QStringLiteral("      \"ows_srs\" \"EPSG:20790 EPSG:4326 EPSG:3857\""));
    for (const QString& line :
         {QStringLiteral("    TYPE POINT"), QStringLiteral("    DATA \"{units} 'x'\""),
          QStringLiteral("    ENCODING \"CP1252\""), QStringLiteral("    HEADER \"../Templates/T_Header.html\""),
          QStringLiteral("    TEMPLATE \"../Templates/T_body.html\""), QStringLiteral("    TOLERANCE 6"),
          QStringLiteral("      \"gml_include_items\" \"all\""),
          QStringLiteral("      \"cartolin_title_TEMP\" \"Temperatura da água\""),
          QStringLiteral("      \"cartolin_unit_TEMP\" \"ºC\"")})
        EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << line.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("{measures}")));
    // Every block is closed.
    const QStringList blocks = {QStringLiteral("MAP"),    QStringLiteral("WEB"),       QStringLiteral("METADATA"),
                                QStringLiteral("SYMBOL"), QStringLiteral("LAYER"),     QStringLiteral("CLASS"),
                                QStringLiteral("STYLE"),  QStringLiteral("PROJECTION")};
    qsizetype opened = 0;
    qsizetype closed = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        opened += blocks.contains(line.trimmed()) ? 1 : 0;
        closed += line.trimmed() == QLatin1String("END") ? 1 : 0;
    }
    EXPECT_EQ(opened, 10);
    EXPECT_EQ(closed, opened);

    // Another authority is named as it is, and only EPSG codes are offered to WMS clients.
    map.projection = QStringLiteral("ESRI:102164");
    const QString esri = QString::fromUtf8(mapFileText(map));
    EXPECT_TRUE(esri.contains(QStringLiteral("    \"ESRI:102164\"\n")));
    EXPECT_TRUE(esri.contains(QStringLiteral("\"ows_srs\" \"EPSG:4326 EPSG:3857\"")));
}

TEST(MapFile, PathsAreRelativeToTheMapFileWhereverTheyCanBe)
{
    QTemporaryDir dir;
    const QString shapes = dir.filePath(QStringLiteral("Cartolin/Shapes"));
    EXPECT_EQ(pathFromMapFile(shapes, dir.filePath(QStringLiteral("Cartolin/Templates/A_body.html"))),
              QStringLiteral("../Templates/A_body.html"));
    EXPECT_EQ(pathFromMapFile(shapes, dir.filePath(QStringLiteral("Cartolin/Shapes/A_body.html"))),
              QStringLiteral("A_body.html"));
    EXPECT_EQ(
        pathFromMapFile(shapes + QStringLiteral("/"), dir.filePath(QStringLiteral("Cartolin/Shapes/html/B.html"))),
        QStringLiteral("html/B.html"));
}

TEST(MapFile, TheExtentHoldsEveryPointWithAMarginAndIsNeverEmpty)
{
    auto extentOf = [](const QList<std::pair<double, double>>& points) {
        PointExtent extent;
        for (const auto& [x, y] : points)
            extent.add(x, y);
        return extent;
    };
    struct Case {
        QList<std::pair<double, double>> points;
        bool geographic;
        double minX, minY, maxX, maxY;
    };
    for (const Case& c : {
             Case{{{100000, 200000}, {102000, 210000}, {101000, 205000}}, false, 99900, 199500, 102100, 210500},
             Case{{{150000, 400000}}, false, 149900, 399900, 150100, 400100},
             Case{{{-8.5, 37.1}, {-8.5, 37.1}}, true, -8.501, 37.099, -8.499, 37.101},
         }) {
        MapDescription map;
        pointExtent(extentOf(c.points), c.geographic, map);
        EXPECT_DOUBLE_EQ(map.minX, c.minX);
        EXPECT_DOUBLE_EQ(map.minY, c.minY);
        EXPECT_DOUBLE_EQ(map.maxX, c.maxX);
        EXPECT_DOUBLE_EQ(map.maxY, c.maxY);
    }
}

TEST(MapFile, AShapeDescribesItsOwnFieldsUnitsAndTemplates)
{
    QTemporaryDir dir;
    Choices choices = test::choicesFor(kindParameter(), {QStringLiteral("TARVOSEL")}, QStringLiteral("pH"),
                                       dir.filePath(QStringLiteral("s")), dir.filePath(QStringLiteral("t")));
    const test::TestShape table =
        test::parameterTable(QStringLiteral("pH"), QStringLiteral("Potencial"), QStringLiteral("Sorensen"),
                             {{{7.1, 1, 2}, {}, QDate(2024, 1, 1), 150000, 400000}});
    PointExtent points;
    points.add(150000, 400000);
    const MapDescription map = describeShapeMap(QStringLiteral("pH"), choices, table.layout, points,
                                                lookUpCoordinateSystem(QStringLiteral("EPSG:20790")));
    EXPECT_EQ(map.data, QStringLiteral("pH"));
    EXPECT_EQ(map.header, QStringLiteral("../t/pH_Header.html"));
    EXPECT_EQ(map.body, QStringLiteral("../t/pH_body.html"));
    ASSERT_EQ(map.measures.size(), 3);
    EXPECT_EQ(map.measures[0].field, QStringLiteral("PH"));
    EXPECT_EQ(map.measures[0].title, QStringLiteral("Potencial"));
    EXPECT_EQ(map.measures[0].unit, QStringLiteral("Sorensen"));
    EXPECT_EQ(map.measures[2].field, QStringLiteral("PROF.MAX."));
    EXPECT_EQ(map.units, QStringLiteral("METERS"));
}
