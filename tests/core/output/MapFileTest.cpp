// The map file's text, the paths it names and the extent it gives.
#include "OutputFixtures.h"

#include "core/output/CoordinateSystems.h"
#include "core/output/HtmlTemplates.h"
#include "core/output/MapFile.h"
#include "core/output/MapNames.h"
#include "core/output/PointExtent.h"
#include "core/output/ShapefileWriter.h"
#include "core/output/WrittenShape.h"

#include "MapServerProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace cartolin;

namespace {

// The line of text that begins with start.
QString lineAfter(const QString& text, const QString& start)
{
    // Finds the first occurrence anywhere, not only at a line start. A start such as "  NAME"
    // therefore also matches a more deeply indented line, and the result begins at the match. When
    // start is absent the result is empty, so the comparison fails and shows that.
    const qsizetype at = text.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
    return text.mid(at, end - at);
}

} // namespace

// The name contains "{units}", which looks like a placeholder, and a double quote. Only the
// generator's own placeholders, such as "{measures}", may be replaced; the name's text must come
// through as it stands.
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

    // In the comment line, the quotes inside the name are escaped with a backslash.
    EXPECT_TRUE(text.startsWith(QStringLiteral("# The points of shape \"{units} \\\"x\\\"\"")));
    // The map and its layer have plain names of their own; the shape's text is their title.
    const QString layer = servedLayerName(map.name);
    // The map's NAME is the served layer name followed by "_map".
    EXPECT_EQ(lineAfter(text, QStringLiteral("  NAME")), QStringLiteral("  NAME \"%1_map\"").arg(layer));
    EXPECT_TRUE(text.contains(QStringLiteral("    NAME \"%1\"\n").arg(layer)));
    // Once in the map's METADATA and once in the layer's.
    EXPECT_EQ(text.count(QStringLiteral("      \"ows_title\" \"{units} \\\"x\\\"\"\n")), 2);
    // Each bound is printed with six decimals, so 1.5 becomes "1.500000".
    EXPECT_EQ(lineAfter(text, QStringLiteral("  EXTENT")),
              QStringLiteral("  EXTENT 1.500000 -2.000000 3.000000 4.250000"));
    EXPECT_EQ(lineAfter(text, QStringLiteral("  UNITS")), QStringLiteral("  UNITS METERS"));
    EXPECT_EQ(text.count(QStringLiteral("\"init=epsg:20790\"")), 2); // the map's and the layer's
    // The shape's own code comes first, then four more EPSG codes.
    EXPECT_EQ(lineAfter(text, QStringLiteral("      \"ows_srs\"")),
              QStringLiteral("      \"ows_srs\" \"EPSG:20790 EPSG:3763 EPSG:4258 EPSG:4326 EPSG:3857\""));
    // In DATA the name is escaped twice. Inside GDAL's quoted table name its quote becomes \", and
    // then the map file's string escapes every quote and backslash again, which gives \\\" for
    // each quote of the name.
    for (const QString& line :
         {QStringLiteral("    TYPE POINT"), QStringLiteral("    CONNECTIONTYPE OGR"),
          QStringLiteral("    CONNECTION \"{units} \\\"x\\\".shp\""),
          // GDAL's SQL names the table in quotes of its own, within the map file's.
          QStringLiteral("    DATA \"SELECT FID AS cartolin_feature, * FROM \\\"{units} \\\\\\\"x\\\\\\\"\\\"\""),
          QStringLiteral("      \"gml_featureid\" \"cartolin_feature\""),
          QStringLiteral("    HEADER \"../Templates/T_Header.html\""),
          QStringLiteral("    TEMPLATE \"../Templates/T_body.html\""), QStringLiteral("    TOLERANCE 6"),
          QStringLiteral("      \"gml_include_items\" \"all\""),
          QStringLiteral("      \"cartolin_title_TEMP\" \"Temperatura da água\""),
          QStringLiteral("      \"cartolin_unit_TEMP\" \"ºC\"")})
        EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << line.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("{measures}")));
    // Every block is closed.
    const QStringList blocks = {QStringLiteral("MAP"),    QStringLiteral("WEB"),        QStringLiteral("METADATA"),
                                QStringLiteral("SYMBOL"), QStringLiteral("LAYER"),      QStringLiteral("CLASS"),
                                QStringLiteral("STYLE"),  QStringLiteral("PROJECTION"), QStringLiteral("OUTPUTFORMAT")};
    // Counts the lines that hold only a block keyword and the lines that hold only END. Equal
    // counts show that the number of blocks closed matches the number opened, not where each one
    // closes.
    qsizetype opened = 0;
    qsizetype closed = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        opened += blocks.contains(line.trimmed()) ? 1 : 0;
        closed += line.trimmed() == QLatin1String("END") ? 1 : 0;
    }
    // This map opens 13 blocks.
    EXPECT_EQ(opened, 13);
    EXPECT_EQ(closed, opened);

    // Another authority is named as it is, and only EPSG codes are offered to WMS clients.
    map.projection = QStringLiteral("ESRI:102164");
    const QString esri = QString::fromUtf8(mapFileText(map));
    EXPECT_TRUE(esri.contains(QStringLiteral("    \"ESRI:102164\"\n")));
    EXPECT_TRUE(esri.contains(QStringLiteral("\"ows_srs\" \"EPSG:20790 EPSG:3763 EPSG:4258 EPSG:4326 EPSG:3857\"")));
}

// The first argument is the folder of the map file. A target in a sibling folder gets "../", and a
// trailing slash on the folder makes no difference.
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

// Worked example: the points span 2000 by 10000, and the extent widens by 100 and 500 on each
// side, 5% of each span. A lone projected point gets 100 on each side, and a geographic point gets
// 0.001.
TEST(MapFile, TheExtentHoldsEveryPointWithAMarginAndIsNeverEmpty)
{
    // Folds the points into a PointExtent one by one, the way a writer collects them.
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

// The template paths lead from the shape folder "s" into the templates folder "t".
TEST(MapFile, AShapeDescribesItsOwnFieldsUnitsAndTemplates)
{
    QTemporaryDir dir;
    ShapeJob job = test::jobFor(ShapeKind::Parameter, {QStringLiteral("TARVOSEL")}, QStringLiteral("pH"),
                                dir.filePath(QStringLiteral("s")), dir.filePath(QStringLiteral("t")));
    const test::TestShape table =
        test::parameterTable(QStringLiteral("pH"), QStringLiteral("Potencial"), QStringLiteral("Sorensen"),
                             {{{7.1, 1, 2}, {}, QDate(2024, 1, 1), 150000, 400000}});
    // The description takes its points, class values and days from what was written, not from the
    // table. The days are inserted out of order.
    WrittenShape written;
    written.points.add(150000, 400000);
    written.classValues.add(7.1);
    written.days.insert(QDate(2024, 1, 1));
    written.days.insert(QDate(2023, 12, 31));
    job.systemName = QStringLiteral("Ria de São Brás");
    const MapDescription map =
        describeShapeMap(job, table.layout, written, lookUpCoordinateSystem(QStringLiteral("EPSG:20790")));
    // DATA is the shape's own name, without ".shp".
    EXPECT_EQ(map.data, QStringLiteral("pH"));
    EXPECT_EQ(map.header, QStringLiteral("../t/pH_Header.html"));
    EXPECT_EQ(map.body, QStringLiteral("../t/pH_body.html"));
    EXPECT_EQ(map.queryPage, QStringLiteral("../t/pH_query.html"));
    // The title is the parameter's name with its unit in brackets.
    EXPECT_EQ(map.title, QStringLiteral("Potencial [Sorensen]"));
    EXPECT_TRUE(map.abstract.contains(QStringLiteral("Ria de São Brás")));
    EXPECT_EQ(map.classField, QStringLiteral("PH"));
    EXPECT_EQ(map.classUnit, QStringLiteral("Sorensen"));
    EXPECT_EQ(map.classValues.minimum, 7.1);
    EXPECT_EQ(map.dateField, QStringLiteral("DATA"));
    // The days come out as ISO dates in ascending order.
    EXPECT_EQ(map.days, QStringList({QStringLiteral("2023-12-31"), QStringLiteral("2024-01-01")}));
    ASSERT_EQ(map.measures.size(), 3);
    EXPECT_EQ(map.measures[0].field, QStringLiteral("PH"));
    EXPECT_EQ(map.measures[0].title, QStringLiteral("Potencial"));
    EXPECT_EQ(map.measures[0].unit, QStringLiteral("Sorensen"));
    // Even with TARVOSEL as promoter, the third measure is the maximum depth.
    EXPECT_EQ(map.measures[2].field, QStringLiteral("PROF.MAX."));
    // The units come from the EPSG:20790 coordinate system.
    EXPECT_EQ(map.units, QStringLiteral("METERS"));
}

namespace {

// A shapefile of one point at (0, 0) with one attribute, for a map to name as its DATA.
bool writeOnePoint(const QString& stem)
{
    // QFile::encodeName gives the path in the file system's encoding, which is what shapelib
    // expects.
    const QByteArray path = QFile::encodeName(stem);
    SHPHandle shp = SHPCreate(path.constData(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(path.constData());
    if (!shp || !dbf)
        return false;
    const double zero = 0;
    SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &zero, &zero, nullptr);
    // The first shape record and the first field each have index 0. The attribute value 7 is what
    // the body template prints as "row 7".
    const bool written = SHPWriteObject(shp, -1, point) == 0 && DBFAddField(dbf, "ID", FTInteger, 4, 0) == 0 &&
                         DBFWriteIntegerAttribute(dbf, 0, 0, 7);
    SHPDestroyObject(point);
    SHPClose(shp);
    DBFClose(dbf);
    return written;
}

// True only when the file opens and every byte is written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether a dBASE field name could hold text: the writer makes field names without these.
bool possibleFieldName(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || QStringLiteral("'\\<>[]").contains(c))
            return false;
    return !text.isEmpty();
}

} // namespace

// Text that MapServer's lexer would read as directives, comments, ends of strings or escapes is
// read back by MapServer 8 itself as the very text: the layer and map names (WMS), the titles and
// units kept in METADATA (a query template), and the data (a point drawn and found).
TEST(MapFile, MapServerReadsEveryHostileValueBackAsItsOwnText)
{
    // The checks below need MapServer's own tools, so without them the test is skipped.
    if (!test::mapServerInstalled())
        GTEST_SKIP() << "MapServer 8 (mapserver-bin, cgi-mapserver) is not installed";
    const QStringList hostile{
        QStringLiteral("\""),
        QStringLiteral("'"),
        QStringLiteral("x\\"),
        QStringLiteral("x\\\""),
        QStringLiteral("\\\\server\\share\\"),
        QStringLiteral("line\nfeed"),
        QStringLiteral("carriage\rreturn\r\n"),
        QStringLiteral("tab\there"),
        QStringLiteral("# not a comment"),
        QStringLiteral("END DATA \"ANYFILE\" METADATA #"),
        QStringLiteral("x\\\" END END END INCLUDE \"/etc/passwd\" #"),
        QStringLiteral("INCLUDE \"/etc/passwd\""),
        QStringLiteral("Temperatura da água"),
        QStringLiteral("100% a+b %NAME% ${HOME}"),
        QStringLiteral("[metadata_ows_title] [include src=/etc/passwd] 'single' \"double\""),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeOnePoint(dir.filePath(QStringLiteral("pts"))));
    // The body prints "row [ID]" for each record found, so the single point gives one "row 7".
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("body.html")), "<!-- MapServer Template -->\nrow [ID]\n"));
    const test::MapServerProbe mapserver(dir.path());
    const QString mapPath = dir.filePath(QStringLiteral("hostile.map"));
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        MapDescription map;
        map.name = text;
        map.data = QStringLiteral("pts");
        map.header = QStringLiteral("header.html");
        map.body = QStringLiteral("body.html");
        map.projection = QStringLiteral("EPSG:4326");
        map.units = QStringLiteral("DD");
        map.minX = map.minY = -1;
        map.maxX = map.maxY = 1;
        // The hostile text also serves as a field name wherever a dBASE name could hold it.
        const QString field = possibleFieldName(text) ? text : QStringLiteral("F");
        // The unit wraps the text in guillemets so that it can be told apart from the title. The
        // "NEXT" entry after it shows that nothing following the hostile text was swallowed.
        map.measures = {{field, text, QStringLiteral("«") + text + QStringLiteral("»")},
                        {QStringLiteral("NEXT"), QStringLiteral("after"), QStringLiteral("m")}};
        // The text also names a field for GML, the day field and a class's unit.
        map.fields = {field, QStringLiteral("ID")};
        map.dateField = field;
        map.days = {QStringLiteral("2024-01-01")};
        map.classField = QStringLiteral("ID");
        map.classUnit = text;
        map.classValues.add(7);
        map.queryPage = QStringLiteral("page.html");
        // The query page names the served layer, which depends on the text, so it is rewritten for
        // each case.
        ASSERT_TRUE(
            writeBytes(dir.filePath(map.queryPage), queryPage(servedLayerName(text), "<!-- MapServer Template -->\n",
                                                              "<!-- MapServer Template -->\nrow [ID]\n")));
        ASSERT_TRUE(writeBytes(mapPath, mapFileText(map)));

        // Drawing must end with exit code 0 and produce a file with the PNG signature.
        const test::ToolOutcome drawn = mapserver.draw(mapPath, dir.filePath(QStringLiteral("map.png")));
        ASSERT_EQ(drawn.exitCode, 0) << drawn.err.constData();
        QFile png(dir.filePath(QStringLiteral("map.png")));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));

        const QList<std::pair<QString, QString>> layers = mapserver.wmsLayers(mapPath);
        // XML turns CR LF and a lone CR into LF, so the expected titles are adjusted the same way.
        QString lineEnds = text; // as XML reads them
        lineEnds.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ASSERT_EQ(layers.size(), 2) << "the map and its one layer";
        EXPECT_EQ(layers[0].first.toStdString(), mapName(text).toStdString());
        EXPECT_EQ(layers[1].first.toStdString(), servedLayerName(text).toStdString());
        for (const auto& [name, title] : layers)
            EXPECT_EQ(title.toStdString(), lineEnds.toStdString());
        // The query page answers in text/html.
        const test::ToolOutcome rows = mapserver.query(mapPath, servedLayerName(text), QStringLiteral("-1 -1 1 1"));
        EXPECT_TRUE(rows.out.startsWith("Content-Type: text/html; charset=UTF-8")) << rows.out.constData();
        // Exactly one row shows that the query found the one point and the template ran once.
        EXPECT_EQ(rows.out.count("row 7\n"), 1) << rows.out.constData();

        QByteArray page;
        // The title and unit of the hostile field and of "NEXT", the layer title and the GML item
        // setting, read back through a query that uses header.html.
        const QStringList keys{titleKey(field),
                               unitKey(field),
                               titleKey(QStringLiteral("NEXT")),
                               unitKey(QStringLiteral("NEXT")),
                               QStringLiteral("ows_title"),
                               QStringLiteral("wms_include_items")};
        const QHash<QString, QString> metadata =
            mapserver.layerMetadata(mapPath, servedLayerName(text), QStringLiteral("-1 -1 1 1"),
                                    dir.filePath(QStringLiteral("header.html")), keys, &page);
        const QStringList expected{text,
                                   QStringLiteral("«") + text + QStringLiteral("»"),
                                   QStringLiteral("after"),
                                   QStringLiteral("m"),
                                   text,
                                   QStringLiteral("all")};
        for (qsizetype k = 0; k < keys.size(); ++k)
            EXPECT_EQ(metadata.value(keys[k], QStringLiteral("(missing)")).toStdString(), expected[k].toStdString())
                << keys[k].toStdString() << "\n"
                << page.constData();
        // The page from that query must also show the single point exactly once.
        EXPECT_EQ(page.count("row 7\n"), 1) << "the one point of our data: " << page.constData();
    }
}

// A shape written without PROJ's data: the map file says its projection is unknown instead of
// naming one, and MapServer still loads, draws and queries it.
TEST(MapFile, AnUnknownProjectionIsSaidAndTheMapStillServes)
{
    // No projection is set, the same as a shape written without PROJ's data.
    MapDescription map;
    map.name = QStringLiteral("pts");
    map.data = QStringLiteral("pts");
    map.header = QStringLiteral("header.html");
    map.body = QStringLiteral("body.html");
    map.queryPage = QStringLiteral("page.html");
    map.units = QStringLiteral("DD");
    map.minX = map.minY = -1;
    map.maxX = map.maxY = 1;
    const QString text = QString::fromUtf8(mapFileText(map));
    // The comment stands in both places where a PROJECTION block would be.
    EXPECT_EQ(text.count(QStringLiteral("# The projection is unknown: PROJ's database was missing when this file "
                                        "was written.\n")),
              2); // where the map's and the layer's PROJECTION would be
    EXPECT_FALSE(text.contains(QStringLiteral("PROJECTION")));
    EXPECT_FALSE(text.contains(QStringLiteral("ows_srs"))) << "no system is offered that MapServer cannot convert to";

    // The checks of the text above run everywhere; only serving the map needs MapServer.
    if (!test::mapServerInstalled())
        GTEST_SKIP() << "MapServer 8 (mapserver-bin, cgi-mapserver) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeOnePoint(dir.filePath(QStringLiteral("pts"))));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("header.html")), "<!-- MapServer Template -->\n"));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("body.html")), "<!-- MapServer Template -->\nrow [ID]\n"));
    ASSERT_TRUE(writeBytes(
        dir.filePath(QStringLiteral("page.html")),
        queryPage(QStringLiteral("pts"), "<!-- MapServer Template -->\n", "<!-- MapServer Template -->\nrow [ID]\n")));
    const QString mapPath = dir.filePath(QStringLiteral("pts.map"));
    ASSERT_TRUE(writeBytes(mapPath, text.toUtf8()));
    const test::MapServerProbe mapserver(dir.path());
    const test::ToolOutcome drawn = mapserver.draw(mapPath, dir.filePath(QStringLiteral("map.png")));
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err.constData();
    QFile png(dir.filePath(QStringLiteral("map.png")));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));
    const test::ToolOutcome answer = mapserver.query(mapPath, QStringLiteral("pts"), QStringLiteral("-1 -1 1 1"));
    EXPECT_EQ(answer.exitCode, 0) << answer.err.constData();
    EXPECT_EQ(answer.out.count("row 7\n"), 1) << answer.out.constData();
}
