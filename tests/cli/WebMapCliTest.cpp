// What MapServer 8 serves from the map files of a run, asked as a web map client asks (mapserv as
// CGI): over a campaign run and a parameter run of the sample database, and over shapes whose
// field and layer names hold '%', '+' and letters outside ASCII.
#include "MapServerProbe.h"
#include "TestHelpers.h"

#include "core/output/ValueClasses.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <shapefil.h>

using namespace cartolin;

namespace {

// One record of a written shape, as the test needs it.
struct Sample {
    // Coordinates of the point in the shape's own system, copied from the first vertex of its
    // record.
    double x = 0;
    double y = 0;
    // Empty when the .dbf has no DATA field. Otherwise readSamples rebuilds it from the field's
    // eight digits.
    QString day; // "2024-02-17"
};

// A shape a run wrote, and what its map is expected to say.
struct Shape {
    QString label; // for the messages
    // The .map file beside the shape, sent to MapServer as the map= parameter of every request.
    QString mapPath;
    QString title;      // the layer's title
    QStringList header; // letters the header shows in every HTML answer
    bool timed = false; // a parameter shape: WMS time on the sampling day
    // One per record, in record order. The suite setup requires more than one.
    QList<Sample> samples;
    // The map file's EXTENT. All four stay zero when mapFileExtent does not return exactly four
    // words.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Reads each point of the shape stem (a path without extension) with shapelib, pairing record i of
// the .shp with row i of the .dbf. If either file fails to open, the list is empty, and the suite
// setup then rejects it.
QList<Sample> readSamples(const QString& stem)
{
    QList<Sample> samples;
    SHPHandle shp = SHPOpen(QFile::encodeName(stem).constData(), "rb");
    DBFHandle dbf = DBFOpen(QFile::encodeName(stem + QStringLiteral(".dbf")).constData(), "rb");
    if (shp && dbf) {
        // The index is -1 when DATA is absent, and then every day is left empty.
        const int day = DBFGetFieldIndex(dbf, "DATA");
        for (int i = 0; i < DBFGetRecordCount(dbf); ++i) {
            // Only the first vertex is kept, and the object is freed as soon as it has been
            // copied.
            SHPObject* point = SHPReadObject(shp, i);
            Sample sample{point->padfX[0], point->padfY[0], {}};
            SHPDestroyObject(point);
            if (day >= 0) {
                const QString digits = QString::fromLatin1(DBFReadStringAttribute(dbf, i, day));
                // Inserts dashes into the digits, e.g. 20240217 becomes 2024-02-17, which is the
                // form compared with WMS TIME and with the DATA element MapServer returns.
                sample.day = digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.mid(6, 2);
            }
            samples << sample;
        }
    }
    // Each handle is closed separately, because either one may have opened without the other.
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
    return samples;
}

// Renames the sample's parameters OD, NH4 and Sal to identifiers no XML tag or URL word can carry
// (one with a letter outside ASCII), and gives them names and units with such letters.
void makeNamesAwkward(const QString& database)
{
    // A named connection leaves the default one alone, and it can be removed once the block
    // holding the handle has closed.
    const QString connection = QStringLiteral("awkward");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        // Prepares each statement and binds its values. A failing ASSERT here returns only from
        // the lambda, which is why the caller wraps makeNamesAwkward in ASSERT_NO_FATAL_FAILURE.
        const auto exec = [&](const QString& sql, const QVariantList& values) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
            for (const QVariant& value : values)
                query.addBindValue(value);
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        };
        // Each tuple holds the old identifier, the new identifier, the display name and the unit.
        for (const auto& [from, to, name, unit] : {std::tuple{"OD", "OD%", "Oxigénio dissolvido (saturação)", "%"},
                                                   std::tuple{"NH4", "NH4+", "Azoto amoniacal ‰ µ", "µg/l ç"},
                                                   std::tuple{"Sal", "Sal‰", "Salinidade", "‰"}}) {
            // The name and unit are set first, while the row still carries its old identifier.
            exec(QStringLiteral("UPDATE Parametros SET Nome = ?, Unidades = ? WHERE Parametro_ID = ?"),
                 {QString::fromUtf8(name), QString::fromUtf8(unit), QString::fromUtf8(from)});
            // The identifier is then rewritten in the parameter table and in both tables that
            // refer to it, so rows in all three still match.
            for (const char* table : {"Parametros", "Params_Promotores", "Analises"})
                exec(QStringLiteral("UPDATE %1 SET Parametro_ID = ? WHERE Parametro_ID = ?").arg(QLatin1String(table)),
                     {QString::fromUtf8(to), QString::fromUtf8(from)});
        }
    }
    // Removed only after the block, once db is out of scope and no handle on the connection is
    // left.
    QSqlDatabase::removeDatabase(connection);
}

// Percent-encodes every byte of the UTF-8 text outside the unreserved set, so '%', '+', '&',
// spaces and non-ASCII letters in paths and names reach MapServer as themselves.
QString queryText(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The text of body in charset, or why it is not valid in it.
bool decodesAs(const QByteArray& body, const QString& charset, QString& text)
{
    // An empty or unknown charset name makes the decoder invalid, which counts as a failure.
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return false;
    // Decodes the whole body at once. hasError reports any byte sequence that is invalid in that
    // charset.
    text = decoder(body);
    return !decoder.hasError();
}

// Returns the charset parameter of a Content-Type header, or an empty string when there is none.
// For example, "text/html; charset=UTF-8" gives "UTF-8".
QString charsetOf(const QString& contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset=([A-Za-z0-9_-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return charset.match(contentType).captured(1);
}

// True if any pixel's RGB equals the colour exactly, alpha ignored. In the worst case it scans
// every pixel.
bool holdsColour(const QImage& image, const Rgb& colour)
{
    const QRgb wanted = qRgb(colour.red, colour.green, colour.blue);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff))
                return true;
    return false;
}

// Counts the pixels whose RGB is not pure white, taking white as the empty background of a map.
int drawnPixels(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += (image.pixel(x, y) & 0xffffff) != 0xffffff ? 1 : 0;
    return drawn;
}

// One temporary site is shared by all tests of the suite. SetUpTestSuite makes the four runs once,
// and each test then asks MapServer about the shapes they wrote.
class WebMap : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // Static, so the site outlives every test and is removed only by TearDownTestSuite.
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        // The runs write into site/Shapes and site/Templates, and site is the root handed to the
        // MapServer probe.
        const QString site = dir_->filePath(QStringLiteral("site"));
        const QString shapes = site + QStringLiteral("/Shapes");
        const QString templates = site + QStringLiteral("/Templates");
        ASSERT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));
        const QString sample = dir_->filePath(QStringLiteral("sample.sqlite"));
        const QString awkward = dir_->filePath(QStringLiteral("awkward.sqlite"));
        // Two copies of the sample database: one left as it is, and one whose parameter names are
        // made awkward.
        ASSERT_TRUE(QFile::copy(QStringLiteral(CARTOLIN_SAMPLE_DB), sample));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CARTOLIN_SAMPLE_DB), awkward));
        // A fatal failure inside makeNamesAwkward only returns from it, so this check stops the
        // setup as well.
        ASSERT_NO_FATAL_FAILURE(makeNamesAwkward(awkward));

        // Every run shares the system, the output folders and the quiet flag; choice adds the kind
        // of shape and what selects it.
        const auto run = [&](const QString& database, const QStringList& choice) {
            const test::CliOutcome made = test::runCli(
                QStringList{QStringLiteral("run"), QStringLiteral("--database"), database, QStringLiteral("--system"),
                            QStringLiteral("Ria de São Brás"), QStringLiteral("--shape-folder"), shapes,
                            QStringLiteral("--templates-folder"), templates, QStringLiteral("--quiet")} +
                choice);
            // A failed run returns only from this lambda. The count of map files below then stops
            // the setup.
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        };
        const QString kind = QStringLiteral("--kind");
        const QString promoter = QStringLiteral("--promoter");
        // Four runs give four shapes: one parameter shape and one campaign shape from each
        // database.
        run(sample, {kind, QStringLiteral("parameter"), promoter, QStringLiteral("PELVA"),
                     QStringLiteral("--parameter"), QStringLiteral("Temp")});
        run(sample,
            {kind, QStringLiteral("campaign"), promoter, QStringLiteral("PELVA"), QStringLiteral("--campaign-type"),
             QStringLiteral("Qualidade Balnear"), QStringLiteral("--day"), QStringLiteral("2024-06-17")});
        // The parameter is chosen by its new identifier, which contains '+'.
        run(awkward, {kind, QStringLiteral("parameter"), promoter, QStringLiteral("TARVOSEL"),
                      QStringLiteral("--parameter"), QStringLiteral("NH4+")});
        run(awkward,
            {kind, QStringLiteral("campaign"), promoter, QStringLiteral("TARVOSEL"), QStringLiteral("--campaign-type"),
             QStringLiteral("Campanha Sazonal"), QStringLiteral("--day"), QStringLiteral("2024-03-13")});

        // The file names are sorted, but only their number is checked here. The shapes below are
        // found by their labels.
        const QStringList maps = QDir(shapes).entryList({QStringLiteral("*.map")}, QDir::Files, QDir::Name);
        ASSERT_EQ(maps.size(), 4) << maps.join(u' ').toStdString();
        // Builds the expected description of one shape from its label, reading its points and the
        // map file's extent.
        const auto shape = [&](const QString& label, const QString& title, const QStringList& header, bool timed) {
            const QString stem = QDir(shapes).filePath(label);
            Shape made{label, stem + QStringLiteral(".map"), title, header, timed, readSamples(stem)};
            const QStringList extent = test::mapFileExtent(made.mapPath).split(u' ');
            // Any other answer leaves the extent at zero.
            if (extent.size() == 4) {
                made.minX = extent[0].toDouble();
                made.minY = extent[1].toDouble();
                made.maxX = extent[2].toDouble();
                made.maxY = extent[3].toDouble();
            }
            return made;
        };
        const QString analyses = QStringLiteral("Análises");
        // The label is the file stem the run wrote; header lists the text every HTML answer must
        // show for that shape.
        shapes_ = {
            shape(QStringLiteral("Temp"), QStringLiteral("Temperatura da água [ºC]"),
                  {analyses, QStringLiteral("Temperatura da água"), QStringLiteral("[ºC]")}, true),
            shape(QStringLiteral("QB170624"), QStringLiteral("Qualidade Balnear 17-06-2024"),
                  {analyses, QStringLiteral("Temperatura da água"), QStringLiteral("[µS/cm]")}, false),
            shape(QStringLiteral("NH4+"), QStringLiteral("Azoto amoniacal ‰ µ [µg/l ç]"),
                  {analyses, QStringLiteral("Azoto amoniacal ‰ µ"), QStringLiteral("[µg/l ç]")}, true),
            shape(QStringLiteral("CS130324"), QStringLiteral("Campanha Sazonal 13-03-2024"),
                  {analyses, QStringLiteral("Oxigénio dissolvido (saturação)"), QStringLiteral("[µg/l ç]")}, false),
        };
        // Fewer than two points means the shape could not be read or holds too little to test.
        for (const Shape& made : shapes_)
            ASSERT_GT(made.samples.size(), 1) << made.label.toStdString();
    }

    // Deletes the temporary folder and everything the runs wrote into it.
    static void TearDownTestSuite() { dir_.reset(); }

    // Skips when MapServer is not installed. If the suite setup failed, shapes_ is short, and each
    // test fails here instead of running on partial data.
    void SetUp() override
    {
        if (!test::mapServerInstalled())
            GTEST_SKIP() << "MapServer 8 (mapserver-bin, cgi-mapserver) is not installed";
        if (shapes_.size() != 4)
            GTEST_FAIL() << "the runs of the suite failed";
    }

    // A new probe is made for each request. The request is sent with the encoded map path in
    // front, exit code 0 is expected, and the result is what cgiAnswer parses from the output.
    static test::CgiAnswer ask(const Shape& shape, const QString& request)
    {
        const test::MapServerProbe mapserver(dir_->filePath(QStringLiteral("site")));
        const test::ToolOutcome answer =
            mapserver.serve(QStringLiteral("map=%1&%2").arg(queryText(shape.mapPath), request));
        EXPECT_EQ(answer.exitCode, 0) << answer.err.constData();
        return test::cgiAnswer(answer.out);
    }

    // The layer's name as the capabilities give it.
    static QString layerName(const Shape& shape)
    {
        const test::MapServerProbe mapserver(dir_->filePath(QStringLiteral("site")));
        // Exactly two entries are expected, and the second is taken as the layer. Any other count
        // gives an empty name, which the later checks reject.
        const auto layers = mapserver.wmsLayers(shape.mapPath);
        return layers.size() == 2 ? layers[1].first : QString();
    }

    // A GetFeatureInfo over a 101-pixel square of 200 m about (x, y), clicked at its centre.
    static QString featureInfo(const Shape& shape, double x, double y, const QString& format, const QString& extra = {})
    {
        const QString layer = queryText(layerName(shape));
        // 200 m over 101 pixels is about 2 m a pixel, and X=50, Y=50 is the centre pixel. For
        // example, x=1000 gives a BBOX from 900.000 to 1100.000.
        return QStringLiteral("SERVICE=WMS&VERSION=1.1.1&REQUEST=GetFeatureInfo&LAYERS=%1&QUERY_LAYERS=%1&STYLES=&"
                              "SRS=EPSG:20790&BBOX=%2,%3,%4,%5&WIDTH=101&HEIGHT=101&X=50&Y=50&INFO_FORMAT=%6&"
                              "FEATURE_COUNT=1000%7")
            .arg(layer)
            .arg(x - 100, 0, 'f', 3)
            .arg(y - 100, 0, 'f', 3)
            .arg(x + 100, 0, 'f', 3)
            .arg(y + 100, 0, 'f', 3)
            .arg(queryText(format), extra);
    }

    // The HTML answer is UTF-8, says so, and shows the header's letters; returns its text.
    static QString checkHtml(const Shape& shape, const test::CgiAnswer& answer)
    {
        // Uses EXPECT throughout, so a bad answer is reported but its text still goes back for the
        // caller's counts.
        EXPECT_TRUE(answer.contentType.startsWith(QStringLiteral("text/html"))) << answer.contentType.toStdString();
        const QString charset = charsetOf(answer.contentType);
        // Compared in lower case, so both utf-8 and UTF-8 pass.
        EXPECT_EQ(charset.toLower().toStdString(), "utf-8") << answer.contentType.toStdString();
        QString text;
        EXPECT_TRUE(decodesAs(answer.body, charset, text)) << "not valid " << charset.toStdString();
        for (const QString& letters : shape.header)
            EXPECT_TRUE(text.contains(letters)) << letters.toStdString() << " in\n" << text.left(3000).toStdString();
        return text;
    }

    // Static, so the folder and the shapes outlive each test fixture object.
    static std::unique_ptr<QTemporaryDir> dir_;
    static QList<Shape> shapes_;
};

std::unique_ptr<QTemporaryDir> WebMap::dir_;
QList<Shape> WebMap::shapes_;

} // namespace

// Queries through the templates (nquery and GetFeatureInfo in HTML) answer in one declared charset
// with every letter right: the header once, a row per sample found.
TEST_F(WebMap, QueriesInHtmlAreUtf8AndSaySo)
{
    for (const Shape& shape : shapes_) {
        SCOPED_TRACE(shape.label.toStdString());
        // mapext covers the whole map extent, so nquery should find every sample.
        const QString extent = test::mapFileExtent(shape.mapPath);
        const QString all = checkHtml(
            shape,
            ask(shape,
                QStringLiteral("mode=nquery&qlayer=%1&mapext=%2").arg(queryText(layerName(shape)), queryText(extent))));
        // Each template row ends with CRLF. One row per sample shows that no sample was dropped or
        // repeated.
        EXPECT_EQ(all.count(QStringLiteral("<tr>\r\n")), shape.samples.size());
        // The script appears once, so the header template was emitted once for the whole answer.
        EXPECT_EQ(all.count(QStringLiteral("function FormatNumber(")), 1);

        // A click on the first sample, on its own day, must find at least that sample. Other
        // samples at the same place and day may add rows.
        const Sample& first = shape.samples.first();
        const QString clicked =
            checkHtml(shape, ask(shape, featureInfo(shape, first.x, first.y, QStringLiteral("text/html"),
                                                    QStringLiteral("&TIME=") + first.day)));
        EXPECT_GE(clicked.count(QStringLiteral("<tr>\r\n")), 1);
        EXPECT_EQ(clicked.count(QStringLiteral("function FormatNumber(")), 1);
    }
}

// Capabilities, GML and GeoJSON are well-formed UTF-8 for every shape, with the names and titles a
// client shows, one feature per record.
TEST_F(WebMap, EveryOgcAnswerIsWellFormed)
{
    // Passed to xmlProblem with each body, where an empty result means no problem was found.
    const QString folder = dir_->path();
    for (const Shape& shape : shapes_) {
        SCOPED_TRACE(shape.label.toStdString());
        const QString layer = layerName(shape);
        // The layer name must be a plain identifier even when the parameter's identifier holds
        // '%', '+' or non-ASCII letters.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$")).match(layer).hasMatch())
            << layer.toStdString();

        const test::CgiAnswer capabilities =
            ask(shape, QStringLiteral("SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities"));
        EXPECT_EQ(test::xmlProblem(capabilities.body, folder).toStdString(), "");
        const QString xml = QString::fromUtf8(capabilities.body);
        QStringList names;
        static const QRegularExpression name(QStringLiteral("<Name>([^<]*)</Name>"));
        for (const QRegularExpressionMatch& match : name.globalMatch(xml))
            names << match.captured(1);
        // Exactly one Name equals the layer's, so the map's own Name must differ from it.
        EXPECT_EQ(names.count(layer), 1) << "the map's name differs from its layer's: "
                                         << names.join(u' ').toStdString();
        // The title is HTML-escaped as it would appear in XML text.
        EXPECT_TRUE(xml.contains(QStringLiteral("<Title>%1</Title>").arg(shape.title.toHtmlEscaped())))
            << shape.title.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("request=GetLegendGraphic"), Qt::CaseInsensitive));
        // Only parameter shapes declare a time dimension.
        EXPECT_EQ(xml.contains(QStringLiteral("<Dimension name=\"time\"")), shape.timed);
        for (const char* system : {"EPSG:20790", "EPSG:3763", "EPSG:4258", "EPSG:4326", "EPSG:3857"})
            EXPECT_TRUE(xml.contains(QStringLiteral("<CRS>%1</CRS>").arg(QLatin1String(system)))) << system;

        const Sample& first = shape.samples.first();
        const test::CgiAnswer gml =
            ask(shape, featureInfo(shape, first.x, first.y, QStringLiteral("application/vnd.ogc.gml"),
                                   QStringLiteral("&TIME=") + first.day));
        EXPECT_EQ(test::xmlProblem(gml.body, folder).toStdString(), "");
        // A feature element matches once as its opening tag and once as its closing tag, so two
        // matches mean at least one feature.
        EXPECT_GE(gml.body.count("_feature>"), 2) << gml.body.constData();

        const test::CgiAnswer features = ask(
            shape, QStringLiteral("SERVICE=WFS&VERSION=1.1.0&REQUEST=GetFeature&TYPENAME=%1").arg(queryText(layer)));
        EXPECT_EQ(test::xmlProblem(features.body, folder).toStdString(), "");
        // Without a filter, WFS returns the whole layer: one featureMember per record.
        EXPECT_EQ(features.body.count("<gml:featureMember>"), shape.samples.size());
        EXPECT_EQ(features.body.count("<ms:DATA>" + first.day.toLatin1() + "</ms:DATA>") > 0, true)
            << "the day as a date";
        // Every feature has an id of its own (GML 3 ids are XML IDs: no two alike in a document).
        static const QRegularExpression id(QStringLiteral("<ms:[^ >]+ gml:id=\"([^\"]+)\""));
        QSet<QString> ids;
        for (const QRegularExpressionMatch& match : id.globalMatch(QString::fromUtf8(features.body)))
            ids.insert(match.captured(1));
        EXPECT_EQ(ids.size(), shape.samples.size());
        // Every gml:id in the document, on geometries as well as on features, must be unique.
        static const QRegularExpression anyId(QStringLiteral("gml:id=\"([^\"]+)\""));
        QStringList allIds;
        for (const QRegularExpressionMatch& match : anyId.globalMatch(QString::fromUtf8(features.body)))
            allIds << match.captured(1);
        EXPECT_EQ(QSet<QString>(allIds.begin(), allIds.end()).size(), allIds.size()) << "an id given twice";

        const test::CgiAnswer json =
            ask(shape, QStringLiteral("SERVICE=WFS&VERSION=1.1.0&REQUEST=GetFeature&TYPENAME=%1&OUTPUTFORMAT=%2")
                           .arg(queryText(layer), queryText(QStringLiteral("application/json"))));
        EXPECT_TRUE(json.contentType.startsWith(QStringLiteral("application/json"))) << json.contentType.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.body, &error);
        // A fatal assertion, because the checks that follow need a parsed document.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        const QJsonArray jsonFeatures = document.object().value(QStringLiteral("features")).toArray();
        EXPECT_EQ(jsonFeatures.size(), shape.samples.size());
        // Every field, the day too.
        for (const QJsonValue& feature : jsonFeatures) {
            const QJsonObject properties = feature.toObject().value(QStringLiteral("properties")).toObject();
            // DATA must arrive as a YYYY-MM-DD string, not as the eight digits stored in the .dbf.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"))
                            .match(properties.value(QStringLiteral("DATA")).toString())
                            .hasMatch())
                << QJsonDocument(properties).toJson().toStdString();
        }
    }
}

// GetMap draws the points in every system offered; the legend holds the class colours and the
// grey of the stand-ins.
TEST_F(WebMap, MapsAndLegendsAreDrawn)
{
    struct System {
        const char* code;
        double minX, minY, maxX, maxY; // the whole sample, in that system (WMS 1.1.1 axis order)
    };
    for (const Shape& shape : shapes_) {
        SCOPED_TRACE(shape.label.toStdString());
        const QString layer = queryText(layerName(shape));
        // The shape's own system uses the map's extent. The others use fixed boxes in their own
        // units, with x first.
        const QList<System> systems{
            {"EPSG:20790", shape.minX, shape.minY, shape.maxX, shape.maxY},
            {"EPSG:4326", -10.5, 36.5, -6, 42.5},
            {"EPSG:3857", -1170000, 4370000, -670000, 5240000},
            {"EPSG:3763", -120000, -310000, 170000, 280000},
        };
        for (const System& system : systems) {
            SCOPED_TRACE(system.code);
            const test::CgiAnswer map =
                ask(shape, QStringLiteral("SERVICE=WMS&VERSION=1.1.1&REQUEST=GetMap&LAYERS=%1&STYLES=&SRS=%2&"
                                          "BBOX=%3,%4,%5,%6&WIDTH=400&HEIGHT=400&FORMAT=image/png")
                               .arg(layer, QLatin1String(system.code))
                               .arg(system.minX, 0, 'f', 6)
                               .arg(system.minY, 0, 'f', 6)
                               .arg(system.maxX, 0, 'f', 6)
                               .arg(system.maxY, 0, 'f', 6));
            // An error comes back as text, and the first part of it is shown.
            ASSERT_EQ(map.contentType.toStdString(), "image/png") << map.body.left(800).constData();
            const QImage image = QImage::fromData(map.body, "PNG");
            ASSERT_FALSE(image.isNull());
            // More than 20 non-white pixels count as points drawn.
            EXPECT_GT(drawnPixels(image), 20) << "no point was drawn";
        }

        const test::CgiAnswer legend = ask(
            shape,
            QStringLiteral("SERVICE=WMS&VERSION=1.1.1&REQUEST=GetLegendGraphic&LAYER=%1&FORMAT=image/png").arg(layer));
        ASSERT_EQ(legend.contentType.toStdString(), "image/png") << legend.body.left(800).constData();
        const QImage image = QImage::fromData(legend.body, "PNG");
        ASSERT_FALSE(image.isNull());
        // Each class colour must appear somewhere in the legend image, along with the extra colour
        // checked next.
        for (int k = 0; k < ValueClasses::kMostClasses; ++k)
            EXPECT_TRUE(holdsColour(image, ValueClasses::colour(k))) << "class " << k;
        EXPECT_TRUE(holdsColour(image, ValueClasses::standInColour()));
    }
}

// WMS TIME selects exactly the samples of that day; without it, the latest day. WFS filters by day.
TEST_F(WebMap, TimeSelectsTheSamplesOfThatDay)
{
    for (const Shape& shape : shapes_) {
        // Campaign shapes have no time dimension and are skipped.
        if (!shape.timed)
            continue;
        SCOPED_TRACE(shape.label.toStdString());
        // The place sampled most, and each of its days.
        QHash<std::pair<double, double>, int> visits;
        for (const Sample& sample : shape.samples)
            ++visits[{sample.x, sample.y}];
        auto most = visits.cbegin();
        // On a tie, the first place met in hash order is kept.
        for (auto at = visits.cbegin(); at != visits.cend(); ++at)
            if (at.value() > most.value())
                most = at;
        const auto [x, y] = most.key();
        QMap<QString, int> days;
        QString latest;
        for (const Sample& sample : shape.samples) {
            if (sample.x == x && sample.y == y)
                ++days[sample.day];
            // YYYY-MM-DD strings order like dates, and the empty start is below any date.
            latest = std::max(latest, sample.day);
        }
        // The chosen place needs more than one day, or TIME could not be shown to choose between
        // them.
        ASSERT_GT(days.size(), 1);
        for (auto day = days.cbegin(); day != days.cend(); ++day) {
            const test::CgiAnswer answer =
                ask(shape, featureInfo(shape, x, y, QStringLiteral("application/vnd.ogc.gml"),
                                       QStringLiteral("&TIME=") + day.key()));
            // Halving the matches gives the number of features; for example, six matches for three
            // samples.
            EXPECT_EQ(answer.body.count("_feature>") / 2, day.value()) << day.key().toStdString();
            // Every feature returned must carry the requested day.
            EXPECT_EQ(answer.body.count("<DATA>" + day.key().toLatin1() + "</DATA>"), day.value());
        }
        const test::CgiAnswer byDefault =
            ask(shape, featureInfo(shape, x, y, QStringLiteral("application/vnd.ogc.gml")));
        // With no TIME, the latest day of the whole shape is used. If that day has no sample at
        // this place, value gives 0, and so does the answer.
        EXPECT_EQ(byDefault.body.count("_feature>") / 2, days.value(latest)) << latest.toStdString();

        // WFS filters by the day too, with a period of one day (FES 2.0 During) on DATA.
        QMap<QString, int> everyDay;
        for (const Sample& sample : shape.samples)
            ++everyDay[sample.day];
        for (auto at = everyDay.cbegin(); at != everyDay.cend(); ++at) {
            const QString& day = at.key();
            // A period that begins and ends on the same day covers just that day.
            const QString filter =
                QStringLiteral("<fes:Filter xmlns:fes=\"http://www.opengis.net/fes/2.0\" "
                               "xmlns:gml=\"http://www.opengis.net/gml/3.2\"><fes:During><fes:ValueReference>DATA"
                               "</fes:ValueReference><gml:TimePeriod gml:id=\"day\"><gml:beginPosition>%1"
                               "</gml:beginPosition><gml:endPosition>%1</gml:endPosition></gml:TimePeriod>"
                               "</fes:During></fes:Filter>")
                    .arg(day);
            // RESULTTYPE=hits asks only for the count, which is read from numberMatched and
            // compared with the samples of that day.
            const test::CgiAnswer hits = ask(shape, QStringLiteral("SERVICE=WFS&VERSION=2.0.0&REQUEST=GetFeature&"
                                                                   "TYPENAMES=%1&RESULTTYPE=hits&FILTER=%2")
                                                        .arg(queryText(layerName(shape)), queryText(filter)));
            EXPECT_TRUE(hits.body.contains(QStringLiteral("numberMatched=\"%1\"").arg(at.value()).toLatin1()))
                << day.toStdString() << ": " << hits.body.left(600).toStdString();
        }
    }
}
