/*
 * Checks that ReadShapeData stops with an Error whose message names what is wrong: points lacking
 * the chosen kind of coordinates, a choice with no records, rows that a record refers to but the
 * database lacks, an unknown system, and a reading the database refuses. Each test picks a shape
 * through the fixture's campaign or parameters helpers, sometimes after changing the file with
 * bend first. It then reads the message through failureOf. Several tests also count the status
 * texts that ui recorded before the stop, which shows how far the walk over the records got.
 */
#include "GatheringTestSetup.h"

#include "core/basics/Error.h"
#include "core/gathering/Gathering.h"

using namespace cartolin;
using namespace cartolin::test;

namespace {

const QDate kJanuary(2024, 1, 16);

// The message of the Error that ReadShapeData raises, or "" when it returns.
QString failureOf(const std::function<void()>& read)
{
    // Only Error is caught, so any other exception reaches gtest and fails the test. A read that
    // returns normally yields an empty text, which then fails the EXPECT_EQ against the message.
    try {
        read();
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

using GatheringFailures = GatheringRun;

TEST_F(GatheringFailures, PointsWithoutTheChosenCoordinatesStopTheRun)
{
    // Águas de Alvor's points 19 and 20 have plain coordinates only.
    campaign(kRiaSaoTome, QStringLiteral("Águas de Alvor"), kBathing, {QDate(2024, 5, 14)});
    // With the fixture's default kind of coordinates, the message asks for Military Coordinates.
    EXPECT_EQ(
        failureOf([&] { ReadShapeData(1, choices, table, ui); }),
        QStringLiteral("Some Points haven't Military Coordinates defined. Correct this fault directly on Database"));

    // With the Normal kind the same campaign reads: two records, the first with latitude (PointY)
    // 37.10 and longitude (PointX) -8.60.
    coordinates = CoordinateKind::Normal;
    ReadShapeData(1, choices, table, ui);
    ASSERT_EQ(table.RecordCount, 2);
    EXPECT_DOUBLE_EQ(table.PointY(1), 37.10);
    EXPECT_DOUBLE_EQ(table.PointX(1), -8.60);

    // The parameter shape stops with the Military message again, so the Normal choice made above
    // does not carry over to it.
    parameters(kRiaSaoTome, {"Águas de Alvor"}, {"Temp"}, {"Temperatura da água"});
    EXPECT_EQ(
        failureOf([&] { ReadShapeData(1, choices, table, ui); }),
        QStringLiteral("Some Points haven't Military Coordinates defined. Correct this fault directly on Database"));
}

TEST_F(GatheringFailures, MissingPlainCoordinatesStopAtTheFirstSuchPoint)
{
    // Only point 2 loses its longitude, so the run can get past the records before it.
    bend(QStringLiteral("UPDATE Pontos SET Longitude = NULL WHERE Ponto_ID = 2;"));
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary}, CoordinateKind::Normal);
    // The missing coordinate is found while walking the records, not in a check made beforehand,
    // so status texts from the earlier record are already set.
    EXPECT_EQ(failureOf([&] { ReadShapeData(1, choices, table, ui); }),
              QStringLiteral("Some Points haven't Coordinates defined. Correct this fault directly on Database"));
    EXPECT_EQ(ui.status[1].size(), 2); // record 1 was read, record 2 is at point 2
}

TEST_F(GatheringFailures, NoRecordsStopTheRunForEitherKind)
{
    // Both kinds of shape share this message: a day with no samples, and a parameter with no
    // analyses at the chosen station.
    const QString message = QStringLiteral("Parameter Chosen has no associated analysis. Application will stop.");
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {QDate(2024, 12, 25)});
    EXPECT_EQ(failureOf([&] { ReadShapeData(1, choices, table, ui); }), message);

    parameters(kRiaSaoTome, {"TARVOSEL"}, {"pH"}, {"pH"}); // only CORVAN measures pH
    EXPECT_EQ(failureOf([&] { ReadShapeData(1, choices, table, ui); }), message);
    // Nothing reaches the front end, so this check comes before any progress or status is
    // reported.
    EXPECT_TRUE(ui.progress.isEmpty());
    EXPECT_TRUE(ui.status[1].isEmpty());
}

// A row that a record refers to but the database lacks ends the run with a message naming it,
// when the record that needs it is reached.
struct MissingRow {
    // Becomes the suffix of the test's name through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must be unique and a valid gtest name.
    const char* name;
    // Run through bend before the shape is chosen; an empty text leaves the database as it is.
    QString sql;
    QString parameter; // empty: the campaign day TARVOSEL, 16 January 2024
    // Compared whole, not as a prefix.
    QString expected;
    int recordsReached; // status texts set before the failure
};

class GatheringMissingRows : public GatheringRun, public ::testing::WithParamInterface<MissingRow> {};

TEST_P(GatheringMissingRows, StopWithAMessageNamingTheRow)
{
    const MissingRow& c = GetParam();
    if (!c.sql.isEmpty())
        bend(c.sql);
    // The display name "name" is only a placeholder; none of the expected messages contain it.
    if (c.parameter.isEmpty())
        campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
    else
        parameters(kRiaSaoTome, {"TARVOSEL"}, {c.parameter}, {QStringLiteral("name")});
    EXPECT_EQ(failureOf([&] { ReadShapeData(1, choices, table, ui); }), c.expected);
    // The records are walked in sample order, so the count equals the ID of the failing sample:
    // the Method case stops at sample 3 with 3 texts. Checks made before the walk (parameter,
    // system, campaign type) leave 0.
    EXPECT_EQ(ui.status[1].size(), c.recordsReached);
}

// The Dash cases remove the row named '-' that an analysis without a method or laboratory is
// given. PointOfAnalysis and PointOfSample make the same change, read once through a parameter
// shape and once through the campaign.
INSTANTIATE_TEST_SUITE_P(
    Rows, GatheringMissingRows,
    ::testing::Values(
        MissingRow{"Method", "UPDATE Analises SET Metodo_ID = 42 WHERE Amostra_ID = 3 AND Parametro_ID = 'Cond';",
                   "Cond", "The analysis of sample 3 names the method 42, which is not in Metodos.", 3},
        MissingRow{"DashMethod", "UPDATE Metodos SET Metodo_Nome = 'nenhum' WHERE Metodo_ID = 1;", "Cond",
                   "The analysis of sample 2 has no method, and Metodos has no row whose Metodo_Nome is '-'.", 2},
        MissingRow{"Laboratory",
                   "UPDATE Analises SET Laboratorio_ID = 9 WHERE Amostra_ID = 1 AND Parametro_ID = 'Cond';", "Cond",
                   "The analysis of sample 1 names the laboratory 9, which is not in Laboratorios.", 1},
        MissingRow{"DashLaboratory", "UPDATE Laboratorios SET Laboratorio_Abreviatura = '?' WHERE Laboratorio_ID = 1;",
                   "OD",
                   "The analysis of sample 2 has no laboratory, and Laboratorios has no row whose "
                   "Laboratorio_Abreviatura is '-'.",
                   2},
        MissingRow{"PointOfAnalysis", "UPDATE Amostras SET Ponto_ID = 99 WHERE Amostra_ID = 2;", "Cond",
                   "The sample 2 names the point 99, which is not in Pontos.", 2},
        MissingRow{"PointOfSample", "UPDATE Amostras SET Ponto_ID = 99 WHERE Amostra_ID = 2;", "",
                   "The sample 2 names the point 99, which is not in Pontos.", 2},
        MissingRow{"NullValue", "UPDATE Analises SET Valor = NULL WHERE Amostra_ID = 2 AND Parametro_ID = 'Cond';",
                   "Cond", "The analysis of sample 2 for the parameter 'Cond' has no value (its Valor is Null).", 2},
        MissingRow{"NullValueOfDay", "UPDATE Analises SET Valor = NULL WHERE Amostra_ID = 2 AND Parametro_ID = 'Cond';",
                   "", "The analysis of sample 2 for the parameter 'Cond' has no value (its Valor is Null).", 2},
        MissingRow{"ParameterOfDay", "DELETE FROM Parametros WHERE Parametro_ID = 'OD';", "",
                   "The analysis of sample 1 names the parameter 'OD', which is not in Parametros.", 0},
        MissingRow{"NullParameterName", "UPDATE Parametros SET Nome = NULL WHERE Parametro_ID = 'Sal';", "",
                   "The parameter 'Sal' has no name (its Nome in Parametros is Null).", 0},
        MissingRow{"ChosenParameter", "DELETE FROM Parametros WHERE Parametro_ID = 'Cond';", "Cond",
                   "The parameter 'Cond' is not in Parametros.", 0},
        MissingRow{"SystemAbbreviation", "UPDATE Sistemas SET Sistema_Abreviatura = NULL WHERE Sistema_ID = 1;", "",
                   "The system 'Ria de São Tomé' has no abbreviation (its Sistema_Abreviatura is Null).", 0},
        MissingRow{"CampaignType", "UPDATE TiposCampanha SET Nome = 'Mensal' WHERE TipoCampanha_ID = 1;", "",
                   "The campaign type 'Monitorização Mensal' is not in TiposCampanha.", 0},
        MissingRow{"UnreadableTime", "UPDATE Amostras SET Hora = 'de manhã' WHERE Amostra_ID = 4;", "",
                   "The sample 4 has the time 'de manhã', which cannot be read as a time of day.", 4},
        MissingRow{"UnreadableAsciiTime", "UPDATE Amostras SET Hora = ' 10h15' WHERE Amostra_ID = 4;", "",
                   "The sample 4 has the time ' 10h15', which cannot be read as a time of day.", 4},
        MissingRow{"UnreadableDay", "UPDATE Amostras SET Data = '2024-02-30' WHERE Amostra_ID = 4;", "Cond",
                   "The sample 4 has a Data that cannot be read as a date.", 4}),
    [](const ::testing::TestParamInfo<MissingRow>& row) { return std::string(row.param.name); });

TEST_F(GatheringFailures, UnknownSystemIsNamed)
{
    // The system name is checked against Sistemas before any record is read.
    campaign(QStringLiteral("Lagoa Seca"), QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
    EXPECT_EQ(failureOf([&] { ReadShapeData(1, choices, table, ui); }),
              QStringLiteral("The system 'Lagoa Seca' is not in Sistemas."));
}

namespace {

// The walk over a parameter shape's records, read through SQLite itself, fails as any statement
// does: the message says which reading was refused and why, and no record is handed on.
TEST_F(GatheringFailures, ARefusedWalkStopsTheShapeWithTheDatabasesReason)
{
    struct Case {
        const char* what;
        QString bend;                                // SQL run on the file first
        std::function<void(const QString&)> refusal; // the fault check, refusing the walk
        QString reason;                              // words the message holds
    };
    // Only the statement containing CROSS JOIN is refused. The count query still runs, so the
    // Gathering bar gets its maximum, as checked at the end of the loop. The thrown text matches
    // the prefix the run itself uses, so both cases share one check.
    const auto refuseJoins = [](const QString& text) {
        if (text.contains(QStringLiteral(" CROSS JOIN "))) // the walk, not the count
            throw Error(QStringLiteral("The database refused a statement while reading the analyses of the "
                                       "parameter: disk I/O error"));
    };
    // The file is bent for good: the case that bends it comes last.
    for (const Case& c : {Case{"the statement is refused", {}, refuseJoins, QStringLiteral("disk I/O error")},
                          Case{"a column the walk reads is gone",
                               QStringLiteral("ALTER TABLE Amostras DROP COLUMN Hora;"),
                               {},
                               QStringLiteral("no such column: am.Hora")}}) {
        // The second case changes the file for good. It comes last, so the first case still sees
        // the intact table.
        SCOPED_TRACE(c.what);
        if (!c.bend.isEmpty())
            bend(c.bend);
        parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});
        // The second case installs an empty check, so there the refusal comes from SQLite itself
        // because of the dropped column.
        Database::setFaultCheck(c.refusal);
        const QString message = failureOf([&] { ReadShapeData(1, choices, table, ui); });
        // The fault check is reset right after the read, before any expectation, so later cases
        // and tests run without it.
        Database::setFaultCheck({});
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("The database refused a statement while reading the analyses of the parameter: ")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        // No record is handed on when the walk fails, even though the count succeeded.
        EXPECT_TRUE(table.records.isEmpty());
        EXPECT_FALSE(ui.values(FrontEnd::Bar::Gathering, 'M').isEmpty()); // counted: the walk itself failed
        // The run's connection is closed before the next case changes the file.
        choices.Connection->close();
    }
}

} // namespace
