// What a run publishes, read back by the programs that consume it: GDAL for the coordinate system,
// MapServer 8 for the map file and the query templates.
#include "MapServerProbe.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace cartolin;
using cartolin::test::runTool;
using cartolin::test::ToolOutcome;

namespace {

// A fixed install path for mapserv; the tests that need it skip when it is absent.
const QString kMapserv = QStringLiteral("/usr/lib/cgi-bin/mapserv");

// Pixels of an image that are not the white background.
int drawnPixels(const QImage& image)
{
    // Masking with 0xffffff ignores alpha: 0xff000000 (black) counts, while 0xffffffff and
    // 0x00ffffff (white at any alpha) do not.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += (image.pixel(x, y) & 0xffffff) != 0xffffff ? 1 : 0;
    return drawn;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first point of a shapefile.
QPointF firstPoint(const QString& shpPath)
{
    // Gives (0,0) when the file does not open or it has no record 0.
    SHPHandle shp = SHPOpen(QFile::encodeName(shpPath).constData(), "rb");
    if (!shp)
        return {};
    SHPObject* point = SHPReadObject(shp, 0);
    // Only the first vertex of record 0 is read.
    const QPointF first = point ? QPointF(point->padfX[0], point->padfY[0]) : QPointF();
    SHPDestroyObject(point);
    SHPClose(shp);
    return first;
}

int recordCount(const QString& dbfPath)
{
    // -1 when the table does not open, which fails the later ASSERT_GT(records, 1).
    DBFHandle dbf = DBFOpen(QFile::encodeName(dbfPath).constData(), "rb");
    if (!dbf)
        return -1;
    const int count = DBFGetRecordCount(dbf);
    DBFClose(dbf);
    return count;
}

// Each test gets its own temporary folder holding a SQLite database and empty site/Shapes and
// site/Templates folders for the run to publish into.
class Publish : public ::testing::Test {
  protected:
    void SetUp() override
    {
        database = test::makeSqliteFromScript(dir);
        shapes = dir.filePath(QStringLiteral("site/Shapes"));
        templates = dir.filePath(QStringLiteral("site/Templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
    }

    // The fixed arguments publish parameter PO4 into the fixture's folders; the extra options are
    // appended after them.
    test::CliOutcome run(const QStringList& extra) const
    {
        return test::runCli(
            QStringList{QStringLiteral("run"), QStringLiteral("--database"), database, QStringLiteral("--kind"),
                        QStringLiteral("parameter"), QStringLiteral("--system"), QStringLiteral("Ria de São Tomé"),
                        QStringLiteral("--promoter"), QStringLiteral("TARVOSEL"), QStringLiteral("--parameter"),
                        QStringLiteral("PO4"), QStringLiteral("--shape-folder"), shapes,
                        QStringLiteral("--templates-folder"), templates, QStringLiteral("--quiet")} +
            extra);
    }

    // The run writes the map file into the shapes folder under the parameter's name.
    QString mapPath() const { return QDir(shapes).filePath(QStringLiteral("PO4.map")); }

    // MapServer 8 reads a map only when its configuration file allows it: here by an alias and,
    // for any map under the site folder, by a pattern.
    QProcessEnvironment mapserverEnvironment(const QString& query) const
    {
        // Each call rewrites the same file, so the tool started next reads the configuration for
        // this query.
        const QString config = dir.filePath(QStringLiteral("mapserver.conf"));
        QFile file(config);
        // EXPECT, not ASSERT: gtest's ASSERT can only be used in functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The site folder is escaped before it goes into the pattern, so a '.' in the temporary
        // path matches only itself; PO4 is the alias for the map's full path.
        file.write(
            QStringLiteral("CONFIG\n  ENV\n    MS_MAP_PATTERN \"^%1/\"\n  END\n  MAPS\n    PO4 \"%2\"\n  END\nEND\n")
                .arg(QRegularExpression::escape(dir.filePath(QStringLiteral("site"))), mapPath())
                .toUtf8());
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MAPSERVER_CONFIG_FILE"), config);
        // mapserv run as a CGI program takes its request from REQUEST_METHOD and QUERY_STRING.
        environment.insert(QStringLiteral("REQUEST_METHOD"), QStringLiteral("GET"));
        environment.insert(QStringLiteral("QUERY_STRING"), query);
        // What a web server tells a CGI program, from which MapServer makes its own address.
        environment.insert(QStringLiteral("SERVER_NAME"), QStringLiteral("localhost"));
        environment.insert(QStringLiteral("SERVER_PORT"), QStringLiteral("80"));
        environment.insert(QStringLiteral("SCRIPT_NAME"), QStringLiteral("/cgi-bin/mapserv"));
        return environment;
    }

    // The map's EXTENT line as "minx+miny+maxx+maxy".
    QString mapExtent() const
    {
        // Empty when the map cannot be read; the regular expression needs the line indented by
        // exactly two spaces.
        QFile file(mapPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpressionMatch extent =
            QRegularExpression(QStringLiteral("\n  EXTENT ([^\n]+)\n")).match(QString::fromUtf8(file.readAll()));
        // "10 20 30 40" becomes "10+20+30+40"; in a query string '+' decodes to a space, so mapext
        // reaches mapserv with spaces.
        return extent.captured(1).replace(QLatin1Char(' '), QLatin1Char('+'));
    }

    // One temporary folder per test, deleted with the fixture; the three paths below all lie
    // inside it.
    QTemporaryDir dir;
    QString database;
    QString shapes;
    QString templates;
};

} // namespace

// Each case publishes into the same folders, overwriting PO4; ogrinfo -so prints a summary whose
// WKT follows "Layer SRS WKT:".
TEST_F(Publish, GdalReadsTheCoordinateSystemOfEachKind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    struct Case {
        QStringList options;
        QString expected;
    };
    for (const Case& c :
         {Case{{}, QStringLiteral("PROJCRS[\"Lisbon (Lisbon) / Portuguese National Grid\"")},
          Case{{QStringLiteral("--coordinates"), QStringLiteral("normal")}, QStringLiteral("GEOGCRS[\"WGS 84\"")},
          Case{{QStringLiteral("--coordinates"), QStringLiteral("normal"), QStringLiteral("--crs"),
                QStringLiteral("EPSG:4258")},
               QStringLiteral("GEOGCRS[\"ETRS89\"")}}) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const test::CliOutcome made = run(c.options);
        // ASSERT ends the whole test, so later cases do not run against a missing or stale shape.
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const ToolOutcome info =
            runTool(QStringLiteral("ogrinfo"),
                    {QStringLiteral("-so"), QDir(shapes).filePath(QStringLiteral("PO4.shp")), QStringLiteral("PO4")});
        ASSERT_EQ(info.exitCode, 0) << info.err.constData();
        const QString text = QString::fromUtf8(info.out);
        EXPECT_TRUE(text.contains(QStringLiteral("Layer SRS WKT:\n") + c.expected)) << text.toStdString();
    }
}

TEST_F(Publish, AnUnknownCoordinateSystemIsRefusedBeforeTheRun)
{
    // An unknown code must fail before anything is written, so both folders stay empty.
    const test::CliOutcome refused = run({QStringLiteral("--crs"), QStringLiteral("EPSG:99999")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("The coordinate system 'EPSG:99999' is unknown: crs not found")))
        << refused.err.toStdString();
    EXPECT_TRUE(QDir(shapes).isEmpty());
    EXPECT_TRUE(QDir(templates).isEmpty());
}

// --crs takes only a system that places points; any other is refused before the run, in one line
// with the program's name, PROJ's name for it and its kind, and nothing is written.
TEST_F(Publish, OnlyCoordinateSystemsThatPlacePointsAreAccepted)
{
    // Without ogrinfo the accepted cases still check exit code 0; only the reading of the .prj is
    // skipped.
    const bool gdal = !QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty();
    struct Case {
        QString code;
        QString said; // what GDAL reads in the .prj, or what the refusal says
        bool accepted;
    };
    // The refusals first, while the folders are empty.
    for (const Case& c : {
             Case{QStringLiteral("EPSG:5703"), QStringLiteral("EPSG:5703 is 'NAVD88 height', a vertical system: "),
                  false},
             Case{QStringLiteral("EPSG:4978"), QStringLiteral("EPSG:4978 is 'WGS 84', a geocentric system: "), false},
             Case{QStringLiteral("EPSG:7405"),
                  QStringLiteral("EPSG:7405 is 'OSGB36 / British National Grid + ODN height', a compound system: "),
                  false},
             Case{QStringLiteral("EPSG:nonsense"), QStringLiteral("The coordinate system 'EPSG:nonsense' is unknown: "),
                  false},
             Case{QStringLiteral("EPSG:20790"),
                  QStringLiteral("PROJCRS[\"Lisbon (Lisbon) / Portuguese National Grid\""), true},
             Case{QStringLiteral("EPSG:4326"), QStringLiteral("GEOGCRS[\"WGS 84\""), true},
             Case{QStringLiteral("EPSG:3763"), QStringLiteral("PROJCRS[\"ETRS89 / Portugal TM06\""), true},
         }) {
        SCOPED_TRACE(c.code.toStdString());
        const test::CliOutcome made = run({QStringLiteral("--crs"), c.code});
        if (!c.accepted) {
            EXPECT_EQ(made.exitCode, 1);
            // For refusals, said is the text right after the program's name; exactly one newline
            // means one line of output.
            EXPECT_TRUE(made.err.startsWith(QStringLiteral("cartolin-cli: ") + c.said)) << made.err.toStdString();
            EXPECT_EQ(made.err.count(QLatin1Char('\n')), 1) << made.err.toStdString();
            // Refusals come first in the list, so these folders are still empty when each refusal
            // is checked.
            EXPECT_TRUE(QDir(shapes).isEmpty());
            EXPECT_TRUE(QDir(templates).isEmpty());
            continue;
        }
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        if (!gdal)
            continue;
        const ToolOutcome info =
            runTool(QStringLiteral("ogrinfo"),
                    {QStringLiteral("-so"), QDir(shapes).filePath(QStringLiteral("PO4.shp")), QStringLiteral("PO4")});
        ASSERT_EQ(info.exitCode, 0) << info.err.constData();
        const QString text = QString::fromUtf8(info.out);
        EXPECT_TRUE(text.contains(QStringLiteral("Layer SRS WKT:\n") + c.said)) << text.toStdString();
    }
}

TEST_F(Publish, Map2imgDrawsThePoints)
{
    if (QStandardPaths::findExecutable(QStringLiteral("map2img")).isEmpty())
        GTEST_SKIP() << "map2img (mapserver-bin) is not installed";
    const test::CliOutcome made = run({});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString png = dir.filePath(QStringLiteral("map.png"));
    QProcessEnvironment environment = mapserverEnvironment({});
    // The configuration is given both by -conf and by MAPSERVER_CONFIG_FILE in the environment.
    const ToolOutcome drawn =
        runTool(QStringLiteral("map2img"),
                {QStringLiteral("-conf"), environment.value(QStringLiteral("MAPSERVER_CONFIG_FILE")),
                 QStringLiteral("-m"), mapPath(), QStringLiteral("-o"), png},
                environment);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err.constData();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // 800x800 is the size map2img draws this map at; more than 20 non-white pixels shows at least
    // some points were drawn.
    EXPECT_EQ(image.size(), QSize(800, 800));
    EXPECT_GT(drawnPixels(image), 20) << "no point was drawn";
}

TEST_F(Publish, MapservAnswersAQueryOverTheWholeExtentWithTheTemplates)
{
    if (!QFile::exists(kMapserv))
        GTEST_SKIP() << "mapserv (cgi-mapserver) is not installed";
    const test::CliOutcome made = run({});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // At least two records, so the per-record count below can tell one row from all of them.
    const int records = recordCount(QDir(shapes).filePath(QStringLiteral("PO4.dbf")));
    ASSERT_GT(records, 1);

    // By the alias of the configuration file, and by the map's path, which the pattern allows.
    for (const QString& map : {QStringLiteral("PO4"), mapPath()}) {
        SCOPED_TRACE(map.toStdString());
        const ToolOutcome answer =
            runTool(kMapserv, {},
                    mapserverEnvironment(
                        QStringLiteral("map=%1&mode=nquery&layer=PO4&qlayer=PO4&mapext=%2").arg(map, mapExtent())));
        ASSERT_EQ(answer.exitCode, 0) << answer.err.constData();
        const QString page = QString::fromLatin1(answer.out);
        ASSERT_TRUE(page.startsWith(QStringLiteral("Content-Type: text/html"))) << page.left(600).toStdString();
        // The header template defines FormatNumber and the header row once; the body adds one
        // "<tr>\r\n" row per record, so a query over the whole extent must return every record.
        EXPECT_EQ(page.count(QStringLiteral("function FormatNumber(")), 1);
        EXPECT_EQ(page.count(QStringLiteral("<tr bgcolor=#333399>")), 1);
        EXPECT_EQ(page.count(QStringLiteral("<tr>\r\n")), records);
        // Every placeholder of the body was filled from the record.
        const QString body = QString::fromLatin1(readFile(QDir(templates).filePath(QStringLiteral("PO4_body.html"))));
        // A placeholder is an upper-case name in brackets, such as [VAL]; any one left in the page
        // was not filled.
        const QRegularExpression placeholder(QStringLiteral("\\[([A-Z0-9_.]+)\\]"));
        int fields = 0;
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(body)) {
            ++fields;
            EXPECT_FALSE(page.contains(match.captured(0))) << match.captured(0).toStdString();
        }
        // At least five placeholders, so an empty or unreadable body template cannot pass by
        // having nothing to fill.
        EXPECT_GE(fields, 5);
        // The body passes dates to FormatData, so a filled-in date appears as FormatData('20.
        EXPECT_TRUE(page.contains(QStringLiteral("FormatData('20"))) << "no date was filled in";
    }
}

TEST_F(Publish, MapservServesTheLayerAsWms)
{
    if (!QFile::exists(kMapserv))
        GTEST_SKIP() << "mapserv (cgi-mapserver) is not installed";
    const test::CliOutcome made = run({});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // GetCapabilities must list PO4 as a queryable layer in EPSG:20790, the system the default run
    // publishes in.
    const ToolOutcome capabilities =
        runTool(kMapserv, {},
                mapserverEnvironment(QStringLiteral("map=PO4&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetCapabilities")));
    ASSERT_EQ(capabilities.exitCode, 0);
    const QString xml = QString::fromUtf8(capabilities.out);
    EXPECT_TRUE(xml.contains(QStringLiteral("<Layer queryable=\"1\""))) << xml.left(2000).toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Name>PO4</Name>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<SRS>EPSG:20790</SRS>")));

    // The map's own extent, with commas as WMS BBOX expects: minx,miny,maxx,maxy.
    const QString bbox = mapExtent().replace(QLatin1Char('+'), QLatin1Char(','));
    const ToolOutcome map = runTool(
        kMapserv, {},
        mapserverEnvironment(QStringLiteral("map=PO4&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&LAYERS=PO4&STYLES=&"
                                            "SRS=EPSG:20790&BBOX=%1&WIDTH=300&HEIGHT=300&FORMAT=image/png")
                                 .arg(bbox)));
    ASSERT_EQ(map.exitCode, 0);
    const QByteArray header("Content-Type: image/png\r\n\r\n");
    // mapserv writes a CGI header and a blank line before the PNG bytes, so the image is decoded
    // from just past the header.
    ASSERT_TRUE(map.out.startsWith(header)) << map.out.left(600).constData();
    const QImage image = QImage::fromData(map.out.mid(header.size()), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(300, 300));
    EXPECT_GT(drawnPixels(image), 20);

    // A click on the first point is answered through the templates (GetFeatureInfo in HTML).
    const QStringList corners = bbox.split(QLatin1Char(','));
    ASSERT_EQ(corners.size(), 4);
    const QPointF point = firstPoint(QDir(shapes).filePath(QStringLiteral("PO4.shp")));
    // The pixel of the first point in the 300x300 image; rows count down from maxy. With BBOX
    // 0,0,1000,1000 and a point at (250,750), column is 75 and row is 75.
    const int column =
        qRound((point.x() - corners[0].toDouble()) / (corners[2].toDouble() - corners[0].toDouble()) * 300);
    const int row = qRound((corners[3].toDouble() - point.y()) / (corners[3].toDouble() - corners[1].toDouble()) * 300);
    // FEATURE_COUNT=1000 keeps mapserv from cutting the answer to a single feature near the click;
    // at least one data row must come back under one header row.
    const ToolOutcome info = runTool(
        kMapserv, {},
        mapserverEnvironment(QStringLiteral("map=PO4&SERVICE=WMS&VERSION=1.1.1&REQUEST=GetFeatureInfo&LAYERS=PO4&"
                                            "QUERY_LAYERS=PO4&STYLES=&SRS=EPSG:20790&BBOX=%1&WIDTH=300&HEIGHT=300&"
                                            "X=%2&Y=%3&INFO_FORMAT=text/html&FEATURE_COUNT=1000")
                                 .arg(bbox)
                                 .arg(column)
                                 .arg(row)));
    ASSERT_EQ(info.exitCode, 0);
    const QString html = QString::fromLatin1(info.out);
    EXPECT_TRUE(html.startsWith(QStringLiteral("Content-Type: text/html"))) << html.left(600).toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<tr bgcolor=#333399>")), 1) << html.toStdString();
    EXPECT_GE(html.count(QStringLiteral("<tr>\r\n")), 1);
}

TEST_F(Publish, PreviewDrawsTheShapeOfARunIntoAPng)
{
    // The default field is the parameter's own, hence "by PO4" in the output.
    const test::CliOutcome made = run({});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString shp = QDir(shapes).filePath(QStringLiteral("PO4.shp"));
    const QString png = dir.filePath(QStringLiteral("preview.png"));

    const test::CliOutcome drawn =
        test::runCli({QStringLiteral("preview"), shp, QStringLiteral("--png"), png, QStringLiteral("--size=640x480")});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
    EXPECT_TRUE(drawn.out.startsWith(QStringLiteral("Drew "))) << drawn.out.toStdString();
    EXPECT_TRUE(drawn.out.contains(QStringLiteral("of 'PO4' by PO4 into")));
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(640, 480));
    EXPECT_GT(drawnPixels(image), 200);

    // Bad arguments exit 2 (no --png, a size below 400x300, no SHAPEFILE); failures while running
    // exit 1 (missing file, PONTO being a string field, an output folder that does not exist).
    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    };
    for (const Case& c : {
             Case{{shp}, 2, QStringLiteral("--png")},
             Case{{shp, QStringLiteral("--png"), png, QStringLiteral("--size"), QStringLiteral("50x50")},
                  2,
                  QStringLiteral("--size takes WIDTHxHEIGHT")},
             Case{{QStringLiteral("--png"), png}, 2, QStringLiteral("the SHAPEFILE is missing")},
             Case{{dir.filePath(QStringLiteral("none.shp")), QStringLiteral("--png"), png},
                  1,
                  QStringLiteral("Could not read the shapefile")},
             Case{{shp, QStringLiteral("--png"), png, QStringLiteral("--field"), QStringLiteral("PONTO")},
                  1,
                  QStringLiteral("has no numeric field 'PONTO'")},
             Case{{shp, QStringLiteral("--png"), dir.filePath(QStringLiteral("no/such/folder/p.png"))},
                  1,
                  QStringLiteral("could not write")},
         }) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const test::CliOutcome refused = test::runCli(QStringList{QStringLiteral("preview")} + c.args);
        EXPECT_EQ(refused.exitCode, c.exitCode);
        EXPECT_TRUE(refused.err.contains(c.message)) << refused.err.toStdString();
    }
}
