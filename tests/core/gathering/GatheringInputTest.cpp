// What gathering accepts from a database: one consistent view of it per shape, identifiers that
// are whole numbers and measurements that are finite numbers.
#include "GatheringTestSetup.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/database/DatabaseCopy.h"
#include "core/database/PostgresAdmin.h"
#include "core/database/ReadSnapshot.h"
#include "core/gathering/Gathering.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <memory>

using namespace cartolin;
using namespace cartolin::test;

namespace {

const QDate kJanuary(2024, 1, 16);

// A recording front end that runs a change once the shape's records are counted and laid out,
// before they are read: the moment another user's change does the most harm.
class ChangingFrontEnd : public RecordingFrontEnd {
  public:
    std::function<void()> afterCount;

    void setProgressMax(Bar bar, float value) override
    {
        RecordingFrontEnd::setProgressMax(bar, value);
        if (bar == Bar::Gathering && afterCount)
            std::exchange(afterCount, {})();
    }
};

// Every record of a table as text, in order: two reads of the same data give the same lines.
QStringList recordsOf(const GatheredShape& table)
{
    QStringList lines;
    for (int r = 1; r <= table.RecordCount; ++r) {
        QStringList cells{QString::number(table.PointX(r), 'g', 17), QString::number(table.PointY(r), 'g', 17),
                          table.DateValues(r, 1).toString(Qt::ISODate)};
        for (int j = 1; j <= table.NumericFieldCount; ++j)
            cells << QString::number(table.NumericValues(r, j), 'g', 17);
        for (int j = 1; j <= table.StringFieldCount; ++j)
            cells << table.StringValues(r, j);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// Runs statements on an SQLite file through a connection of its own that does not wait for
// locks. Returns why it failed, or an empty text.
QString writeThroughAnotherConnection(const QString& path, const QStringList& statements)
{
    const QString name = QStringLiteral("another-user");
    QString failure;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(path);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!other.open())
            failure = other.lastError().text();
        for (const QString& statement : statements) {
            QSqlQuery query(other);
            if (failure.isEmpty() && !query.exec(statement))
                failure = query.lastError().text();
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

// A change between the count and the reading of the records, for either kind of shape.
struct Change {
    const char* name;
    bool campaignShape; // else the parameter Cond of TARVOSEL
    QStringList statements;
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

const Change kDeletions[] = {
    {"CampaignSampleDeleted",
     true,
     {QStringLiteral("DELETE FROM Analises WHERE Amostra_ID = 2"),
      QStringLiteral("DELETE FROM Amostras WHERE Amostra_ID = 2")}},
    {"ParameterAnalysisDeleted",
     false,
     {QStringLiteral("DELETE FROM Analises WHERE Amostra_ID = 2 AND Parametro_ID = 'Cond'")}},
    {"ParameterAnalysesMoved",
     false,
     {QStringLiteral(
         "UPDATE Analises SET Parametro_ID = 'Temp' WHERE Parametro_ID = 'Cond' AND Amostra_ID IN (1, 3)")}},
};

class ConsistentView : public GatheringRun, public ::testing::WithParamInterface<std::tuple<Change, bool>> {
  protected:
    void choose(bool campaignShape)
    {
        if (campaignShape)
            campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
        else
            parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});
    }

    QStringList cleanRecords(bool campaignShape)
    {
        choose(campaignShape);
        GatheredShape clean;
        RecordingFrontEnd quiet;
        ReadShapeData(1, choices, clean, quiet);
        choices.Connection->close();
        return recordsOf(clean);
    }
};

} // namespace

// Another user changes the data while a shape is read: the shape is the data as it stood when
// its records were counted, whole. In WAL mode the change goes through at once; with a rollback
// journal it has to wait until the shape is read.
TEST_P(ConsistentView, AnotherUsersChangeDoesNotReachAShapeBeingRead)
{
    const auto& [change, wal] = GetParam();
    if (wal) {
        ASSERT_EQ(writeThroughAnotherConnection(path, {QStringLiteral("PRAGMA journal_mode=WAL")}), QString());
    }
    const QStringList expected = cleanRecords(change.campaignShape);
    ASSERT_FALSE(expected.isEmpty());

    choose(change.campaignShape);
    ChangingFrontEnd changing;
    QString writeFailure = QStringLiteral("not run");
    changing.afterCount = [&] { writeFailure = writeThroughAnotherConnection(path, change.statements); };
    ReadShapeData(1, choices, table, changing);
    EXPECT_EQ(recordsOf(table), expected);

    if (wal) {
        EXPECT_EQ(writeFailure, QString());
        // The change is there for the next reading.
        GatheredShape after;
        ReadShapeData(1, choices, after, ui);
        EXPECT_LT(after.RecordCount, table.RecordCount);
    } else {
        EXPECT_TRUE(writeFailure.contains(QStringLiteral("locked"))) << writeFailure.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ConsistentView,
                         ::testing::Combine(::testing::ValuesIn(kDeletions), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Change, bool>>& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "_Wal" : "_RollbackJournal");
                         });

// A change that does reach the reading (made through the run's own connection, which sees its
// own writes) ends the run: a shape is never written with fewer or more records than counted. A
// parameter shape's records are bounded (by the parameter's analyses), not counted: fewer are
// what the walk finds, more than the bound end the run.
TEST_F(GatheringRun, RecordsThatDifferFromTheCountStopTheRun)
{
    struct Case {
        const char* name;
        bool campaignShape;
        QString statement;
        QString expected;
    };
    const QString changed = QStringLiteral("The database changed while the shape was being read: it has ");
    for (const Case& c : {
             Case{"sample deleted", true, QStringLiteral("DELETE FROM Amostras WHERE Amostra_ID = 2"),
                  changed + QStringLiteral("fewer records than counted (4 of 5).")},
             Case{"analysis deleted", false,
                  QStringLiteral("DELETE FROM Analises WHERE Amostra_ID = 2 AND Parametro_ID = 'Cond'"), QString()},
             Case{"analyses added past the bound", false,
                  QStringLiteral("INSERT INTO Analises SELECT a.* FROM Analises a, (SELECT 1 UNION ALL SELECT 2 UNION "
                                 "ALL SELECT 3) WHERE a.Parametro_ID = 'Cond'"),
                  changed + QStringLiteral("more records than counted.")},
             Case{
                 "sample added", true,
                 QStringLiteral("INSERT INTO Amostras (Amostra_ID, Data, Hora, TipoCampanha_ID, Promotor_ID, Ponto_ID, "
                                "Profundidade) VALUES (900, '2024-01-16', '13:00:00', 1, 1, 1, 0.5)"),
                 changed + QStringLiteral("more records than counted.")},
         }) {
        SCOPED_TRACE(c.name);
        if (c.campaignShape)
            campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
        else
            parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});
        ChangingFrontEnd changing;
        changing.afterCount = [&] {
            QSqlQuery query(choices.Connection->handle());
            ASSERT_TRUE(query.exec(c.statement)) << query.lastError().text().toStdString();
        };
        if (c.expected.isEmpty()) {
            EXPECT_NO_THROW(ReadShapeData(1, choices, table, changing));
            EXPECT_EQ(table.records.size(), 18);
        } else {
            EXPECT_EQ(errorOf([&] { ReadShapeData(1, choices, table, changing); }).toStdString(),
                      c.expected.toStdString());
        }
    }
}

// The snapshot ends with the shape: the catalogue can be written afterwards, and the next shape
// sees what was committed in between.
TEST_F(GatheringRun, TheViewEndsWithTheShape)
{
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
    ReadShapeData(1, choices, table, ui);
    EXPECT_EQ(writeThroughAnotherConnection(path, {QStringLiteral("DELETE FROM Amostras WHERE Amostra_ID = 2")}),
              QString());
    ReadShapeData(1, choices, table, ui);
    EXPECT_EQ(table.RecordCount, 4);
    EXPECT_NO_THROW(choices.Connection->beginTransaction());
    EXPECT_NO_THROW(choices.Connection->commit());
}

// A damaged value, the shape it is read for, and the message that stops that shape.
struct DamageCase {
    const char* name;
    QString sql;
    QString parameter; // empty: the campaign day
    QString expected;
};

class DamagedInput : public GatheringRun {
  protected:
    // Each case on a fresh copy of the small database.
    void expectStop(const DamageCase& c)
    {
        SCOPED_TRACE(c.name);
        const QTemporaryDir own;
        path = makeSqliteFromScript(own);
        bend(c.sql);
        if (c.parameter.isEmpty())
            campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
        else
            parameters(kRiaSaoTome, {"TARVOSEL"}, {c.parameter}, {QStringLiteral("name")});
        EXPECT_EQ(errorOf([&] { ReadShapeData(1, choices, table, ui); }).toStdString(), c.expected.toStdString());
        choices.Connection->close();
    }
};

// A key that is not a whole number would put a record on a neighbouring row if it were rounded.
TEST_F(DamagedInput, KeysThatAreNotWholeNumbersStopTheRun)
{
    for (const DamageCase& c : {
             DamageCase{"sample's point",
                        QStringLiteral("UPDATE Amostras SET Ponto_ID = 1.5 WHERE Amostra_ID = 2"),
                        {},
                        QStringLiteral("The table Amostras holds the Ponto_ID '1.5', which is not a whole number.")},
             DamageCase{"sample's point, parameter shape",
                        QStringLiteral("UPDATE Amostras SET Ponto_ID = 1.5 WHERE Amostra_ID = 2"),
                        QStringLiteral("Cond"),
                        QStringLiteral("The table Amostras holds the Ponto_ID '1.5', which is not a whole number.")},
             DamageCase{
                 "analysis's method",
                 QStringLiteral("UPDATE Analises SET Metodo_ID = 2.6 WHERE Amostra_ID = 3 AND Parametro_ID = 'Cond'"),
                 QStringLiteral("Cond"),
                 QStringLiteral("The table Analises holds the Metodo_ID '2.6', which is not a whole number.")},
             DamageCase{
                 "analysis's laboratory as a word",
                 QStringLiteral(
                     "UPDATE Analises SET Laboratorio_ID = 'dois' WHERE Amostra_ID = 3 AND Parametro_ID = 'Cond'"),
                 QStringLiteral("Cond"),
                 QStringLiteral("The table Analises holds the Laboratorio_ID 'dois', which is not a whole number.")},
         })
        expectStop(c);
}

// Amostras without its key can hold a sample ID twice; each analysis of it would make a record per
// copy. The shape stops naming the ID and the table, for either kind of shape.
TEST_F(DamagedInput, ASampleIdHeldTwiceStopsTheShapeNamingIt)
{
    const QString unkeyed = QStringLiteral("CREATE TABLE Loose AS SELECT * FROM Amostras; DROP TABLE Amostras; "
                                           "ALTER TABLE Loose RENAME TO Amostras; ");
    const QString copyOf3 =
        QStringLiteral("INSERT INTO Amostras SELECT * FROM Amostras WHERE Amostra_ID = 3 LIMIT 1; ");
    const QString twice = QStringLiteral("The sample ID 3 appears twice in table Amostras; each analysis must lead "
                                         "to one sample, so give every sample an ID of its own (Amostra_ID as the "
                                         "table's key).");
    for (const DamageCase& c : {
             DamageCase{"parameter shape", unkeyed + copyOf3, QStringLiteral("Cond"), twice},
             DamageCase{"campaign day", unkeyed + copyOf3, {}, twice},
             // An index unique over only some rows does not keep the others' IDs once.
             DamageCase{"unique index over part of the rows",
                        unkeyed +
                            QStringLiteral("CREATE UNIQUE INDEX Amostras_Some ON Amostras (Amostra_ID) WHERE "
                                           "Amostra_ID <> 3; ") +
                            copyOf3,
                        QStringLiteral("Cond"), twice},
             DamageCase{"three copies", unkeyed + copyOf3 + copyOf3, QStringLiteral("Cond"),
                        QStringLiteral("The sample ID 3 appears 3 times in table Amostras; each analysis must lead "
                                       "to one sample, so give every sample an ID of its own (Amostra_ID as the "
                                       "table's key).")},
         })
        expectStop(c);
}

// A measurement beyond the range of a double would be written as an infinite point or value.
TEST_F(DamagedInput, MeasurementsThatAreNotFiniteStopTheRun)
{
    const QString fiveHundredDigits = QString(500, QLatin1Char('7'));
    for (const DamageCase& c : {
             DamageCase{"military latitude as text",
                        QStringLiteral("UPDATE Pontos SET LatitudeMilitar = CAST('1e309' AS BLOB) WHERE Ponto_ID = 3"),
                        {},
                        QStringLiteral(
                            "The point 3 (Canal de São João) has the LatitudeMilitar '1e309', which is not a finite "
                            "number.")},
             DamageCase{
                 "longitude of 500 digits",
                 QStringLiteral("UPDATE Pontos SET LongitudeMilitar = CAST('%1' AS BLOB) WHERE Ponto_ID = 1")
                     .arg(fiveHundredDigits),
                 QStringLiteral("Cond"),
                 QStringLiteral("The point 1 (Cais da Ponte) has the LongitudeMilitar '%1', which is not a finite "
                                "number.")
                     .arg(fiveHundredDigits)},
             DamageCase{
                 "stored infinity",
                 QStringLiteral("UPDATE Pontos SET LatitudeMilitar = -1e999 WHERE Ponto_ID = 2"),
                 {},
                 QStringLiteral("The point 2 (Foz do Rio Tejo Pequeno) has the LatitudeMilitar '-inf', which is not a "
                                "finite number.")},
             DamageCase{"maximum depth",
                        QStringLiteral("UPDATE Pontos SET ProfundidadeMaxima = 1e999 WHERE Ponto_ID = 4"),
                        {},
                        QStringLiteral(
                            "The point 4 (Esteiro da Gafanha) has the ProfundidadeMaxima 'inf', which is not a finite "
                            "number.")},
             DamageCase{"sample's depth",
                        QStringLiteral("UPDATE Amostras SET Profundidade = CAST('2e400' AS BLOB) WHERE Amostra_ID = 5"),
                        QStringLiteral("Cond"),
                        QStringLiteral("The sample 5 has the Profundidade '2e400', which is not a finite number.")},
             DamageCase{"sample's depth, a stored infinity",
                        QStringLiteral("UPDATE Amostras SET Profundidade = -1e999 WHERE Amostra_ID = 5"),
                        QStringLiteral("Cond"),
                        QStringLiteral("The sample 5 has the Profundidade '-inf', which is not a finite number.")},
             DamageCase{
                 "value of a campaign day",
                 QStringLiteral(
                     "UPDATE Analises SET Valor = CAST('9e999' AS BLOB) WHERE Amostra_ID = 4 AND Parametro_ID = 'Sal'"),
                 {},
                 QStringLiteral("The analysis of sample 4 for the parameter 'Sal' has the Valor '9e999', which is not "
                                "a finite number.")},
             DamageCase{
                 "value of a parameter",
                 QStringLiteral("UPDATE Analises SET Valor = 1e999 WHERE Amostra_ID = 3 AND Parametro_ID = 'Cond'"),
                 QStringLiteral("Cond"),
                 QStringLiteral("The analysis of sample 3 for the parameter 'Cond' has the Valor 'inf', which is not "
                                "a finite number.")},
         })
        expectStop(c);
}

// On PostgreSQL the shape is read in one REPEATABLE READ READ ONLY transaction: another
// connection's committed change does not reach it, and nothing can be written through it.
TEST_F(GatheringRun, PostgresShapesAreReadFromOneReadOnlySnapshot)
{
    const QString server = qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
    if (server.isEmpty())
        GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against";
    const QString twin = path;

    for (const Change& change : kDeletions) {
        SCOPED_TRACE(change.name);
        const ScratchPostgresDatabase own(server);
        convertDatabase(twin, own.uri());
        path = own.uri();
        const auto choose = [&] {
            if (change.campaignShape)
                campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
            else
                parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});
        };
        choose();
        GatheredShape clean;
        ReadShapeData(1, choices, clean, ui);
        const QStringList expected = recordsOf(clean);

        choose();
        ChangingFrontEnd changing;
        changing.afterCount = [&] {
            Database other;
            other.open(own.uri());
            for (const QString& statement : change.statements)
                other.execute({statement, {}, QStringLiteral("changing the data")});
        };
        ReadShapeData(1, choices, table, changing);
        EXPECT_EQ(recordsOf(table), expected);

        GatheredShape after;
        ReadShapeData(1, choices, after, ui);
        EXPECT_LT(after.RecordCount, table.RecordCount) << "the change was committed";

        {
            const ReadSnapshot snapshot(*choices.Connection);
            QSqlQuery write(choices.Connection->handle());
            EXPECT_FALSE(write.exec(QStringLiteral("DELETE FROM Analises")));
            EXPECT_TRUE(write.lastError().text().contains(QStringLiteral("read-only transaction")))
                << write.lastError().text().toStdString();
        }
        choices.Connection->close();
    }
}

// The server goes away in the middle of a shape: the run stops with a message, nothing waits.
TEST_F(GatheringRun, LosingThePostgresServerStopsTheShapeWithAMessage)
{
    const QString server = qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
    if (server.isEmpty())
        GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against";
    const ScratchPostgresDatabase own(server);
    convertDatabase(path, own.uri());
    path = own.uri();
    parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});

    ChangingFrontEnd changing;
    changing.afterCount = [&] {
        Database other;
        other.open(own.uri());
        other.execute({QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? AND "
                                      "pid <> pg_backend_pid()"),
                       {own.name()},
                       QStringLiteral("ending the run's connection")});
    };
    const QString message = errorOf([&] { ReadShapeData(1, choices, table, changing); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The database refused a statement while reading the ")))
        << message.toStdString();
    choices.Connection->close();
}
