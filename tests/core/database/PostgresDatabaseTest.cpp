// The PostgreSQL backend against a real server: CARTOLIN_TEST_PG_URI names a database on it
// (scripts/start-test-postgres.sh starts one). Without it these tests are skipped. Each test
// works in a database of its own, created and dropped around it.
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/catalogue/ShapeRegistration.h"
#include "core/database/Database.h"
#include "core/database/DatabaseCopy.h"
#include "core/database/PostgresAdmin.h"
#include "core/database/PostgresConnection.h"
#include "core/database/Schema.h"
#include "core/job/ShapeJob.h"
#include "core/wizard/WizardQueries.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace cartolin;

namespace {

QString serverUri()
{
    return qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
}

#define SKIP_WITHOUT_SERVER()                                                                                          \
    if (serverUri().isEmpty())                                                                                         \
    GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against"

// The fixture's SQL twin, converted into a new database of its own on the server.
class PostgresFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        SKIP_WITHOUT_SERVER();
        scratch = std::make_unique<ScratchPostgresDatabase>(serverUri());
        twinPath = test::makeSqliteFromScript(dir);
        convertDatabase(twinPath, scratch->uri());
        db.open(scratch->uri());
    }
    void TearDown() override
    {
        db.close();
        scratch.reset();
    }

    QTemporaryDir dir;
    QString twinPath;
    std::unique_ptr<ScratchPostgresDatabase> scratch;
    Database db;
};

QStringList sortedRows(Database& db, const QString& table)
{
    QSqlQuery query(db.handle());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
    QStringList rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << test::comparableText(query.value(i));
        rows << row.join(QStringLiteral(" | "));
    }
    rows.sort();
    return rows;
}

} // namespace

TEST_F(PostgresFixture, OpensWritableAndShowsTheUriWithoutPassword)
{
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.kind(), Database::Kind::PostgreSQL);
    EXPECT_FALSE(db.isReadOnly());
    EXPECT_EQ(db.displayName(), redactUri(scratch->uri()));
    EXPECT_TRUE(db.missingTables().isEmpty());
}

TEST_F(PostgresFixture, HoldsEveryRowOfTheTwinValueForValue)
{
    Database twin;
    twin.open(twinPath);
    for (const QString& name : table::all())
        EXPECT_EQ(sortedRows(db, name), sortedRows(twin, name)) << name.toStdString();
}

TEST_F(PostgresFixture, MixedCaseNamesAndTypedValuesComeBack)
{
    Result sample = db.execute(
        {QStringLiteral("SELECT * FROM Amostras WHERE Amostra_ID = ?"), {3}, QStringLiteral("reading a sample")});
    ASSERT_FALSE(sample.eof());
    const QVariant day = sample.field(QStringLiteral("Data"));
    const QVariant time = sample.field(QStringLiteral("Hora"));
    EXPECT_EQ(day.typeId(), QMetaType::QDate);
    EXPECT_EQ(day.toDate(), QDate(2024, 1, 16));
    EXPECT_EQ(time.typeId(), QMetaType::QTime);
    EXPECT_EQ(time.toTime(), QTime(11, 7, 45));

    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT ProfundidadeMaxima FROM Pontos WHERE Ponto_ID = 2")).toDouble(),
              8.8);
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT Longitude FROM Pontos WHERE Ponto_ID = 1")).toDouble(), -8.71939);
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT LatitudeMilitar FROM Pontos WHERE Ponto_ID = 1")).toDouble(),
              401234.125);
    EXPECT_FALSE(test::scalar(db, QStringLiteral("SELECT Hora FROM Amostras WHERE Amostra_ID = 7")).isValid());
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT Sistema_Nome FROM Sistemas WHERE Sistema_ID = 1")).toString(),
              QStringLiteral("Ria de São Tomé"));
    // A bound day finds its samples, as the gathering looks them up.
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT COUNT(*) AS CountTotalRecords FROM Amostras WHERE Data = ?"),
                           {QDate(2024, 1, 16)})
                  .toInt(),
              9);
}

TEST_F(PostgresFixture, AResultStaysReadableWhileOtherStatementsRun)
{
    // The gathering walks one result and runs look-ups for every row of it.
    Result samples = db.execute(
        {QStringLiteral("SELECT * FROM Amostras ORDER BY Amostra_ID"), {}, QStringLiteral("walking the samples")});
    int walked = 0;
    while (!samples.eof()) {
        Result point = db.execute({QStringLiteral("SELECT * FROM Pontos WHERE Ponto_ID = ?"),
                                   {samples.field(QStringLiteral("Ponto_ID"))},
                                   QStringLiteral("reading a point")});
        EXPECT_FALSE(point.eof());
        ++walked;
        samples.moveNext();
    }
    EXPECT_EQ(walked, 60);
}

TEST_F(PostgresFixture, TheWizardsQueriesListAsOnSqlite)
{
    Database twin;
    twin.open(twinPath);
    EXPECT_EQ(listSystems(db), listSystems(twin));
    EXPECT_EQ(listSystems(db), QStringList({QStringLiteral("Lagoa Funda"), QStringLiteral("Ria de São Tomé")}));
    const QString system = QStringLiteral("Ria de São Tomé");
    EXPECT_EQ(listPromoters(db, system), listPromoters(twin, system));
    EXPECT_EQ(listCampaignTypes(db, QStringLiteral("TARVOSEL")), listCampaignTypes(twin, QStringLiteral("TARVOSEL")));
    const QList<QDate> days = listDays(db, QStringLiteral("Monitorização Mensal"), QStringLiteral("TARVOSEL"));
    EXPECT_EQ(days, QList<QDate>({QDate(2024, 1, 16), QDate(2024, 2, 13), QDate(2024, 4, 9)}));
    EXPECT_EQ(days, listDays(twin, QStringLiteral("Monitorização Mensal"), QStringLiteral("TARVOSEL")));

    const QStringList promoters = {QStringLiteral("CORVAN"), QStringLiteral("UMEK")};
    const QList<ParameterEntry> onServer = listParameters(db, promoters);
    const QList<ParameterEntry> onFile = listParameters(twin, promoters);
    ASSERT_EQ(onServer.size(), onFile.size());
    for (qsizetype i = 0; i < onServer.size(); ++i)
        EXPECT_EQ(onServer[i].entryText(), onFile[i].entryText());
    EXPECT_EQ(lookupParameterId(db, QStringLiteral("pH"), QString()), std::optional<QString>(QStringLiteral("pH")));
    EXPECT_EQ(campaignTypeAbbreviation(db, QStringLiteral("Campanha Sazonal")),
              std::optional<QString>(QStringLiteral("CS")));
}

TEST_F(PostgresFixture, NewShapesAreNumberedAfterTheCopiedOnesAndNamesAreUniquePerSystem)
{
    db.execute({QStringLiteral("INSERT INTO Shapes (NomeShape, TipoShape_ID, Sistema_ID, DataIntroducao) "
                               "VALUES (?, ?, ?, ?)"),
                {QStringLiteral("Temp"), 2, 1, QStringLiteral("2024-08-01 09:00:00")},
                QStringLiteral("adding a shape")});
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = 'Temp'")).toInt(), 4);
    const QString message = test::errorOf([&] {
        db.execute({QStringLiteral("INSERT INTO Shapes (NomeShape, TipoShape_ID, Sistema_ID) VALUES (?, ?, ?)"),
                    {QStringLiteral("Temp"), 2, 1},
                    QStringLiteral("adding the shape again")});
    });
    EXPECT_TRUE(message.contains(QStringLiteral("adding the shape again"))) << message.toStdString();
}

TEST(PostgresFailures, AWrongPasswordIsRefusedWithoutShowingIt)
{
    SKIP_WITHOUT_SERVER();
    const PostgresUri parts = parsePostgresUri(serverUri());
    const QString secret = QStringLiteral("NotThePassword-7f3a");
    const QString uri = QStringLiteral("postgresql://%1:%2@%3:%4/%5")
                            .arg(parts.user.isEmpty() ? QStringLiteral("cartolin") : parts.user, secret,
                                 parts.host.isEmpty() ? QStringLiteral("127.0.0.1") : parts.host)
                            .arg(parts.port > 0 ? parts.port : 5432)
                            .arg(parts.databaseName);
    Database db;
    const QString message = test::errorOf([&] { db.open(uri); });
    EXPECT_FALSE(message.contains(secret)) << message.toStdString();
    EXPECT_TRUE(message.contains(redactUri(uri))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("password authentication failed"))) << message.toStdString();
    EXPECT_FALSE(db.isOpen());
}

TEST(PostgresFailures, AnUnreachableServerIsRefusedWithoutShowingThePassword)
{
    // Port 1 on the loopback refuses connections; no server is needed for this one.
    const QString secret = QStringLiteral("Secret-Unreachable-91");
    const QString uri = QStringLiteral("postgresql://cartolin:%1@127.0.0.1:1/brinestore?connect_timeout=3").arg(secret);
    Database db;
    const QString message = test::errorOf([&] { db.open(uri); });
    EXPECT_FALSE(message.contains(secret)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("postgresql://cartolin@127.0.0.1:1/brinestore")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1"))) << message.toStdString();
    EXPECT_FALSE(db.isOpen());
}

TEST(PostgresFailures, AnEmptyDatabaseIsNotABrinestoreDatabase)
{
    SKIP_WITHOUT_SERVER();
    ScratchPostgresDatabase scratch(serverUri());
    Database db;
    const QString message = test::errorOf([&] { db.open(scratch.uri()); });
    EXPECT_TRUE(message.contains(QStringLiteral("no table Sistemas"))) << message.toStdString();
    EXPECT_TRUE(message.contains(redactUri(scratch.uri()))) << message.toStdString();
}

namespace {

// One user registering a campaign shape on a connection of its own, on its own thread.
struct Registrar {
    QString uri;
    QString shapeName;
    QStringList parameters;
    std::atomic<int>* ready = nullptr;
    QString failure;

    void run()
    {
        try {
            Database connection;
            connection.open(uri);
            ShapeJob job;
            job.kind = ShapeKind::Campaign;
            job.systemName = QStringLiteral("Ria de São Tomé");
            job.campaignTypeName = QStringLiteral("Monitorização Mensal");
            job.name = shapeName;
            job.day = QDate(2024, 2, 13);
            test::RecordingFrontEnd ui;
            ui.answers = {true, true}; // replace, should the other user have been first
            // Both start together, so the two transactions overlap.
            ready->fetch_add(1);
            while (ready->load() < 2)
                QThread::yieldCurrentThread();
            RecordShapes(connection, {job}, {parameters}, ui);
            connection.close();
        } catch (const Error& e) {
            failure = e.message();
        }
    }
};

} // namespace

TEST_F(PostgresFixture, TwoUsersRegisteringOneNameAtOnceLeaveOneCompleteEntry)
{
#ifdef _WIN32
    // Under Wine the test passes, but the process never ends once two threads have had connections
    // of their own (not yet understood); the programs use one connection on one thread.
    GTEST_SKIP() << "the process does not end under Wine after connections on two threads";
#endif
    const QStringList parameters = {QStringLiteral("Temp"), QStringLiteral("OD"), QStringLiteral("Sal"),
                                    QStringLiteral("NO3")};
    for (int round = 0; round < 5; ++round) {
        const QString name = QStringLiteral("MM130224_%1").arg(round);
        std::atomic<int> ready{0};
        Registrar first{scratch->uri(), name, parameters, &ready, {}};
        Registrar second{scratch->uri(), name, parameters, &ready, {}};
        std::unique_ptr<QThread> a(QThread::create([&] { first.run(); }));
        std::unique_ptr<QThread> b(QThread::create([&] { second.run(); }));
        a->start();
        b->start();
        a->wait();
        b->wait();
        EXPECT_TRUE(first.failure.isEmpty()) << first.failure.toStdString();
        EXPECT_TRUE(second.failure.isEmpty()) << second.failure.toStdString();

        EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Shapes WHERE NomeShape = ? AND Sistema_ID = 1"),
                               {name})
                      .toInt(),
                  1)
            << name.toStdString();
        const QVariant id = test::scalar(db, QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = ?"), {name});
        QStringList recorded;
        Result rows = db.execute({QStringLiteral("SELECT Parametro_ID FROM Params_Shapes WHERE Shape_ID = ? "
                                                 "ORDER BY Parametro_ID"),
                                  {id},
                                  QStringLiteral("reading the parameters")});
        for (; !rows.eof(); rows.moveNext())
            recorded << rows.field(QStringLiteral("Parametro_ID")).toString();
        QStringList expected = parameters;
        expected.sort();
        EXPECT_EQ(recorded, expected) << name.toStdString();
        EXPECT_EQ(
            test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ShapesCampanhas WHERE Shape_ID = ?"), {id}).toInt(),
            1);
    }
}
