// A shape folder as a new user serves it: the run's own serving files, scripts/serve-folder.sh
// (lighttpd on loopback, mapserv as CGI), and the folder's page in a real browser. One folder holds
// a parameter and a campaign run of the sample and a parameter run of the fixture, under a path
// whose names hold quotes, markup, the end of a script, '%', '+' and letters outside ASCII, so that
// every file of the kit must quote them right for the page, the server and MapServer to work.
#include "MapServerProbe.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtMath>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <shapefil.h>
#include <unistd.h>

using namespace cartolin;
using test::runTool;
using test::ToolOutcome;

namespace {

// The CGI program missingTool requires; the test suite is skipped when it is absent.
const QString kMapserv = QStringLiteral("/usr/lib/cgi-bin/mapserv");
// A map file name with an apostrophe, a double quote, markup, a non-ASCII letter, '%', '+' and
// '&'. SetUpTestSuite makes it as a copy of NH4.map.
const QString kHostileMap = QStringLiteral("it's \"<b>é%+&.map");

// One HTTP answer as get reads it through curl. status is 0 when curl printed no code.
struct Answer {
    int status = 0;
    QString contentType;
    QByteArray body;
};

// A layer as GetCapabilities (1.1.1) lists it, with its bounding box in every system it offers.
struct ServedLayer {
    // Map file name relative to the shape folder, used to build the mapserv request back to it.
    QString mapFile;
    QString name;
    QString title;
    // Filled from LatLonBoundingBox (EPSG:4326, plus a computed EPSG:3857) and from every
    // BoundingBox element's SRS.
    QHash<QString, QString> boxes; // "EPSG:4326" -> "minx,miny,maxx,maxy"
};

// Looks on PATH and then in /usr/sbin for each tool, and returns the first one found nowhere. If
// all tools are present, it returns kMapserv when that file is absent, else an empty string.
QString missingTool()
{
    for (const QString& tool : {QStringLiteral("lighttpd"), QStringLiteral("curl"), QStringLiteral("xmllint")})
        if (QStandardPaths::findExecutable(tool).isEmpty() &&
            QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin")}).isEmpty())
            return tool;
    return QFile::exists(kMapserv) ? QString() : kMapserv;
}

// Takes the value after "charset=", with an optional opening quote. For example, "text/html;
// charset=UTF-8" gives "UTF-8", and a Content-Type without a charset gives an empty string.
QString declaredCharset(const QString& contentType)
{
    return QRegularExpression(QStringLiteral("charset=\"?([A-Za-z0-9_.:-]+)"),
                              QRegularExpression::CaseInsensitiveOption)
        .match(contentType)
        .captured(1);
}

// The suite builds one shape folder and one server for all its tests. The state lives in static
// pointers, created in SetUpTestSuite and freed in TearDownTestSuite. A missing tool sets
// skipReason and a failed step sets setUpProblem, and SetUp turns these into a skip or a failure
// for each test.
class ServedFolder : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // An early return leaves every other pointer null. TearDownTestSuite deletes null pointers
        // without effect.
        if (const QString tool = missingTool(); !tool.isEmpty()) {
            skipReason = new QString(QStringLiteral("%1 is not installed").arg(tool));
            return;
        }
        // The temporary folder lives on the heap so that it outlasts each test and is removed only
        // in TearDownTestSuite.
        dir = new QTemporaryDir;
        // Every kit file names this folder: the page's script, Apache's and MapServer's quoting.
        const QString site = dir->filePath(QStringLiteral("served \"é%+ &'>/</script><script>window.pwned=1</script>"));
        // Shapes and Templates sit under the hostile site folder, so every served path carries its
        // quote, markup and script text.
        shapes = new QString(site + QStringLiteral("/Shapes"));
        const QString templates = site + QStringLiteral("/Templates");
        QDir().mkpath(*shapes);
        QDir().mkpath(templates);

        const QString sample = QStringLiteral(CARTOLIN_SAMPLE_DB);
        // The fixture is built from the default SQL script inside the same temporary folder.
        const QString fixture = test::makeSqliteFromScript(*dir);
        const QString system = QStringLiteral("Ria de São Brás");
        const QString promoter = QStringLiteral("TARVOSEL");
        const QStringList folders{QStringLiteral("--shape-folder"), *shapes, QStringLiteral("--templates-folder"),
                                  templates, QStringLiteral("--quiet")};
        // The first campaign type listed for the promoter, and the first day listed for that type,
        // pick the campaign run. If a listing prints nothing, the run gets an empty value and
        // fails at the exit-code check below.
        const test::CliOutcome types =
            test::runCli({QStringLiteral("list"), QStringLiteral("campaign-types"), QStringLiteral("--database"),
                          sample, QStringLiteral("--promoter"), promoter});
        const QString type = types.out.split(QLatin1Char('\n')).value(0).trimmed();
        const test::CliOutcome days =
            test::runCli({QStringLiteral("list"), QStringLiteral("days"), QStringLiteral("--database"), sample,
                          QStringLiteral("--promoter"), promoter, QStringLiteral("--campaign-type"), type});
        const QString day = days.out.split(QLatin1Char('\n')).value(0).trimmed();
        // The two sample runs lack folder options and get `folders` appended. The fixture run
        // comes from parameterRunArguments with its folders already set, so it gets only --quiet.
        const QList<QStringList> runs{
            {QStringLiteral("run"), QStringLiteral("--database"), sample, QStringLiteral("--kind"),
             QStringLiteral("parameter"), QStringLiteral("--system"), system, QStringLiteral("--promoter"), promoter,
             QStringLiteral("--parameter"), QStringLiteral("NH4"), QStringLiteral("--parameter"),
             QStringLiteral("Cond")},
            {QStringLiteral("run"), QStringLiteral("--database"), sample, QStringLiteral("--kind"),
             QStringLiteral("campaign"), QStringLiteral("--system"), system, QStringLiteral("--promoter"), promoter,
             QStringLiteral("--campaign-type"), type, QStringLiteral("--day"), day},
            test::parameterRunArguments(fixture, QStringLiteral("PO4"), *shapes, templates),
        };
        for (const QStringList& run : runs) {
            // A hostile map file name, a copy of a served map, for the last run to list in the page.
            if (run.contains(fixture))
                QFile::copy(QDir(*shapes).filePath(QStringLiteral("NH4.map")), QDir(*shapes).filePath(kHostileMap));
            const test::CliOutcome outcome = test::runCli(run + (run.contains(QStringLiteral("--shape-folder"))
                                                                     ? QStringList{QStringLiteral("--quiet")}
                                                                     : folders));
            // The first failing run stops setup. Its command and stderr become the problem that
            // each test then reports.
            if (outcome.exitCode != 0) {
                setUpProblem = new QString(QStringLiteral("run %1: %2").arg(run.join(' '), outcome.err));
                return;
            }
        }

        server = new QProcess;
        server->setProcessChannelMode(QProcess::SeparateChannels);
        // The serve script gets the shape and templates folders, and runs as a child for the whole
        // suite.
        server->start(QStringLiteral("bash"), {QStringLiteral(CARTOLIN_SERVE_SCRIPT), *shapes, templates});
        QByteArray said;
        // Standard output is gathered until the script prints its page line. Each wait allows 20
        // s; the loop also ends if the script falls silent or exits.
        while (server->waitForReadyRead(20000)) {
            said += server->readAllStandardOutput();
            const QRegularExpressionMatch page =
                QRegularExpression(QStringLiteral("The page: (http://127\\.0\\.0\\.1:\\d+/)\n")).match(said);
            if (page.hasMatch()) {
                // The captured address keeps its trailing slash, so get can append a file name or
                // "mapserv?..." directly.
                address = new QString(page.captured(1));
                break;
            }
        }
        // Without an address, both what the script printed and its stderr go into the problem.
        if (!address)
            setUpProblem = new QString(QStringLiteral("serve-folder.sh said: %1 %2")
                                           .arg(QString::fromUtf8(said), server->readAllStandardError()));
    }

    static void TearDownTestSuite()
    {
        if (server) {
            // The script stops its server on TERM, as on Ctrl-C.
            server->terminate();
            // The script gets 10 s to stop its server before it is killed. The final wait reaps
            // the process either way.
            if (!server->waitForFinished(10000))
                server->kill();
            server->waitForFinished();
        }
        delete server;
        delete address;
        delete shapes;
        delete dir;
        delete skipReason;
        delete setUpProblem;
        // Pointers are reset to null, which SetUp and a later SetUpTestSuite test for.
        server = nullptr;
        address = shapes = skipReason = setUpProblem = nullptr;
        dir = nullptr;
    }

    void SetUp() override
    {
        // The skip is checked first, so a suite with a missing tool skips rather than fails.
        if (skipReason)
            GTEST_SKIP() << skipReason->toStdString();
        ASSERT_EQ(setUpProblem, nullptr) << setUpProblem->toStdString();
    }

    // path on the server (a file of the folder, or "mapserv?..."), through curl.
    static Answer get(const QString& path)
    {
        // Each call has its own scratch folder, so the body file is removed when the call returns.
        QTemporaryDir scratch;
        const QString body = scratch.filePath(QStringLiteral("body"));
        // -sS hides the progress meter but keeps errors. -o puts the body in a file, and -w writes
        // the status code and content type on two lines to stdout.
        const ToolOutcome curl =
            runTool(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), body, QStringLiteral("-w"),
                                             QStringLiteral("%{http_code}\n%{content_type}"), *address + path});
        Answer answer;
        const QStringList said = QString::fromUtf8(curl.out).split(QLatin1Char('\n'));
        // If curl could not connect, it prints 000, giving status 0, and the body file may be
        // absent, leaving the body empty.
        answer.status = said.value(0).toInt();
        answer.contentType = said.value(1);
        QFile file(body);
        if (file.open(QIODevice::ReadOnly))
            answer.body = file.readAll();
        return answer;
    }

    // Builds a mapserv query with map set to the absolute path of a map file in the shape folder.
    // The parameters follow in the order given.
    static QString mapserv(const QString& mapFile, const QList<std::pair<QString, QString>>& parameters)
    {
        // Every sign of a value encoded, '+' too (a query string's space).
        QByteArray query = "map=" + QUrl::toPercentEncoding(QDir(*shapes).filePath(mapFile));
        // toPercentEncoding leaves only letters, digits and "-._~" as they are. So "it's" becomes
        // "it%27s" and '&' becomes "%26", keeping each value inside its own parameter.
        for (const auto& [key, value] : parameters)
            query += '&' + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        // The encoded query is pure ASCII, so reading it as Latin-1 loses nothing.
        return QStringLiteral("mapserv?") + QString::fromLatin1(query);
    }

    // The layers of every map of the folder, as a client learns them: from GetCapabilities.
    static QList<ServedLayer> servedLayers()
    {
        QList<ServedLayer> layers;
        // One GetCapabilities 1.1.1 request is made per map, in name order. The layers list keeps
        // that order.
        for (const QString& file : QDir(*shapes).entryList({QStringLiteral("*.map")}, QDir::Files, QDir::Name)) {
            const Answer caps = get(mapserv(file, {{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
                                                   {QStringLiteral("VERSION"), QStringLiteral("1.1.1")},
                                                   {QStringLiteral("REQUEST"), QStringLiteral("GetCapabilities")}}));
            QXmlStreamReader xml(caps.body);
            // This stack tracks nesting. An entry's flag turns true when another Layer opens
            // inside it, marking it as a group.
            QList<std::pair<ServedLayer, bool>> open; // the Layer elements being read, and whether one is inside
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("Layer")) {
                    if (!open.isEmpty())
                        open.last().second = true;
                    open.append({ServedLayer{file, {}, {}, {}}, false});
                } else if (xml.isEndElement() && xml.name() == QLatin1String("Layer")) {
                    // Only innermost layers that have a Name are kept. An enclosing group layer,
                    // and any layer without a name, is dropped.
                    const auto [layer, outer] = open.takeLast();
                    if (!outer && !layer.name.isEmpty())
                        layers.append(layer);
                } else if (xml.isStartElement() && !open.isEmpty()) {
                    ServedLayer& layer = open.last().first;
                    // Only the first Name and Title inside a layer are taken; readElementText
                    // reads past the element's end.
                    if (xml.name() == QLatin1String("Name") && layer.name.isEmpty()) {
                        layer.name = xml.readElementText();
                    } else if (xml.name() == QLatin1String("Title") && layer.title.isEmpty()) {
                        layer.title = xml.readElementText();
                    } else if (xml.name() == QLatin1String("LatLonBoundingBox")) {
                        const QXmlStreamAttributes a = xml.attributes();
                        const double box[] = {
                            a.value(QStringLiteral("minx")).toDouble(), a.value(QStringLiteral("miny")).toDouble(),
                            a.value(QStringLiteral("maxx")).toDouble(), a.value(QStringLiteral("maxy")).toDouble()};
                        // The box becomes "minx,miny,maxx,maxy" in degrees, the WMS 1.1.1 axis
                        // order for EPSG:4326.
                        layer.boxes.insert(
                            QStringLiteral("EPSG:4326"),
                            QStringLiteral("%1,%2,%3,%4").arg(box[0]).arg(box[1]).arg(box[2]).arg(box[3]));
                        // Web Mercator, from the same box.
                        const double radius = 6378137.0;
                        // Spherical Web Mercator on the WGS84 equatorial radius. Longitude 1 gives
                        // x ≈ 111319.49, and latitude 40 gives y = radius × ln(tan(65°)) ≈
                        // 4865942.
                        const auto x = [&](double longitude) { return radius * qDegreesToRadians(longitude); };
                        const auto y = [&](double latitude) {
                            return radius * std::log(std::tan(M_PI / 4 + qDegreesToRadians(latitude) / 2));
                        };
                        layer.boxes.insert(QStringLiteral("EPSG:3857"), QStringLiteral("%1,%2,%3,%4")
                                                                            .arg(x(box[0]), 0, 'f', 2)
                                                                            .arg(y(box[1]), 0, 'f', 2)
                                                                            .arg(x(box[2]), 0, 'f', 2)
                                                                            .arg(y(box[3]), 0, 'f', 2));
                    } else if (xml.name() == QLatin1String("BoundingBox")) {
                        const QXmlStreamAttributes a = xml.attributes();
                        // The SRS text is the key as the server wrote it. A BoundingBox for
                        // EPSG:4326 or EPSG:3857 met after the LatLonBoundingBox replaces the box
                        // computed above.
                        layer.boxes.insert(a.value(QStringLiteral("SRS")).toString(),
                                           QStringList{a.value(QStringLiteral("minx")).toString(),
                                                       a.value(QStringLiteral("miny")).toString(),
                                                       a.value(QStringLiteral("maxx")).toString(),
                                                       a.value(QStringLiteral("maxy")).toString()}
                                               .join(QLatin1Char(',')));
                    }
                }
            }
        }
        return layers;
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString* shapes = nullptr;
    static inline QProcess* server = nullptr;
    static inline QString* address = nullptr;
    static inline QString* skipReason = nullptr;
    static inline QString* setUpProblem = nullptr;
};

// The first point of a shapefile, and its map's coordinate system code.
QPointF firstPoint(const QString& shpPath)
{
    // The result is a null point (0,0) when the .shp cannot be opened or holds no first object.
    SHPHandle shp = SHPOpen(QFile::encodeName(shpPath).constData(), "rb");
    if (!shp)
        return {};
    SHPObject* point = SHPReadObject(shp, 0);
    const QPointF first = point ? QPointF(point->padfX[0], point->padfY[0]) : QPointF();
    SHPDestroyObject(point);
    SHPClose(shp);
    return first;
}

// Reads the EPSG code from the map file's "init=epsg:N" projection line. With no such line, the
// result is "EPSG:" alone.
QString mapProjection(const QString& mapPath)
{
    QFile file(mapPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString code =
        QRegularExpression(QStringLiteral("\"init=epsg:(\\d+)\"")).match(QString::fromUtf8(file.readAll())).captured(1);
    return QStringLiteral("EPSG:") + code;
}

// The fill colours of the map file's classes ("r,g,b"), as the page must draw them.
QStringList classColours(const QString& mapPath)
{
    QFile file(mapPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList colours;
    // Only a line holding exactly "COLOR r g b" after any indentation counts; other colour forms
    // are not matched.
    static const QRegularExpression colour(QStringLiteral("\n\\s*COLOR (\\d+) (\\d+) (\\d+)\n"));
    for (const QRegularExpressionMatch& match : colour.globalMatch(QString::fromUtf8(file.readAll())))
        colours << QStringLiteral("%1,%2,%3").arg(match.captured(1), match.captured(2), match.captured(3));
    // Duplicates are removed keeping first appearance, so shared colours are listed once.
    colours.removeDuplicates();
    return colours;
}

TEST_F(ServedFolder, EveryRequestAnswersThroughTheWebServerInItsDeclaredCharset)
{
    // Layers are learned from GetCapabilities, as a client would, so each request below names
    // layers the server actually offers.
    const QList<ServedLayer> layers = servedLayers();
    // Two parameter shapes and a campaign shape of the sample, a parameter shape of the fixture,
    // and the copy under a hostile name.
    ASSERT_EQ(layers.size(), 5);

    enum class Body { Xml, Html, Png, Json };
    struct Request {
        QString what;
        QList<std::pair<QString, QString>> parameters;
        QString type; // the Content-Type's start
        Body body;
    };
    int checked = 0;
    for (const ServedLayer& layer : layers) {
        SCOPED_TRACE(layer.mapFile.toStdString() + " / " + layer.name.toStdString());
        const QString mapPath = QDir(*shapes).filePath(layer.mapFile);
        // The shape's own system comes from its map file, for the GetMap and GetFeatureInfo
        // requests made in that system.
        const QString own = mapProjection(mapPath);
        // The .shp is looked up by the map file's base name. For the hostile copy no such .shp
        // exists, so the point is (0,0).
        const QPointF point = firstPoint(QDir(*shapes).filePath(layer.mapFile.chopped(4) + QStringLiteral(".shp")));
        // A 200-unit square centred on the first point. Point (1000, 2000) gives
        // "900.000,1900.000,1100.000,2100.000", so pixel (50, 50) of a 101-pixel image is the
        // point itself.
        const QString around = QStringLiteral("%1,%2,%3,%4")
                                   .arg(point.x() - 100, 0, 'f', 3)
                                   .arg(point.y() - 100, 0, 'f', 3)
                                   .arg(point.x() + 100, 0, 'f', 3)
                                   .arg(point.y() + 100, 0, 'f', 3);
        // BBOX is the layer's box in the system asked for. A system that GetCapabilities listed no
        // box for gets an empty BBOX.
        auto getMap = [&](const QString& system) {
            return QList<std::pair<QString, QString>>{{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
                                                      {QStringLiteral("VERSION"), QStringLiteral("1.1.1")},
                                                      {QStringLiteral("REQUEST"), QStringLiteral("GetMap")},
                                                      {QStringLiteral("LAYERS"), layer.name},
                                                      {QStringLiteral("STYLES"), QString()},
                                                      {QStringLiteral("SRS"), system},
                                                      {QStringLiteral("BBOX"), layer.boxes.value(system)},
                                                      {QStringLiteral("WIDTH"), QStringLiteral("300")},
                                                      {QStringLiteral("HEIGHT"), QStringLiteral("300")},
                                                      {QStringLiteral("FORMAT"), QStringLiteral("image/png")}};
        };
        // The query is made at the centre of `around` in the shape's own system. The last
        // parameter passes the layer's title as a plain request parameter, encoded like the rest.
        auto featureInfo = [&](const QString& format) {
            return QList<std::pair<QString, QString>>{{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
                                                      {QStringLiteral("VERSION"), QStringLiteral("1.1.1")},
                                                      {QStringLiteral("REQUEST"), QStringLiteral("GetFeatureInfo")},
                                                      {QStringLiteral("LAYERS"), layer.name},
                                                      {QStringLiteral("QUERY_LAYERS"), layer.name},
                                                      {QStringLiteral("STYLES"), QString()},
                                                      {QStringLiteral("SRS"), own},
                                                      {QStringLiteral("BBOX"), around},
                                                      {QStringLiteral("WIDTH"), QStringLiteral("101")},
                                                      {QStringLiteral("HEIGHT"), QStringLiteral("101")},
                                                      {QStringLiteral("X"), QStringLiteral("50")},
                                                      {QStringLiteral("Y"), QStringLiteral("50")},
                                                      {QStringLiteral("INFO_FORMAT"), format},
                                                      {QStringLiteral("FEATURE_COUNT"), QStringLiteral("50")},
                                                      {QStringLiteral("map_pontos_metadata_descricao"), layer.title}};
        };
        // Twelve requests cover each WMS and WFS answer type, each with the Content-Type prefix
        // and body kind it must have.
        const QList<Request> requests{
            {QStringLiteral("GetCapabilities"),
             {{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
              {QStringLiteral("VERSION"), QStringLiteral("1.3.0")},
              {QStringLiteral("REQUEST"), QStringLiteral("GetCapabilities")}},
             QStringLiteral("text/xml"),
             Body::Xml},
            {QStringLiteral("GetCapabilities 1.1.1"),
             {{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
              {QStringLiteral("VERSION"), QStringLiteral("1.1.1")},
              {QStringLiteral("REQUEST"), QStringLiteral("GetCapabilities")}},
             QStringLiteral("application/vnd.ogc.wms_xml"),
             Body::Xml},
            {QStringLiteral("nquery"),
             {{QStringLiteral("mode"), QStringLiteral("nquery")},
              {QStringLiteral("layer"), layer.name},
              {QStringLiteral("qlayer"), layer.name},
              {QStringLiteral("mapext"), test::mapFileExtent(mapPath)}},
             QStringLiteral("text/html"),
             Body::Html},
            {QStringLiteral("GetMap in the shape's own system"), getMap(own), QStringLiteral("image/png"), Body::Png},
            {QStringLiteral("GetMap in EPSG:4326"), getMap(QStringLiteral("EPSG:4326")), QStringLiteral("image/png"),
             Body::Png},
            {QStringLiteral("GetMap in EPSG:3857"), getMap(QStringLiteral("EPSG:3857")), QStringLiteral("image/png"),
             Body::Png},
            {QStringLiteral("GetMap in EPSG:3763"), getMap(QStringLiteral("EPSG:3763")), QStringLiteral("image/png"),
             Body::Png},
            {QStringLiteral("GetFeatureInfo html"), featureInfo(QStringLiteral("text/html")),
             QStringLiteral("text/html"), Body::Html},
            {QStringLiteral("GetFeatureInfo GML"), featureInfo(QStringLiteral("application/vnd.ogc.gml")),
             QStringLiteral("application/vnd.ogc.gml"), Body::Xml},
            {QStringLiteral("GetLegendGraphic"),
             {{QStringLiteral("SERVICE"), QStringLiteral("WMS")},
              {QStringLiteral("VERSION"), QStringLiteral("1.3.0")},
              {QStringLiteral("REQUEST"), QStringLiteral("GetLegendGraphic")},
              {QStringLiteral("LAYER"), layer.name},
              {QStringLiteral("FORMAT"), QStringLiteral("image/png")},
              {QStringLiteral("SLD_VERSION"), QStringLiteral("1.1.0")}},
             QStringLiteral("image/png"),
             Body::Png},
            {QStringLiteral("WFS GetFeature GML"),
             {{QStringLiteral("SERVICE"), QStringLiteral("WFS")},
              {QStringLiteral("VERSION"), QStringLiteral("1.1.0")},
              {QStringLiteral("REQUEST"), QStringLiteral("GetFeature")},
              {QStringLiteral("TYPENAME"), layer.name}},
             QStringLiteral("text/xml"),
             Body::Xml},
            {QStringLiteral("WFS GetFeature GeoJSON"),
             {{QStringLiteral("SERVICE"), QStringLiteral("WFS")},
              {QStringLiteral("VERSION"), QStringLiteral("1.1.0")},
              {QStringLiteral("REQUEST"), QStringLiteral("GetFeature")},
              {QStringLiteral("TYPENAME"), layer.name},
              {QStringLiteral("OUTPUTFORMAT"), QStringLiteral("application/json")}},
             QStringLiteral("application/json"),
             Body::Json},
        };
        for (const Request& request : requests) {
            SCOPED_TRACE(request.what.toStdString());
            // Every request goes through the same mapserv path building, so the hostile map name
            // is quoted in each one.
            const Answer answer = get(mapserv(layer.mapFile, request.parameters));
            // The first 400 bytes of the body are kept for failure messages.
            const std::string said = answer.body.left(400).toStdString();
            EXPECT_EQ(answer.status, 200) << said;
            EXPECT_TRUE(answer.contentType.startsWith(request.type)) << answer.contentType.toStdString() << "\n"
                                                                     << said;
            // An image is checked only by decoding it as PNG; continue skips the charset checks
            // meant for text.
            if (request.body == Body::Png) {
                EXPECT_FALSE(QImage::fromData(answer.body, "PNG").isNull()) << said;
                ++checked;
                continue;
            }
            // Text: in one declared charset (XML may declare it in its own first line instead).
            QString charset = declaredCharset(answer.contentType);
            // An XML body without a charset in its header may declare one in its prolog, read here
            // from the first 200 bytes. Latin-1 suffices, since that prolog is ASCII.
            if (charset.isEmpty() && request.body == Body::Xml)
                charset = QRegularExpression(QStringLiteral("^<\\?xml[^>]*encoding=[\"']([^\"']+)"))
                              .match(QString::fromLatin1(answer.body.left(200)))
                              .captured(1);
            // JSON between systems is UTF-8 by its own standard (RFC 8259), with no charset to declare.
            if (charset.isEmpty() && request.body == Body::Json)
                charset = QStringLiteral("UTF-8");
            ASSERT_FALSE(charset.isEmpty()) << answer.contentType.toStdString();
            // The decoder is found by the declared name. An unknown name stops the test, since the
            // text could not be checked.
            QStringDecoder decoder(charset.toUtf8().constData());
            ASSERT_TRUE(decoder.isValid()) << charset.toStdString();
            const QString text = decoder.decode(answer.body);
            // hasError reports any byte sequence that is invalid in the declared charset, such as
            // Latin-1 bytes in an answer declared as UTF-8.
            EXPECT_FALSE(decoder.hasError()) << "not " << charset.toStdString() << ": " << said;
            EXPECT_FALSE(text.isEmpty());
            if (request.body == Body::Xml) {
                QTemporaryDir scratch;
                // xmllint reads the body from a file and checks that it is well-formed; --noout
                // keeps the document itself off its output.
                QFile file(scratch.filePath(QStringLiteral("answer.xml")));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(answer.body);
                file.close();
                const ToolOutcome lint =
                    runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()});
                EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();
            } else if (request.body == Body::Json) {
                QJsonParseError error;
                const QJsonDocument json = QJsonDocument::fromJson(answer.body, &error);
                EXPECT_EQ(error.error, QJsonParseError::NoError) << said;
                // A GeoJSON answer must hold at least one feature, so an empty collection fails
                // even when it parses.
                EXPECT_FALSE(json.object().value(QStringLiteral("features")).toArray().isEmpty());
            }
            ++checked;
        }
    }
    // Each request that reaches the end of its checks adds one, out of twelve per layer. The floor
    // is nine per layer, 45 for five layers.
    EXPECT_GE(checked, layers.size() * 9);
}

TEST_F(ServedFolder, TheFolderServesItsPageAndOpenLayersButNotItsData)
{
    struct Case {
        QString path;
        int status;
        QString type;
    };
    // An empty path asks for the folder's index page. An empty expected type matches any
    // Content-Type, since every string starts with the empty string.
    for (const Case& c :
         {Case{QString(), 200, QStringLiteral("text/html; charset=utf-8")},
          Case{QStringLiteral("ol.js"), 200, QStringLiteral("text/javascript")},
          Case{QStringLiteral("ol.css"), 200, QStringLiteral("text/css")},
          // mapserv reads no file outside the folder's maps
          Case{QStringLiteral("mapserv?map=/etc/passwd&SERVICE=WMS&REQUEST=GetCapabilities"), 200, QString()}}) {
        SCOPED_TRACE(c.path.toStdString());
        const Answer answer = get(c.path);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.contentType.startsWith(c.type)) << answer.contentType.toStdString();
        if (c.path.startsWith(QLatin1String("mapserv"))) {
            // A passwd file's text starts with "root:", so finding it would mean mapserv returned
            // the file's contents.
            EXPECT_FALSE(answer.body.contains("root:")) << answer.body.left(300).toStdString();
        }
    }
}

TEST_F(ServedFolder, ThePageShowsEveryShapeWithItsLegendAndAClickShowsTheSamples)
{
    const QString chromium = QStringLiteral("/usr/bin/chromium");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // The page test needs Chromium, node and its script. Without any of them the test is skipped
    // rather than failed.
    if (!QFile::exists(chromium) || node.isEmpty() || !QFile::exists(QStringLiteral(CARTOLIN_PAGE_TEST)))
        GTEST_SKIP() << "Chromium, node or the page test's packages are missing";

    QStringList colours;
    // The expected colours come from every map's classes, without black and without repeats, and
    // go to the page test as extra arguments.
    for (const QString& file : QDir(*shapes).entryList({QStringLiteral("*.map")}, QDir::Files))
        for (const QString& colour : classColours(QDir(*shapes).filePath(file)))
            if (colour != QLatin1String("0,0,0") && !colours.contains(colour))
                colours << colour;
    ASSERT_FALSE(colours.isEmpty());

    // The screenshot goes to the build's web output folder, which is created if it is absent.
    const QDir out(QStringLiteral(CARTOLIN_WEB_OUTPUT));
    QDir().mkpath(out.path());
    // One browser for the whole page; it waits for the maps, the legends and the popup's frames.
    QProcess browser;
    browser.start(node, QStringList{QStringLiteral(CARTOLIN_PAGE_TEST), *address,
                                    out.filePath(QStringLiteral("folder-page.png"))} +
                            colours);
    // The browser gets five minutes, since it waits for every map, legend and popup frame.
    ASSERT_TRUE(browser.waitForFinished(300000)) << "the browser did not finish";
    const QByteArray said = browser.readAllStandardOutput();
    ASSERT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    // The report is a JSON object on the page test's stdout. An empty object means the output was
    // not JSON.
    const QJsonObject report = QJsonDocument::fromJson(said).object();
    ASSERT_FALSE(report.isEmpty()) << said.toStdString();
    EXPECT_TRUE(report.value(QStringLiteral("errors")).toArray().isEmpty())
        << QJsonDocument(report.value(QStringLiteral("errors")).toArray()).toJson().toStdString();
    // The site folder's name carries a script that sets window.pwned. A true value would mean the
    // name ran as script on the page.
    EXPECT_FALSE(report.value(QStringLiteral("pwned")).toBool());
    // The page title ends with the folder's name, Shapes.
    EXPECT_TRUE(report.value(QStringLiteral("title")).toString().endsWith(QStringLiteral("Shapes")));

    // Every map of the folder, each with its legend drawn.
    const QJsonArray shown = report.value(QStringLiteral("shapes")).toArray();
    QStringList files;
    for (const QJsonValue& entry : shown) {
        const QJsonObject shape = entry.toObject();
        SCOPED_TRACE(shape.value(QStringLiteral("file")).toString().toStdString());
        files << shape.value(QStringLiteral("file")).toString();
        EXPECT_TRUE(shape.value(QStringLiteral("problem")).isNull()) << shape.value("problem").toString().toStdString();
        EXPECT_GT(shape.value(QStringLiteral("legendWidth")).toInt(), 0);
        EXPECT_GT(shape.value(QStringLiteral("legendHeight")).toInt(), 0);
        EXPECT_FALSE(shape.value(QStringLiteral("title")).toString().isEmpty());
        // A parameter shape holds every sampling day: the page offers them (a campaign is one day).
        const bool campaign = shape.value(QStringLiteral("file"))
                                  .toString()
                                  .contains(QRegularExpression(QStringLiteral("^[A-Z]+\\d{6}\\.map$")));
        if (!campaign) {
            EXPECT_GT(shape.value(QStringLiteral("timeChoices")).toInt(), 1);
        }
    }
    // Each map must be listed exactly once. Duplicates are removed, and both lists are sorted
    // before comparing with the folder's own map files.
    files.removeDuplicates();
    // Every map file of the folder, the hostile name among them, listed as text.
    QStringList expected = QDir(*shapes).entryList({QStringLiteral("*.map")}, QDir::Files);
    EXPECT_TRUE(expected.contains(kHostileMap));
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);

    // The points in the classes' colours.
    const QJsonArray counts = report.value(QStringLiteral("colourCounts")).toArray();
    int drawn = 0;
    // The counts per class colour are summed; the page need only draw some pixel in one of them.
    for (const QJsonValue& count : counts)
        drawn += count.toInt();
    EXPECT_GT(drawn, 0) << "no pixel in a class colour: " << colours.join(' ').toStdString();

    // The click on a point: each shown shape's answer in a frame of its own, where its scripts
    // ran: one line per sample found there (its value first), with the sample's station and time.
    const QJsonArray frames = report.value(QStringLiteral("popup")).toArray();
    ASSERT_FALSE(frames.isEmpty());
    int samplesFound = 0;
    for (const QJsonValue& entry : frames) {
        const QJsonObject frame = entry.toObject();
        const QString text = frame.value(QStringLiteral("text")).toString();
        SCOPED_TRACE(text.toStdString());
        const QJsonArray features = frame.value(QStringLiteral("featureValues")).toArray();
        // A sample line starts with a digit, or a minus sign and a digit, because each line shows
        // its value first.
        static const QRegularExpression sampleLine(QStringLiteral("^-?\\d[^\n]*$"),
                                                   QRegularExpression::MultilineOption);
        QStringList lines;
        for (const QRegularExpressionMatch& line : sampleLine.globalMatch(text))
            lines << line.captured(0);
        // Every feature the frame reports must have one such line in the frame's text.
        EXPECT_EQ(lines.size(), features.size());
        for (const QJsonValue& feature : features) {
            ++samplesFound;
            // The fields shown as they are: text that is neither a number nor a day.
            QStringList shownText;
            for (const QJsonValue& value : feature.toArray()) {
                const QString field = value.toString().trimmed();
                bool number = false;
                field.toDouble(&number);
                // A field counts as shown text only when it is non-empty, not a number, not an
                // eight-digit day, and appears in the frame. Each sample must show at least two,
                // such as its station and time.
                if (!field.isEmpty() && !number && !field.contains(QRegularExpression(QStringLiteral("^\\d{8}$"))) &&
                    text.contains(field))
                    shownText << field;
            }
            EXPECT_GE(shownText.size(), 2) << QJsonDocument(feature.toArray()).toJson().toStdString();
            // The sampling day as the templates show it, day first, whatever form the server gives.
            static const QRegularExpression isoDay(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})$"));
            for (const QJsonValue& value : feature.toArray()) {
                const QRegularExpressionMatch day = isoDay.match(value.toString().trimmed());
                if (day.hasMatch()) {
                    const QString asShown = day.captured(3) + u'-' + day.captured(2) + u'-' + day.captured(1);
                    EXPECT_TRUE(text.contains(asShown)) << asShown.toStdString();
                }
            }
        }
        // The header's own words, once the answer is in the one charset it declares.
        EXPECT_TRUE(text.contains(QStringLiteral("Análises")));
    }
    EXPECT_GT(samplesFound, 0);
}

} // namespace

namespace {

// The Apache snippet as the run wrote it, included as it is by an Apache of the test's own, with
// Debian's modules; as root, Apache runs its children as www-data, which then must read the folders.
TEST_F(ServedFolder, TheApacheSnippetServesThePageAndTheMapsAsWritten)
{
    const QString apache = QStringLiteral("/usr/sbin/apache2");
    const QString modules = QStringLiteral("/usr/lib/apache2/modules");
    // Skipped when Apache or its CGI module is absent.
    if (!QFile::exists(apache) || !QFile::exists(modules + QStringLiteral("/mod_cgi.so")))
        GTEST_SKIP() << "apache2 is not installed";
    const bool root = ::geteuid() == 0;
    // As root, Apache's children run as www-data. So the temporary folder gets read and search
    // rights for group and others, letting them reach the served folders.
    if (root)
        QFile::setPermissions(dir->path(), QFile::permissions(dir->path()) | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    QTemporaryDir serverRoot;
    const QString snippet = QDir(*shapes).filePath(QStringLiteral("cartolin-apache.conf"));
    QString included = snippet;
    // Backslashes are escaped before double quotes, so the backslashes added for the quotes are
    // not doubled again. This keeps the folder's quote inside the Include's quoted path.
    included.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    QProcess process;
    QString base;
    // Up to ten attempts, each on a random port from 20000 to 59999. The config is rewritten each
    // time with the new port.
    for (int attempt = 0; attempt < 10 && base.isEmpty(); ++attempt) {
        const int port = 20000 + int(QRandomGenerator::global()->bounded(40000));
        QFile conf(serverRoot.filePath(QStringLiteral("httpd.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QString text = QStringLiteral("ServerRoot \"%1\"\nServerName 127.0.0.1\nListen 127.0.0.1:%2\n"
                                      "PidFile \"%1/httpd.pid\"\nErrorLog \"%1/error.log\"\n"
                                      "TypesConfig /etc/mime.types\nDirectoryIndex index.html\n")
                           .arg(serverRoot.path())
                           .arg(port);
        // Only these modules are loaded, so the snippet must work with Debian's standard CGI,
        // alias, env, MIME and directory modules.
        for (const char* module : {"mpm_prefork", "authz_core", "alias", "cgi", "env", "mime", "dir"})
            text += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n").arg(QLatin1String(module), modules);
        if (root)
            text += QStringLiteral("User www-data\nGroup www-data\n");
        text += QStringLiteral("Include \"%1\"\n").arg(included);
        conf.write(text.toUtf8());
        conf.close();
        // -X keeps Apache in one foreground process, which QProcess can watch and stop.
        process.start(apache, {QStringLiteral("-X"), QStringLiteral("-f"), conf.fileName()});
        ASSERT_TRUE(process.waitForStarted());
        // Polls for up to about 5 s while Apache runs. curl exits 0 on any HTTP answer, so the
        // root path need not exist.
        for (int wait = 0; wait < 50 && process.state() == QProcess::Running; ++wait) {
            const ToolOutcome up = runTool(QStringLiteral("curl"),
                                           {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            QStringLiteral("http://127.0.0.1:%1/").arg(port)});
            if (up.exitCode == 0) {
                // The snippet serves the shape folder under /cartolin/Shapes/, which every request
                // below is relative to.
                base = QStringLiteral("http://127.0.0.1:%1/cartolin/Shapes/").arg(port);
                break;
            }
            QThread::msleep(100);
        }
        // A failed attempt stops its Apache before the next port is tried.
        if (base.isEmpty()) {
            process.kill();
            process.waitForFinished();
        }
    }
    QFile log(serverRoot.filePath(QStringLiteral("error.log")));
    // When no attempt came up, Apache's own error log is shown as the reason.
    ASSERT_FALSE(base.isEmpty()) << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string());

    // The page, OpenLayers beside it, and the maps through mapserv where the page asks it.
    QString layer;
    // The request uses the layer of PO4.map, written by the fixture's parameter run, as named in
    // that map's capabilities.
    for (const ServedLayer& served : servedLayers())
        if (served.mapFile == QLatin1String("PO4.map"))
            layer = served.name;
    ASSERT_FALSE(layer.isEmpty());
    // The map path is percent-encoded here, as the page must encode it, because the folder name
    // holds '"', '&', '%' and '+'.
    const QString map = QString::fromLatin1(QUrl::toPercentEncoding(QDir(*shapes).filePath(QStringLiteral("PO4.map"))));
    struct Case {
        QString path;
        QString type;
    };
    for (const Case& c :
         {Case{QString(), QStringLiteral("text/html")},
          Case{QStringLiteral("ol.js"), QStringLiteral("text/javascript")},
          Case{QStringLiteral("mapserv?map=%1&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities").arg(map),
               QStringLiteral("text/xml")},
          Case{QStringLiteral("mapserv?map=%1&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetLegendGraphic&LAYER=%2&"
                              "FORMAT=image/png&SLD_VERSION=1.1.0")
                   .arg(map, QString::fromLatin1(QUrl::toPercentEncoding(layer))),
               QStringLiteral("image/png")}}) {
        SCOPED_TRACE(c.path.toStdString());
        const ToolOutcome curl =
            runTool(QStringLiteral("curl"),
                    {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                     QStringLiteral("%{http_code} %{content_type}"), base + c.path});
        const QString said = QString::fromUtf8(curl.out);
        // curl prints the status and Content-Type on one line, so "200 text/xml..." checks both at
        // once.
        EXPECT_TRUE(said.startsWith(QStringLiteral("200 ") + c.type)) << said.toStdString();
    }
    process.terminate();
    // Apache gets 10 s to stop on TERM before it is killed.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

namespace {

// A folder that cannot be served is refused at once, with the reason, before any server starts.
TEST(ServeFolderScript, AFolderWithoutItsServingFilesIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare"));
    QDir().mkpath(bare);
    struct Case {
        QStringList arguments;
        int status;
        QString said;
    };
    // No arguments is a usage error, exit 2. A missing folder, a folder without index.html, or a
    // templates folder that cannot be read each exit 1, and each failure says why on stderr.
    for (const Case& c :
         {Case{{}, 2, QStringLiteral("usage:")},
          Case{{dir.filePath(QStringLiteral("missing"))}, 1, QStringLiteral("no folder")},
          Case{{bare}, 1, QStringLiteral("has no index.html")},
          Case{{bare, dir.filePath(QStringLiteral("no-templates"))}, 1, QStringLiteral("cannot be read")}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolOutcome run =
            runTool(QStringLiteral("bash"), QStringList{QStringLiteral(CARTOLIN_SERVE_SCRIPT)} + c.arguments);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(c.said)) << run.err.toStdString();
        // Nothing may reach stdout, where the page address would be printed, so no server was
        // started.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

} // namespace
