// Shapefiles published as tables of a PostGIS database on the test server (CARTOLIN_TEST_PG_URI),
// read back by GDAL beside the shapefile itself: the same records, field by field. Faults made to
// happen on the server (the connection ended mid-shape, a reader holding the table, a role without
// rights on the schema) leave the earlier table whole and say why.
#include "MapServerProbe.h"
#include "TestHelpers.h"

#include "ScopedNumericLocale.h"
#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/PostgresAdmin.h"
#include "core/database/PostgresConnection.h"
#include "core/publish/PostgisPublisher.h"
#include "core/strings/Windows1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <functional>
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

struct Field {
    const char* name;
    char type; // 'C', 'N' or 'D'
    int width;
    int decimals;
};

struct Record {
    double x, y;
    QStringList values; // as text; empty: no value
};

struct Shape {
    QString name;
    QList<Field> fields;
    QList<Record> records;
};

// Writes NAME.shp, .shx, .dbf and a .cpg naming Windows-1252 in folder.
void writeShape(const QString& folder, const Shape& shape)
{
    // As the run writes them: decimal points whatever the locale (shapelib formats numbers with the
    // C library's, and some passes of the suite run under a decimal-comma locale).
    const test::ScopedNumericLocale decimalPoint("C");
    const QByteArray base = QFile::encodeName(QDir(folder).filePath(shape.name));
    SHPHandle shp = SHPCreate(base.constData(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(base.constData());
    ASSERT_TRUE(shp && dbf);
    for (const Field& field : shape.fields) {
        if (field.type == 'D')
            DBFAddNativeFieldType(dbf, field.name, 'D', 8, 0);
        else
            DBFAddField(dbf, field.name, field.type == 'N' ? FTDouble : FTString, field.width, field.decimals);
    }
    for (int r = 0; r < shape.records.size(); ++r) {
        const Record& record = shape.records.at(r);
        double x = record.x, y = record.y;
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        for (int f = 0; f < shape.fields.size(); ++f) {
            const QString value = record.values.value(f);
            if (value.isEmpty())
                DBFWriteNULLAttribute(dbf, r, f);
            else if (shape.fields.at(f).type == 'N')
                DBFWriteDoubleAttribute(dbf, r, f, value.toDouble());
            else if (shape.fields.at(f).type == 'D')
                DBFWriteAttributeDirectly(dbf, r, f, value.toLatin1().data());
            else {
                QByteArray bytes(value.size() + 1, '\0');
                int replaced = 0;
                encodeWindows1252(value, bytes.data(), value.size(), replaced);
                DBFWriteStringAttribute(dbf, r, f, bytes.constData());
            }
        }
    }
    SHPClose(shp);
    DBFClose(dbf);
    QFile cpg(QString::fromLocal8Bit(base) + QStringLiteral(".cpg"));
    ASSERT_TRUE(cpg.open(QIODevice::WriteOnly));
    cpg.write("1252");
}

// The measures of a water sample, as a parameter shape holds them.
Shape sampleShape(const QString& name, double shift = 0)
{
    const QList<Field> fields = {{"NH4", 'N', 10, 3},   {"OD%", 'N', 8, 2},  {"COUNT", 'N', 6, 0},
                                 {"LOCAL", 'C', 30, 0}, {"DATA", 'D', 8, 0}, {"NOTA\x89", 'C', 12, 0}};
    return {name,
            fields,
            {{-89012.5 + shift, 123456.25, {"0.125", "95.5", "12", "Ponte da Água", "20240123", "ºC µ ‰"}},
             {-88000.0, 124000.0, {"-99.990", "-3.25", "0", "Foz", "20231231", ""}},
             {-87000.75, 125000.5, {"", "", "", "", "", "sem valor"}},
             {-86000.0, 126000.0, {"123456.789", "0.01", "99999", "Çedofeita, \"Norte\"", "20000101", "x"}}}};
}

// psql's answer to sql on the database of uri, fields separated by '|'.
QString psql(const QString& uri, const QString& sql)
{
    const test::ToolOutcome outcome =
        runTool(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-v"),
                                         QStringLiteral("ON_ERROR_STOP=1"), uri, QStringLiteral("-c"), sql});
    EXPECT_EQ(outcome.exitCode, 0) << sql.toStdString() << ": " << outcome.err.toStdString();
    return QString::fromUtf8(outcome.out).trimmed();
}

// A name as SQL quotes it.
QString quoted(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// GDAL's connection string for the database of uri (its password from PGPASSWORD).
QString gdalConnection(const QString& uri)
{
    const PostgresUri parts = parsePostgresUri(uri);
    return QStringLiteral("PG:host=%1 port=%2 dbname=%3 user=%4")
        .arg(parts.host)
        .arg(parts.port)
        .arg(parts.databaseName, parts.user);
}

// Every record as CSV, with its point, as GDAL reads it: from a shapefile, or from a table through
// a query that names the shapefile's fields in its order.
QString csvOf(const QStringList& source)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("CSV"), QStringLiteral("/vsistdout/")};
    args << source << QStringLiteral("-lco") << QStringLiteral("GEOMETRY=AS_XY");
    const test::ToolOutcome outcome = runTool(QStringLiteral("ogr2ogr"), args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    return QString::fromUtf8(outcome.out);
}

QString shapefileCsv(const QString& folder, const QString& name)
{
    return csvOf({QDir(folder).filePath(name + QStringLiteral(".shp"))});
}

QString tableCsv(const QString& uri, const QString& schema, const Shape& shape)
{
    QStringList columns;
    for (const Field& field : shape.fields)
        columns << quoted(decodeWindows1252(QByteArray(field.name)));
    columns << QStringLiteral("geom");
    return csvOf({gdalConnection(uri), QStringLiteral("-sql"),
                  QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY gid")
                      .arg(columns.join(QStringLiteral(", ")), quoted(schema), quoted(shape.name))});
}

class PostgisPublisherTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "reads the tables back with psql and ogr2ogr, which run on Linux (tests/windows/same-files.sh "
                        "compares what the Windows build publishes)";
#endif
        if (serverUri().isEmpty())
            GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set (scripts/start-test-postgres.sh starts a server)";
        scratch = std::make_unique<ScratchPostgresDatabase>(serverUri());
        psql(scratch->uri(), QStringLiteral("CREATE EXTENSION postgis"));
        ASSERT_TRUE(folder.isValid());
    }

    // The database's URI with the publisher's connection named, so that a test can find it.
    QString publisherUri() const
    {
        return scratch->uri() + QStringLiteral("?application_name=publish_under_test");
    }

    // Writes the shape (then lets damage change its .dbf) and publishes it.
    void publish(PostgisPublisher& publisher, const Shape& shape, int srid = 20790,
                 const std::function<void(DBFHandle)>& damage = {})
    {
        writeShape(folder.path(), shape);
        const QDir dir(folder.path());
        if (damage) {
            DBFHandle dbf =
                DBFOpen(QFile::encodeName(dir.filePath(shape.name + QStringLiteral(".dbf"))).constData(), "rb+");
            ASSERT_NE(dbf, nullptr);
            damage(dbf);
            DBFClose(dbf);
        }
        publisher.publish(shape.name, dir.filePath(shape.name + QStringLiteral(".shp")),
                          dir.filePath(shape.name + QStringLiteral(".dbf")), srid);
    }

    std::unique_ptr<ScratchPostgresDatabase> scratch;
    QTemporaryDir folder;
};

// Each case: a shape under a name and schema that SQL must quote, read back equal to its shapefile,
// with the columns' types and widths of its fields, its points in the system given, an id and a
// spatial index.
TEST_F(PostgisPublisherTest, TablesHoldTheShapefilesRecordsFieldByField)
{
    struct Case {
        QString schema;
        Shape shape;
        int srid;
    };
    const QList<Case> cases = {
        {QStringLiteral("cartolin"), sampleShape(QStringLiteral("NH4")), 20790},
        {QStringLiteral("Ensaio \"q\""), sampleShape(QStringLiteral("NH4+ \"x\"; DROP TABLE y")), 4326},
        {QStringLiteral("cartolin"), {QStringLiteral("Empty"), {{"TEMP", 'N', 8, 2}}, {}}, 3763},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.name.toStdString());
        PostgisPublisher publisher(publisherUri(), c.schema);
        publish(publisher, c.shape, c.srid);
        EXPECT_EQ(tableCsv(scratch->uri(), c.schema, c.shape), shapefileCsv(folder.path(), c.shape.name));

        const QString schema = quoted(c.schema).replace(QLatin1Char('\''), QLatin1String("''"));
        const QString table = QStringLiteral("'%1.%2'").arg(schema, quoted(c.shape.name));
        QStringList expected{QStringLiteral("gid|integer||32|0|"), QStringLiteral("geom|USER-DEFINED||||")};
        for (const Field& field : c.shape.fields) {
            const QString name = decodeWindows1252(QByteArray(field.name)); // "NOTA‰"
            if (field.type == 'N')
                expected << QStringLiteral("%1|numeric||%2|%3|").arg(name).arg(field.width).arg(field.decimals);
            else if (field.type == 'D')
                expected << name + QStringLiteral("|date|||0|");
            else
                expected << QStringLiteral("%1|character varying|%2|||").arg(name).arg(field.width);
        }
        EXPECT_EQ(psql(scratch->uri(),
                       QStringLiteral("SELECT column_name, data_type, character_maximum_length, numeric_precision, "
                                      "coalesce(numeric_scale, datetime_precision), '' FROM information_schema.columns "
                                      "WHERE table_schema = '%1' AND table_name = '%2' ORDER BY ordinal_position")
                           .arg(QString(c.schema).replace(QLatin1Char('\''), QLatin1String("''")),
                                QString(c.shape.name).replace(QLatin1Char('\''), QLatin1String("''"))))
                      .split(QLatin1Char('\n'))
                      .join(QLatin1Char('\n'))
                      .toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(psql(scratch->uri(), QStringLiteral("SELECT type, srid FROM geometry_columns WHERE f_table_schema = "
                                                      "'%1' AND f_table_name = '%2'")
                                           .arg(QString(c.schema).replace(QLatin1Char('\''), QLatin1String("''")),
                                                QString(c.shape.name).replace(QLatin1Char('\''), QLatin1String("''")))),
                  QStringLiteral("POINT|%1").arg(c.srid));
        EXPECT_EQ(
            psql(scratch->uri(),
                 QStringLiteral("SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN "
                                "pg_am a ON a.oid = c.relam WHERE i.indrelid = %1::regclass AND a.amname = 'gist'")
                     .arg(table)),
            QStringLiteral("1"));
        EXPECT_EQ(psql(scratch->uri(), QStringLiteral("SELECT count(DISTINCT gid) = count(*) FROM %1.%2")
                                           .arg(quoted(c.schema), quoted(c.shape.name))),
                  QStringLiteral("t"));
    }
}

// Published again, a shape's table holds the new records alone, under the names of the first
// (its indexes too), and nothing of the temporary table stays.
TEST_F(PostgisPublisherTest, PublishingAgainReplacesTheTableWhole)
{
    PostgisPublisher publisher(publisherUri());
    publish(publisher, sampleShape(QStringLiteral("NO3")));
    const QString objects =
        QStringLiteral("SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class c JOIN pg_namespace n ON "
                       "n.oid = c.relnamespace WHERE nspname = 'cartolin'");
    const QString first = psql(scratch->uri(), objects);
    EXPECT_EQ(first, QStringLiteral("NO3,NO3_geom_idx,NO3_pkey"));

    Shape changed = sampleShape(QStringLiteral("NO3"), 500);
    changed.records.removeLast();
    publish(publisher, changed);
    EXPECT_EQ(tableCsv(scratch->uri(), QStringLiteral("cartolin"), changed), shapefileCsv(folder.path(), "NO3"));
    EXPECT_EQ(psql(scratch->uri(), objects), first);
}

// Each fault is made to happen while a shape is published over its earlier table: the publish
// fails with the server's reason, and the earlier table is as it was, with no temporary table left.
TEST_F(PostgisPublisherTest, AFailedPublishLeavesTheEarlierTableWhole)
{
    const QString role = QStringLiteral("publisher_without_rights_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("S3cret#word");
    struct Fault {
        const char* what;
        // Readies the fault; returns the URI to publish through.
        std::function<QString()> prepare;
        QStringList reasons; // one of them is in the message
        std::function<void(DBFHandle)> damage = {};
    };
    std::unique_ptr<Database> reader;
    const QList<Fault> faults = {
        {"the server ends the connection during the copy",
         [&]() { return publisherUri(); },
         {QStringLiteral("terminating connection due to administrator command"),
          QStringLiteral("server closed the connection unexpectedly")}},
        {"a reader holds the table",
         [&]() {
             reader = std::make_unique<Database>();
             connectPostgres(*reader, scratch->uri());
             reader->beginTransaction();
             reader->scalar({QStringLiteral("SELECT count(*) FROM cartolin.\"PO4\""), {}, QStringLiteral("reading")});
             return publisherUri();
         },
         {QStringLiteral("canceling statement due to lock timeout")}},
        {"the role may not create tables in the schema",
         [&]() {
             psql(scratch->uri(), QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'; GRANT USAGE ON SCHEMA cartolin "
                                                 "TO %1; GRANT SELECT ON ALL TABLES IN SCHEMA cartolin TO %1")
                                      .arg(role, password));
             const PostgresUri parts = parsePostgresUri(scratch->uri());
             return QStringLiteral("postgresql://%1:%2@%3:%4/%5")
                 .arg(role, QString::fromUtf8(QUrl::toPercentEncoding(password)), parts.host)
                 .arg(parts.port)
                 .arg(parts.databaseName);
         },
         {QStringLiteral("permission denied for schema cartolin")}},
        {"a number in the .dbf cannot be read",
         [&]() { return publisherUri(); },
         {QStringLiteral("record 3, field NH4: '12x' is not a number")},
         [](DBFHandle dbf) { DBFWriteAttributeDirectly(dbf, 2, 0, const_cast<char*>("12x")); }},
    };
    const Shape earlier = sampleShape(QStringLiteral("PO4"));
    {
        PostgisPublisher first(publisherUri());
        publish(first, earlier);
    }
    const QString earlierCsv = tableCsv(scratch->uri(), QStringLiteral("cartolin"), earlier);
    ASSERT_FALSE(earlierCsv.isEmpty());
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const QString uri = fault.prepare();
        PostgisPublisher faulty(uri);
        faulty.setLockWaitMilliseconds(300);
        if (QByteArray(fault.what).contains("ends the connection"))
            faulty.setRecordObserver([&](int record) {
                if (record == 2)
                    psql(scratch->uri(), QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM "
                                                        "pg_stat_activity WHERE application_name = "
                                                        "'publish_under_test' AND datname = current_database()"));
            });
        Shape changed = sampleShape(QStringLiteral("PO4"), 700);
        QString message;
        try {
            publish(faulty, changed, 20790, fault.damage);
        } catch (const Error& error) {
            message = error.message();
        }
        ASSERT_FALSE(message.isEmpty()) << "the publish did not fail";
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot publish 'PO4' to postgresql://")))
            << message.toStdString();
        EXPECT_TRUE(std::any_of(fault.reasons.begin(), fault.reasons.end(), [&](const QString& reason) {
            return message.contains(reason);
        })) << message.toStdString();
        EXPECT_FALSE(message.contains(password)) << message.toStdString();
        if (reader) {
            // The reader still sees the table it holds, then lets it go.
            EXPECT_EQ(
                reader->scalar({QStringLiteral("SELECT count(*) FROM cartolin.\"PO4\""), {}, QStringLiteral("reading")})
                    .value_or(QVariant())
                    .toInt(),
                earlier.records.size());
            reader->rollback();
            reader.reset();
        }
        EXPECT_EQ(tableCsv(scratch->uri(), QStringLiteral("cartolin"), earlier), earlierCsv);
        EXPECT_EQ(
            psql(scratch->uri(), QStringLiteral("SELECT count(*) FROM pg_class WHERE relname LIKE 'cartolin_new%'")),
            QStringLiteral("0"));
    }
    psql(scratch->uri(), QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

// After a connection the server ended, the same publisher connects again for the next shape.
TEST_F(PostgisPublisherTest, TheNextShapeIsPublishedAfterTheServerEndedTheConnection)
{
    PostgisPublisher publisher(publisherUri());
    publisher.connect();
    psql(scratch->uri(), QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE "
                                        "application_name = 'publish_under_test'"));
    const Shape shape = sampleShape(QStringLiteral("Temp"));
    EXPECT_FALSE(test::errorOf([&] { publish(publisher, shape); }).isEmpty());
    publish(publisher, shape);
    EXPECT_EQ(tableCsv(scratch->uri(), QStringLiteral("cartolin"), shape), shapefileCsv(folder.path(), "Temp"));
}

// A database without PostGIS, or a schema the role cannot make, is refused before any shape, saying so.
TEST_F(PostgisPublisherTest, ATargetThatCannotHoldTablesIsRefusedAtOnce)
{
    psql(scratch->uri(), QStringLiteral("DROP EXTENSION postgis"));
    const QString message = test::errorOf([&] { PostgisPublisher(publisherUri()).connect(); });
    EXPECT_TRUE(message.contains(QStringLiteral("has no PostGIS extension"))) << message.toStdString();
    EXPECT_TRUE(message.contains(redactUri(scratch->uri()))) << message.toStdString();
}

} // namespace
