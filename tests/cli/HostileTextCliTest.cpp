// Database text that would be MapServer syntax stays text in what a run publishes: MapServer 8
// reads every name, title and unit of the map file back as the database holds it, and the query
// templates show them without running any of them.
#include "MapServerProbe.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/output/MapFile.h"
#include "core/output/MapNames.h"
#include "core/strings/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace cartolin;

namespace {

struct HostileParameter {
    QString id;
    QString name;
    QString unit;
};

// Gives the fixture's parameter PO4 the identifier, name and unit of the case.
void makeParameterHostile(const QString& database, const HostileParameter& parameter)
{
    const QString connection = QStringLiteral("hostile-") + database;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        const auto exec = [&](const QString& sql, const QVariantList& values) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
            for (const QVariant& value : values)
                query.addBindValue(value);
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        };
        exec(QStringLiteral("UPDATE Parametros SET Nome = ?, Unidades = ? WHERE Parametro_ID = 'PO4'"),
             {parameter.name, parameter.unit});
        for (const QString& table :
             {QStringLiteral("Parametros"), QStringLiteral("Params_Promotores"), QStringLiteral("Analises")})
            exec(QStringLiteral("UPDATE %1 SET Parametro_ID = ? WHERE Parametro_ID = 'PO4'").arg(table),
                 {parameter.id});
    }
    QSqlDatabase::removeDatabase(connection);
}

// The names of the attribute table's fields and its number of records.
std::pair<QStringList, int> dbaseFields(const QString& dbfPath)
{
    DBFHandle dbf = DBFOpen(QFile::encodeName(dbfPath).constData(), "rb");
    if (!dbf)
        return {};
    QStringList names;
    for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf, i, name, nullptr, nullptr);
        names << decodeWindows1252(QByteArray(name));
    }
    const int records = DBFGetRecordCount(dbf);
    DBFClose(dbf);
    return {names, records};
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(HostileText, MapServerReadsEveryNameTitleAndUnitBackAsTheDatabaseHoldsIt)
{
    if (!test::mapServerInstalled())
        GTEST_SKIP() << "MapServer 8 (mapserver-bin, cgi-mapserver) is not installed";
    const QList<HostileParameter> cases{
        {QStringLiteral("PO4"), QStringLiteral("x\\"), QStringLiteral("END DATA \"ANYFILE\" METADATA #")},
        {QStringLiteral("PO4\""), QStringLiteral("Fosfatos \"totais\""), QStringLiteral("mg/l")},
        {QStringLiteral("END DATA \"ANYFILE\" METADATA #"), QStringLiteral("INCLUDE \"/etc/passwd\""),
         QStringLiteral("x\\\"")},
        {QStringLiteral("PO4'"), QStringLiteral("Temperatura da água\nsegunda linha"), QStringLiteral("'#'\r\t")},
        {QStringLiteral("x\\"), QStringLiteral("100% a+b"),
         QStringLiteral("[include src=/etc/passwd] [metadata_ows_title]")},
        {QStringLiteral("água+%"), QStringLiteral("</script><script>alert(1)</script>"), QStringLiteral("\\")},
    };
    for (const HostileParameter& parameter : cases) {
        SCOPED_TRACE(
            (parameter.id + QLatin1Char('|') + parameter.name + QLatin1Char('|') + parameter.unit).toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString database = test::makeSqliteFromScript(dir);
        ASSERT_NO_FATAL_FAILURE(makeParameterHostile(database, parameter));
        const QString shapes = dir.filePath(QStringLiteral("site/Shapes"));
        const QString templates = dir.filePath(QStringLiteral("site/Templates"));
        ASSERT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));
        const test::CliOutcome made =
            test::runCli(test::parameterRunArguments(database, parameter.id, shapes, templates));
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

        const QStringList maps = QDir(shapes).entryList({QStringLiteral("*.map")}, QDir::Files);
        ASSERT_EQ(maps.size(), 1);
        const QString shape = maps.first().chopped(4);
        const QString mapPath = QDir(shapes).filePath(maps.first());
        const auto [fields, records] = dbaseFields(QDir(shapes).filePath(shape + QStringLiteral(".dbf")));
        ASSERT_GE(fields.size(), 2);
        ASSERT_GT(records, 1);
        const test::MapServerProbe mapserver(dir.filePath(QStringLiteral("site")));

        const test::ToolOutcome drawn = mapserver.draw(mapPath, dir.filePath(QStringLiteral("map.png")));
        EXPECT_EQ(drawn.exitCode, 0) << drawn.err.constData();
        // The layer is served under a plain name; the map and the layer carry the parameter's
        // name and unit as their title (line ends as XML reads them).
        const QString layer = servedLayerName(shape);
        const QString title = parameter.name + QStringLiteral(" [") + parameter.unit + QStringLiteral("]");
        QString titleRead = title;
        titleRead.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QList<std::pair<QString, QString>> layers = mapserver.wmsLayers(mapPath);
        ASSERT_EQ(layers.size(), 2) << "the map and its one layer";
        EXPECT_EQ(layers[0].first.toStdString(), mapName(shape).toStdString());
        EXPECT_EQ(layers[1].first.toStdString(), layer.toStdString());
        for (const auto& [name, shown] : layers)
            EXPECT_EQ(shown.toStdString(), titleRead.toStdString());

        // Our own templates, through the query page: the header is sent as it stands in UTF-8,
        // none of the text in it taken for a tag, and a row for every record of our data.
        const QString extent = test::mapFileExtent(mapPath);
        const test::ToolOutcome answer = mapserver.query(mapPath, layer, extent);
        ASSERT_EQ(answer.exitCode, 0) << answer.err.constData();
        const QByteArray header = readFile(QDir(templates).filePath(shape + QStringLiteral("_Header.html")));
        EXPECT_TRUE(answer.out.contains(decodeWindows1252(header.mid(header.indexOf('\n') + 1)).toUtf8()))
            << answer.out.constData();
        EXPECT_EQ(answer.out.count("<tr>\r\n"), records) << answer.out.constData();

        const QStringList keys{titleKey(fields[0]), unitKey(fields[0]), titleKey(fields[1]), unitKey(fields[1]),
                               QStringLiteral("ows_title")};
        const QStringList expected{parameter.name, parameter.unit, QStringLiteral("Prof."), QStringLiteral("m"), title};
        QByteArray page;
        const QHash<QString, QString> metadata = mapserver.layerMetadata(
            mapPath, layer, extent, QDir(templates).filePath(shape + QStringLiteral("_Header.html")), keys, &page);
        for (qsizetype k = 0; k < keys.size(); ++k)
            EXPECT_EQ(metadata.value(keys[k], QStringLiteral("(missing)")).toStdString(), expected[k].toStdString())
                << keys[k].toStdString() << "\n"
                << page.constData();
    }
}
