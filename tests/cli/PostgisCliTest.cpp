// Runs of the sample published to PostGIS (`run --publish`) on the test server
// (CARTOLIN_TEST_PG_URI): each table holds its shapefile's records, as GDAL reads both, and
// MapServer serves NAME.map and NAME_postgis.map with the same answers. A publish the server
// refuses stops the run with the server's reason and keeps the files and the earlier table.
#include "MapServerProbe.h"
#include "TestHelpers.h"

#include "core/database/PostgresAdmin.h"
#include "core/database/PostgresConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <shapefil.h>

using namespace cartolin;
using cartolin::test::runTool;

namespace {

QString serverUri()
{
    return qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
}

QString psql(const QString& uri, const QString& sql)
{
    const test::ToolOutcome outcome =
        runTool(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-v"),
                                         QStringLiteral("ON_ERROR_STOP=1"), uri, QStringLiteral("-c"), sql});
    EXPECT_EQ(outcome.exitCode, 0) << sql.toStdString() << ": " << outcome.err.toStdString();
    return QString::fromUtf8(outcome.out).trimmed();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of a .dbf, in order, as SQL names them.
QStringList quotedFields(const QString& dbfPath)
{
    QStringList fields;
    DBFHandle dbf = DBFOpen(QFile::encodeName(dbfPath).constData(), "rb");
    EXPECT_NE(dbf, nullptr) << dbfPath.toStdString();
    for (int f = 0; dbf && f < DBFGetFieldCount(dbf); ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf, f, name, nullptr, nullptr);
        fields << QLatin1Char('"') + QString::fromLatin1(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                      QLatin1Char('"');
    }
    if (dbf)
        DBFClose(dbf);
    return fields;
}

QString csvOf(const QStringList& source)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("CSV"), QStringLiteral("/vsistdout/")};
    args << source << QStringLiteral("-lco") << QStringLiteral("GEOMETRY=AS_XY");
    const test::ToolOutcome outcome = runTool(QStringLiteral("ogr2ogr"), args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    return QString::fromUtf8(outcome.out);
}

// A decimal number as its value, any other text as it is (see htmlRows).
QString sameNumber(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    return decimal.match(text).hasMatch() ? QString::number(text.toDouble(), 'g', 15) : text;
}

// The features of a GML answer, each as its id and its fields' text, sorted: the same records
// whatever order each source gives them.
QStringList gmlFeatures(const QByteArray& gml)
{
    static const QRegularExpression member(QStringLiteral("<gml:featureMember>(.*?)</gml:featureMember>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression value(QStringLiteral("<ms:([A-Za-z0-9_.-]+)>([^<]*)</ms:\\1>"));
    QStringList features;
    for (const QRegularExpressionMatch& m : member.globalMatch(QString::fromUtf8(gml))) {
        static const QRegularExpression id(QStringLiteral("gml:id=\"([^\"]*)\""));
        QStringList fields{QStringLiteral("id=") + id.match(m.captured(1)).captured(1)};
        for (const QRegularExpressionMatch& v : value.globalMatch(m.captured(1)))
            fields << v.captured(1) + QLatin1Char('=') + sameNumber(v.captured(2));
        features << fields.join(QLatin1Char(';'));
    }
    features.sort();
    return features;
}

// The lines of an HTML or XML answer, sorted, each decimal number as its value: a table column keeps the
// decimals its .dbf field declares (-99.9900), where the .dbf may hold fewer to fit its width
// (-99.990); the page shows both alike.
QStringList htmlRows(const QByteArray& html)
{
    static const QRegularExpression decimal(QStringLiteral("(['>])(-?[0-9]+\\.[0-9]+)(['<])"));
    QStringList rows;
    for (QString row : QString::fromUtf8(html).split(QLatin1Char('\n'))) {
        QString same;
        qsizetype done = 0;
        for (const QRegularExpressionMatch& m : decimal.globalMatch(row)) {
            same += row.mid(done, m.capturedStart() - done) + m.captured(1) + sameNumber(m.captured(2)) + m.captured(3);
            done = m.capturedEnd();
        }
        rows << same + row.mid(done);
    }
    rows.sort();
    return rows;
}

// The lines of one list missing from the other, for a failure's message.
std::string difference(const QStringList& a, const QStringList& b)
{
    QStringList lines;
    for (const QString& line : a)
        if (!b.contains(line))
            lines << QStringLiteral("- ") + line;
    for (const QString& line : b)
        if (!a.contains(line))
            lines << QStringLiteral("+ ") + line;
    return lines.mid(0, 10).join(QLatin1Char('\n')).toStdString();
}

class PostgisCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (serverUri().isEmpty())
            return;
        scratch_ = std::make_unique<ScratchPostgresDatabase>(serverUri());
        psql(scratch_->uri(), QStringLiteral("CREATE EXTENSION postgis"));
        dir_ = std::make_unique<QTemporaryDir>();
        shapes_ = dir_->filePath(QStringLiteral("site/Shapes"));
        templates_ = dir_->filePath(QStringLiteral("site/Templates"));
        ASSERT_TRUE(QDir().mkpath(shapes_) && QDir().mkpath(templates_));
        const QString sample = dir_->filePath(QStringLiteral("sample.sqlite"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CARTOLIN_SAMPLE_DB), sample));
        const QString kind = QStringLiteral("--kind");
        const QString promoter = QStringLiteral("--promoter");
        for (const QStringList& choice :
             {QStringList{kind, QStringLiteral("parameter"), promoter, QStringLiteral("PELVA"),
                          QStringLiteral("--parameter"), QStringLiteral("Temp")},
              QStringList{kind, QStringLiteral("campaign"), promoter, QStringLiteral("PELVA"),
                          QStringLiteral("--campaign-type"), QStringLiteral("Qualidade Balnear"),
                          QStringLiteral("--day"), QStringLiteral("2024-06-17")}}) {
            const test::CliOutcome made = run(sample, choice, scratch_->uri());
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
            messages_ += made.out;
        }
        ready_ = true;
    }

    static void TearDownTestSuite()
    {
        dir_.reset();
        scratch_.reset();
    }

    static test::CliOutcome run(const QString& database, const QStringList& choice, const QString& target)
    {
        return test::runCli(QStringList{QStringLiteral("run"), QStringLiteral("--database"), database,
                                        QStringLiteral("--system"), QStringLiteral("Ria de São Brás"),
                                        QStringLiteral("--shape-folder"), shapes_, QStringLiteral("--templates-folder"),
                                        templates_, QStringLiteral("--quiet"), QStringLiteral("--publish"), target} +
                            choice);
    }

    void SetUp() override
    {
        if (serverUri().isEmpty())
            GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set (scripts/start-test-postgres.sh starts a server)";
        if (!ready_)
            GTEST_FAIL() << "the runs of the suite failed";
    }

    static QString tableCsv(const QString& shape)
    {
        const PostgresUri parts = parsePostgresUri(scratch_->uri());
        return csvOf(
            {QStringLiteral("PG:host=%1 port=%2 dbname=%3 user=%4")
                 .arg(parts.host)
                 .arg(parts.port)
                 .arg(parts.databaseName, parts.user),
             QStringLiteral("-sql"),
             QStringLiteral("SELECT %1, geom FROM cartolin.\"%2\" ORDER BY gid")
                 .arg(quotedFields(QDir(shapes_).filePath(shape + QStringLiteral(".dbf"))).join(QStringLiteral(", ")),
                      shape)});
    }

    static inline const QStringList kShapes = {QStringLiteral("Temp"), QStringLiteral("QB170624")};
    static std::unique_ptr<ScratchPostgresDatabase> scratch_;
    static std::unique_ptr<QTemporaryDir> dir_;
    static QString shapes_, templates_, messages_;
    static bool ready_;
};

std::unique_ptr<ScratchPostgresDatabase> PostgisCli::scratch_;
std::unique_ptr<QTemporaryDir> PostgisCli::dir_;
QString PostgisCli::shapes_, PostgisCli::templates_, PostgisCli::messages_;
bool PostgisCli::ready_ = false;

// Every shape's table holds its shapefile's records, field by field and point by point, and the
// run says where it published them.
TEST_F(PostgisCli, PublishedTablesHoldTheShapefilesRecords)
{
    for (const QString& shape : kShapes) {
        SCOPED_TRACE(shape.toStdString());
        EXPECT_TRUE(messages_.contains(
            QStringLiteral("Published '%1' to %2 schema cartolin").arg(shape, redactUri(scratch_->uri()))))
            << messages_.toStdString();
        const QString shapefile = csvOf({QDir(shapes_).filePath(shape + QStringLiteral(".shp"))});
        EXPECT_GT(shapefile.count(QLatin1Char('\n')), 2);
        EXPECT_EQ(tableCsv(shape), shapefile);
        // ogrinfo reads the table as a layer of points in the shape's system.
        const PostgresUri parts = parsePostgresUri(scratch_->uri());
        const test::ToolOutcome info =
            runTool(QStringLiteral("ogrinfo"), {QStringLiteral("-so"),
                                                QStringLiteral("PG:host=%1 port=%2 dbname=%3 user=%4")
                                                    .arg(parts.host)
                                                    .arg(parts.port)
                                                    .arg(parts.databaseName, parts.user),
                                                QStringLiteral("cartolin.%1").arg(shape)});
        EXPECT_TRUE(info.out.contains("Geometry: Point")) << info.out.constData() << info.err.constData();
        EXPECT_TRUE(info.out.contains("FID Column = gid")) << info.out.constData();
    }
}

// MapServer answers the same rows from the table as from the shapefile: nquery and
// GetFeatureInfo through the templates, and WFS GML feature values. The map holds no password.
TEST_F(PostgisCli, BothMapsServeTheSameAnswers)
{
    if (!test::mapServerInstalled())
        GTEST_SKIP() << "MapServer 8 (mapserver-bin, cgi-mapserver) is not installed";
    const test::MapServerProbe mapserver(dir_->filePath(QStringLiteral("site")));
    const QString password = qEnvironmentVariable("PGPASSWORD");
    for (const QString& shape : kShapes) {
        SCOPED_TRACE(shape.toStdString());
        const QString fileMap = QDir(shapes_).filePath(shape + QStringLiteral(".map"));
        const QString tableMap = QDir(shapes_).filePath(shape + QStringLiteral("_postgis.map"));
        const QByteArray tableMapText = readFile(tableMap);
        EXPECT_TRUE(tableMapText.contains("CONNECTIONTYPE POSTGIS")) << tableMapText.constData();
        EXPECT_TRUE(password.isEmpty() || !tableMapText.contains(password.toUtf8()));
        EXPECT_FALSE(tableMapText.contains("password"));
        // The folder's page offers both maps.
        const QByteArray page = readFile(QDir(shapes_).filePath(QStringLiteral("index.html")));
        EXPECT_TRUE(page.contains((shape + QStringLiteral(".map")).toUtf8()));
        EXPECT_TRUE(page.contains((shape + QStringLiteral("_postgis.map")).toUtf8()));

        const QString extent = test::mapFileExtent(fileMap);
        const auto answer = [&](const QString& map, const QString& request) {
            const test::ToolOutcome out = mapserver.serve(
                QStringLiteral("map=%1&%2").arg(QString::fromUtf8(QUrl::toPercentEncoding(map)), request));
            EXPECT_EQ(out.exitCode, 0) << out.err.constData();
            return test::cgiAnswer(out.out);
        };
        const auto layerOf = [&](const QString& map) {
            const auto layers = mapserver.wmsLayers(map);
            return layers.size() == 2 ? layers[1].first : QString();
        };
        const QString layer = layerOf(fileMap);
        ASSERT_FALSE(layer.isEmpty());
        EXPECT_EQ(layerOf(tableMap), layer);

        const QString layerText = QString::fromUtf8(QUrl::toPercentEncoding(layer));
        const QString nquery = QStringLiteral("mode=nquery&qlayer=%1&mapext=%2")
                                   .arg(layerText, QString::fromUtf8(QUrl::toPercentEncoding(extent)));
        // A click on the place sampled most, in a square of 200 m.
        const QStringList place =
            psql(scratch_->uri(), QStringLiteral("SELECT ST_X(geom), ST_Y(geom) FROM cartolin.\"%1\" GROUP BY geom "
                                                 "ORDER BY count(*) DESC, 1, 2 LIMIT 1")
                                      .arg(shape))
                .split(QLatin1Char('|'));
        ASSERT_EQ(place.size(), 2);
        const double x = place[0].toDouble(), y = place[1].toDouble();
        const QString featureInfo =
            QStringLiteral("SERVICE=WMS&VERSION=1.1.1&REQUEST=GetFeatureInfo&LAYERS=%1&QUERY_LAYERS=%1&STYLES=&"
                           "SRS=EPSG:20790&BBOX=%2,%3,%4,%5&WIDTH=101&HEIGHT=101&X=50&Y=50&INFO_FORMAT=text/html&"
                           "FEATURE_COUNT=1000")
                .arg(layerText)
                .arg(x - 100, 0, 'f', 3)
                .arg(y - 100, 0, 'f', 3)
                .arg(x + 100, 0, 'f', 3)
                .arg(y + 100, 0, 'f', 3);
        // GetFeatureInfo in GML, on the latest day and on the first (WMS time, for a parameter shape).
        const QString gmlInfo =
            QString(featureInfo).replace(QStringLiteral("text/html"), QStringLiteral("application/vnd.ogc.gml"));
        const QString days =
            psql(scratch_->uri(), QStringLiteral("SELECT min(\"DATA\") FROM cartolin.\"%1\"").arg(shape));
        for (const QString& request : {gmlInfo, gmlInfo + QStringLiteral("&TIME=") + days}) {
            const QStringList fileRows = htmlRows(answer(fileMap, request).body);
            const QStringList tableRows = htmlRows(answer(tableMap, request).body);
            EXPECT_GT(fileRows.filter(QStringLiteral("<DATA>")).size(), 0) << request.toStdString();
            EXPECT_TRUE(tableRows == fileRows) << request.toStdString() << "\n" << difference(fileRows, tableRows);
        }
        const QString wfs = QStringLiteral("SERVICE=WFS&VERSION=1.1.0&REQUEST=GetFeature&TYPENAME=%1").arg(layerText);
        for (const QString& request : {nquery, featureInfo}) {
            const test::CgiAnswer fromFile = answer(fileMap, request);
            const test::CgiAnswer fromTable = answer(tableMap, request);
            EXPECT_EQ(fromTable.contentType, fromFile.contentType);
            EXPECT_TRUE(fromFile.body.contains("FormatData(")) << request.toStdString();
            const QStringList fileRows = htmlRows(fromFile.body), tableRows = htmlRows(fromTable.body);
            EXPECT_TRUE(tableRows == fileRows) << request.toStdString() << "\n" << difference(fileRows, tableRows);
        }
        EXPECT_GT(htmlRows(answer(fileMap, nquery).body).size(), 3);
        const QStringList fileFeatures = gmlFeatures(answer(fileMap, wfs).body);
        EXPECT_GT(fileFeatures.size(), 1);
        const QStringList tableFeatures = gmlFeatures(answer(tableMap, wfs).body);
        EXPECT_TRUE(tableFeatures == fileFeatures) << difference(fileFeatures, tableFeatures);
    }
}

// A role that may read the schema but not create in it: the run stops with the server's reason,
// says the files are complete and in place, and the earlier table stays as it was.
TEST_F(PostgisCli, ARefusedPublishStopsTheRunAndKeepsFilesAndTable)
{
    const QString role = QStringLiteral("cli_reader_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("R3ad#only");
    psql(
        scratch_->uri(),
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'; GRANT USAGE ON SCHEMA cartolin TO %1").arg(role, password));
    const PostgresUri parts = parsePostgresUri(scratch_->uri());
    const QString target = QStringLiteral("postgresql://%1:%2@%3:%4/%5")
                               .arg(role, QString::fromUtf8(QUrl::toPercentEncoding(password)), parts.host)
                               .arg(parts.port)
                               .arg(parts.databaseName);
    const QString before = tableCsv(QStringLiteral("Temp"));
    const test::CliOutcome refused =
        run(dir_->filePath(QStringLiteral("sample.sqlite")),
            {QStringLiteral("--kind"), QStringLiteral("parameter"), QStringLiteral("--promoter"),
             QStringLiteral("PELVA"), QStringLiteral("--parameter"), QStringLiteral("Temp")},
            target);
    psql(scratch_->uri(), QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
    EXPECT_EQ(refused.exitCode, 1);
    const QString said = refused.out + refused.err;
    EXPECT_TRUE(said.contains(QStringLiteral("Cannot publish 'Temp' to postgresql://%1@").arg(role)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("permission denied for schema cartolin"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("'Temp.shp' were completed before the stop and are in place")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(password));
    EXPECT_FALSE(said.contains(QStringLiteral("Published")));
    EXPECT_TRUE(QFile::exists(QDir(shapes_).filePath(QStringLiteral("Temp.shp"))));
    EXPECT_EQ(tableCsv(QStringLiteral("Temp")), before);
}

} // namespace
