/*
 * Drives ShapeGathering over the SQLite fixture through the GatheringRun harness and checks what
 * one shape yields: its layout, each record's numbers, texts, date and point, the null warnings,
 * the status lines and the progress bar. Each test sets the choices with campaign() or
 * parameters(), sometimes bending the data first with bend(), then calls ReadShapeData.
 * ReadShapeData clears the table's records but keeps its null counts, so a second call in the same
 * test reads the next shape as a run would. Campaign shapes read one chosen day each; parameter
 * shapes read one chosen parameter each over the chosen promoters.
 */
#include "GatheringTestSetup.h"

#include "core/gathering/Gathering.h"

#include <QSqlQuery>

using namespace cartolin;
using namespace cartolin::test;

namespace {

// The two campaign days; with both chosen, shape 1 reads January and shape 2 February.
const QDate kJanuary(2024, 1, 16);
const QDate kFebruary(2024, 2, 13);

// Collects text column j of every record, rows counted from 1 as GatheredShape counts them; used
// for the Hora column, whose cells show minutes only.
QStringList column(const GatheredShape& table, int j)
{
    QStringList cells;
    for (int r = 1; r <= table.RecordCount; ++r)
        cells << table.StringValues(r, j);
    return cells;
}

} // namespace

using CampaignGathering = GatheringRun;
using ParameterGathering = GatheringRun;

TEST_F(CampaignGathering, ReadsEverySampleOfTheDayWithItsParametersAndRoundedValues)
{
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary, kFebruary});
    ReadShapeData(1, choices, table, ui);

    EXPECT_EQ(table.SystemAbbreviation, QStringLiteral("RST"));
    ASSERT_EQ(table.RecordCount, 5);
    // Nine numeric fields: the seven parameters of NumericParamIDs, in that order, followed by the
    // two depths, which have no parameter identifier.
    EXPECT_EQ(table.NumericFieldCount, 9);
    EXPECT_EQ(table.NumericParamIDs.toList(), (QStringList{"Temp", "Cond", "OD", "Sal", "NO3", "PO4", "SST"}));
    EXPECT_EQ(table.NumericFields.toList(),
              (QStringList{"Temperatura da água", "Condutividade elétrica", "Oxigénio dissolvido", "Salinidade",
                           "Nitratos", "Fosfatos", "Sólidos suspensos totais", "Profundidade", "ProfundidadeMaxima"}));
    EXPECT_EQ(table.NumericUnits.toList(),
              (QStringList{"ºC", "µS/cm", "mg/l", "psu", "mg/l", "mg/l", "mg/l", "m", "m"}));
    EXPECT_EQ(table.StringFields.toList(), (QStringList{"Nome", "Hora"}));
    EXPECT_EQ(table.StringFieldFirst, 1);
    EXPECT_EQ(table.DateFields.toList(), QStringList{"Data"});

    // Samples 1 to 5, in the order of the sample query; seconds are dropped from the time.
    EXPECT_EQ(column(table, 2), (QStringList{"10:15", "10:55", "11:07", "12:15", "12:35"}));
    // Record 1 is sample 1: its seven analyses, then its depth and its point's maximum depth.
    EXPECT_EQ(numbers(1), (QList<double>{9.5, 17608, 6.8, 22.4, 8.75, 0.188, 49.1, 1.2, 2.1}));
    EXPECT_EQ(texts(1), (QStringList{"Cais da Ponte", "10:15"}));
    EXPECT_EQ(table.DateValues(1, 1), kJanuary);
    // Military coordinates by default: Y takes the latitude and X the longitude.
    EXPECT_DOUBLE_EQ(table.PointY(1), 401234.12);
    EXPECT_DOUBLE_EQ(table.PointX(1), 158765.38);
    EXPECT_DOUBLE_EQ(table.NumericValues(2, 6), 0.062);
    EXPECT_DOUBLE_EQ(table.NumericValues(3, 6), 0.125);
    EXPECT_DOUBLE_EQ(table.NumericValues(4, 6), 0.375);
    EXPECT_DOUBLE_EQ(table.NumericValues(5, 7), kMissingNumber); // sample 5 has no SST
    EXPECT_DOUBLE_EQ(table.NumericValues(5, 6), 0.105);

    EXPECT_TRUE(ui.warnings.isEmpty());
    // ui.status[1] gets one line per record, five here; "(1/2)" counts shape 1 of the two chosen
    // days.
    EXPECT_EQ(ui.status[1], QStringList(5, QStringLiteral("(1/2) Reading database...")));
    // The front end is given at least one breath per record read.
    EXPECT_GE(ui.breaths, 5);
}

TEST_F(CampaignGathering, LaterAnalysisOfTheSameParameterOverwritesAndTheTableIsRebuiltPerShape)
{
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary, kFebruary});
    ReadShapeData(1, choices, table, ui);
    // Shape 2 goes into the same table: its records are cleared first, so only February's five
    // remain, while the null counts carry over.
    ReadShapeData(2, choices, table, ui);

    ASSERT_EQ(table.RecordCount, 5);
    EXPECT_EQ(table.DateValues(1, 1), kFebruary);
    EXPECT_EQ(table.records.size(), 5);
    EXPECT_DOUBLE_EQ(table.NumericValues(3, 3), 7.77);           // sample 12: OD 5.54, then 7.77
    EXPECT_DOUBLE_EQ(table.NumericValues(1, 8), kMissingNumber); // sample 10: Null Profundidade
    // Only February's Null Profundidade warns; January raised no warning, so nothing was counted
    // before it.
    EXPECT_EQ(ui.warnings, QStringList{numberWarning("Profundidade")});
    // The last status line now counts the second of the two shapes.
    EXPECT_EQ(ui.status[1].constLast(), QStringLiteral("(2/2) Reading database..."));
}

TEST_F(CampaignGathering, NullsBecomeMarkersAnnouncedOncePerAttribute)
{
    campaign(kRiaSaoTome, QStringLiteral("UMEK"), kMonthly, {kJanuary});
    ReadShapeData(1, choices, table, ui);

    ASSERT_EQ(table.RecordCount, 4);
    EXPECT_EQ(table.NumericParamIDs.toList(), (QStringList{"Temp", "Cond", "OD", "NH4", "CF", "Turb"}));
    EXPECT_EQ(texts(2), (QStringList{"Salina do Corvo", "Unknown"})); // sample 7: Null Hora
    EXPECT_DOUBLE_EQ(table.NumericValues(2, 8), kMissingNumber);      // point 7: Null ProfundidadeMaxima
    EXPECT_DOUBLE_EQ(table.NumericValues(3, 5), kMissingNumber);      // sample 8 has no CF
    EXPECT_DOUBLE_EQ(table.NumericValues(4, 7), kMissingNumber);      // sample 9: Null Profundidade
    // Values are kept at three decimals; the stored 0.0625 is expected as 0.062, so this tie does
    // not go up.
    EXPECT_DOUBLE_EQ(table.NumericValues(1, 4), 0.062);               // NH4 0.0625
    // Depths come before the texts within a record.
    const QStringList expected{numberWarning("ProfundidadeMaxima"), hourWarning(), numberWarning("Profundidade")};
    // Each attribute warns once, in the order its first Null is met: record 2 brings the maximum
    // depth and the hour, record 4 the depth.
    EXPECT_EQ(ui.warnings, expected);
}

TEST_F(CampaignGathering, ParametersAreTellApartByExactIdentifierAndNullUnitsAreEmpty)
{
    // A lowercase 'od' parameter beside the existing 'OD', with a Null unit, analysed only for
    // sample 1.
    bend(QStringLiteral("INSERT INTO Parametros VALUES ('od', 'Oxigénio (outra série)', NULL);"
                        "INSERT INTO Analises VALUES (1, 'od', 1.5, 4, 2);"));
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kJanuary});
    ReadShapeData(1, choices, table, ui);

    // Identifiers compare exactly, so 'od' is an eighth parameter appended after the seven, and
    // the depths move to fields 9 and 10.
    EXPECT_EQ(table.NumericParamIDs.toList(), (QStringList{"Temp", "Cond", "OD", "Sal", "NO3", "PO4", "SST", "od"}));
    // A Null unit becomes an empty string.
    EXPECT_EQ(table.NumericUnits(8), QString());
    EXPECT_DOUBLE_EQ(table.NumericValues(1, 3), 6.8);
    EXPECT_DOUBLE_EQ(table.NumericValues(1, 8), 1.5);
    EXPECT_DOUBLE_EQ(table.NumericValues(2, 8), kMissingNumber);
    EXPECT_EQ(table.NumericFields(9), QStringLiteral("Profundidade"));
}

// A day whose samples have no analyses: only the depths, all missing, and no warning. The progress
// bar moves in tenths of the records.
class CampaignProgress : public GatheringRun, public ::testing::WithParamInterface<int> {};

TEST_P(CampaignProgress, DayWithoutAnalysesAndBarInTenths)
{
    const int records = GetParam();
    // Adds N samples numbered from 1001 on a day with no analyses, so the shape has only the two
    // depth fields.
    bend(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                        "INSERT INTO Amostras SELECT 1000 + i, '2025-01-07', '08:00:00', 1, 1, 1, 0.5 FROM k;")
             .arg(records));
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {QDate(2025, 1, 7)});
    ReadShapeData(1, choices, table, ui);

    ASSERT_EQ(table.RecordCount, records);
    EXPECT_EQ(table.NumericFieldCount, 2);
    EXPECT_EQ(table.NumericFields.toList(), (QStringList{"Profundidade", "ProfundidadeMaxima"}));
    for (int r = 1; r <= records; ++r)
        EXPECT_EQ(numbers(r), (QList<double>{kMissingNumber, kMissingNumber})) << "record " << r;
    EXPECT_TRUE(ui.warnings.isEmpty());

    using Bar = FrontEnd::Bar;
    // The bar's maximum is records / 10, but 1 below 20 records: 9 records give 1, 25 give 2.
    EXPECT_EQ(ui.values(Bar::Gathering, 'M'), QList<float>{records < 20 ? 1.0f : float(records / 10)});
    EXPECT_EQ(ui.values(Bar::Gathering, 'm'), QList<float>{0.0f});
    // Each record sets the value to r / 10 in integer division: for 25 records that is nine 0s,
    // ten 1s and six 2s.
    QList<float> expected;
    for (int r = 1; r <= records; ++r)
        expected << float(r / 10);
    EXPECT_EQ(ui.values(Bar::Gathering, 'v'), expected);
}

// 9 stays below the 20 records at which the maximum stops being 1; 25 is above it.
INSTANTIATE_TEST_SUITE_P(Records, CampaignProgress, ::testing::Values(9, 25));

// Counting a parameter shape's records is a pass over them as long as the walk: the parameter's
// analyses bound them instead, and they are counted only when asked (to know that a shape fits).
TEST_F(ParameterGathering, RecordsAreBoundedByTheParametersAnalysesAndCountedOnlyWhenAsked)
{
    parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});
    QSqlQuery count(choices.Connection->handle());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM Analises WHERE Parametro_ID = 'Cond'")) &&
                count.next());
    const int analyses = count.value(0).toInt();
    // More Cond analyses than TARVOSEL's 19 records, so a bound equal to all analyses can be told
    // from the exact count.
    ASSERT_GT(analyses, 19); // other promoters measure it too
    // Built straight from the job, to see the layout before any record is read.
    ShapeGathering gathering(jobOf(choices, 1), *choices.Connection, ui, table.nullCounts);
    EXPECT_TRUE(gathering.layout().RecordCountIsBound);
    // Before counting, RecordCount is only a bound: every Cond analysis in the database.
    EXPECT_EQ(gathering.layout().RecordCount, analyses);
    // Counting narrows it to the 19 records the walk produces and clears the bound flag.
    gathering.countRecordsExactly();
    EXPECT_FALSE(gathering.layout().RecordCountIsBound);
    EXPECT_EQ(gathering.layout().RecordCount, 19);
    gathering.ReadShapeData(table);
    EXPECT_EQ(table.records.size(), 19);
}

TEST_F(ParameterGathering, ReadsEveryAnalysisWithItsSamplePointMethodLaboratoryAndPromoter)
{
    // Plain coordinates this time, not military ones.
    parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"}, CoordinateKind::Normal);
    ReadShapeData(1, choices, table, ui);

    ASSERT_EQ(table.RecordCount, 19);
    EXPECT_EQ(table.NumericFieldCount, 3);
    EXPECT_EQ(table.NumericFields.toList(),
              (QStringList{"Condutividade elétrica", "Profundidade", "ProfundidadeMaxima"}));
    EXPECT_EQ(table.NumericUnits.toList(), (QStringList{"µS/cm", "m", "m"}));
    EXPECT_EQ(table.NumericParamIDs.toList(), QStringList{"Cond"});
    // A parameter shape adds method, laboratory and promoter after point and hour; the point and
    // the promoter columns are both called Nome in the database.
    EXPECT_EQ(table.StringFields.toList(),
              (QStringList{"Nome", "Hora", "Metodo_Nome", "Laboratorio_Abreviatura", "Nome"}));
    EXPECT_EQ(table.StringFieldFirst, 1);

    // The hours of all 19 records, in the order the database returns the analyses; samples 1 to 5
    // open it as in the campaign shape.
    EXPECT_EQ(column(table, 2),
              (QStringList{"10:15", "10:55", "11:07", "12:15", "12:35", "09:30", "10:00", "10:35", "10:55", "11:40",
                           "10:30", "10:55", "11:40", "12:00", "10:45", "11:20", "12:00", "12:40", "13:10"}));
    EXPECT_EQ(numbers(1), (QList<double>{17608, 1.2, 2.1}));
    EXPECT_EQ(texts(1), (QStringList{"Cais da Ponte", "10:15", "Condutimetria", "LQA-UA", "TARVOSEL"}));
    EXPECT_EQ(table.DateValues(1, 1), kJanuary);
    // Sample 2: no method, so the "-" row; point 2's plain coordinates are rounding ties.
    EXPECT_EQ(texts(2), (QStringList{"Foz do Rio Tejo Pequeno", "10:55", "-", "LQA-UA", "TARVOSEL"}));
    EXPECT_DOUBLE_EQ(table.PointY(2), 40.12);
    EXPECT_DOUBLE_EQ(table.PointX(2), -8.38);
    EXPECT_EQ(table.StringValues(18, 4), QStringLiteral("-")); // sample 36: no laboratory
    EXPECT_EQ(table.DateValues(19, 1), QDate(2024, 4, 9));
    EXPECT_DOUBLE_EQ(table.NumericValues(6, 2), kMissingNumber);  // sample 10: Null Profundidade
    EXPECT_DOUBLE_EQ(table.NumericValues(14, 3), kMissingNumber); // sample 26 at point 7
    // Each depth warns once; no Hora warning appears, as no Hora among these records is Null.
    EXPECT_EQ(ui.warnings, (QStringList{numberWarning("Profundidade"), numberWarning("ProfundidadeMaxima")}));
    // This shape's status text has a space before the dots, unlike the campaign's.
    EXPECT_EQ(ui.status[1], QStringList(19, QStringLiteral("(1/1) Reading database ...")));
}

TEST_F(ParameterGathering, RecordsComeInTheOrderTheDatabaseReturnsTheAnalyses)
{
    // A second Cond analysis for sample 3, inserted last.
    bend(QStringLiteral("INSERT INTO Analises VALUES (3, 'Cond', 1.25, 3, 2);"));
    parameters(kRiaSaoTome, {"TARVOSEL"}, {"Cond"}, {"Condutividade elétrica"});
    ReadShapeData(1, choices, table, ui);

    ASSERT_EQ(table.RecordCount, 20);
    EXPECT_DOUBLE_EQ(table.NumericValues(3, 1), 40455);
    // It comes out as record 20, not beside sample 3's record 3: records follow the order the
    // analyses come back in, not the samples'.
    EXPECT_DOUBLE_EQ(table.NumericValues(20, 1), 1.25);
    EXPECT_EQ(texts(20), (QStringList{"Canal de São João", "11:07", "Condutimetria", "LQA-UA", "TARVOSEL"}));
    EXPECT_DOUBLE_EQ(table.PointY(1), 401234.12);
}

TEST_F(ParameterGathering, TextNullsWarnOncePerShapeAndNumberNullsOncePerRun)
{
    // Two promoters and two parameters: shape 1 is Temp and shape 2 is OD, each over both
    // promoters' samples.
    parameters(kRiaSaoTome, {"UMEK", "NorQuil"}, {"Temp", "OD"}, {"Temperatura da água", "Oxigénio dissolvido"});
    ReadShapeData(1, choices, table, ui);

    ASSERT_EQ(table.RecordCount, 18);
    EXPECT_EQ(ui.warnings,
              (QStringList{numberWarning("ProfundidadeMaxima"), hourWarning(), numberWarning("Profundidade")}));
    for (int r : {2, 12, 17}) // samples 7, 22 and 45
        EXPECT_EQ(table.StringValues(r, 2), QStringLiteral("Unknown")) << "record " << r;
    EXPECT_DOUBLE_EQ(table.NumericValues(7, 3), kMissingNumber); // point 13, after the first warning
    EXPECT_EQ(table.StringValues(1, 5), QStringLiteral("UMEK"));
    EXPECT_EQ(table.StringValues(13, 5), QStringLiteral("NorQuil"));
    EXPECT_EQ(texts(13).first(), QStringLiteral("Açude de Fontelas"));
    EXPECT_EQ(table.StringValues(3, 3), QStringLiteral("-")); // sample 8: Temp without a method

    // Cleared so that the next check sees only shape 2's warnings.
    ui.warnings.clear();
    ReadShapeData(2, choices, table, ui);
    ASSERT_EQ(table.RecordCount, 18);
    EXPECT_EQ(table.NumericFields(1), QStringLiteral("Oxigénio dissolvido"));
    // Shape 2 has a missing depth here yet does not warn again: number null counts stay in
    // table.nullCounts across shapes, while the hour warning comes once per shape.
    EXPECT_DOUBLE_EQ(table.NumericValues(4, 2), kMissingNumber);
    EXPECT_EQ(ui.warnings, QStringList{hourWarning()});
    EXPECT_EQ(ui.status[1].constLast(), QStringLiteral("(2/2) Reading database ..."));
}

TEST_F(GatheringRun, NamesWithApostrophesAreOrdinaryNames)
{
    // Names stored with an apostrophe, doubled as SQL literals require.
    bend(QStringLiteral("UPDATE Sistemas SET Sistema_Nome = 'Ria d''Ouro' WHERE Sistema_ID = 1;"
                        "UPDATE Promotores SET Nome = 'D''Ávila' WHERE Promotor_ID = 1;"
                        "UPDATE TiposCampanha SET Nome = 'Mensal d''Inverno' WHERE TipoCampanha_ID = 1;"
                        "UPDATE Parametros SET Parametro_ID = 'O''D' WHERE Parametro_ID = 'OD';"
                        "UPDATE Analises SET Parametro_ID = 'O''D' WHERE Parametro_ID = 'OD';"));
    // The choices hold the names with a single apostrophe, and the stored rows must still be
    // found.
    campaign(QStringLiteral("Ria d'Ouro"), QStringLiteral("D'Ávila"), QStringLiteral("Mensal d'Inverno"), {kJanuary});
    ReadShapeData(1, choices, table, ui);
    EXPECT_EQ(table.RecordCount, 5);
    EXPECT_EQ(table.NumericParamIDs(3), QStringLiteral("O'D"));

    // A new connection over the same bent file, for the renamed parameter over UMEK and D'Ávila.
    parameters(QStringLiteral("Ria d'Ouro"), {"UMEK", "D'Ávila"}, {"O'D"}, {"Oxigénio dissolvido"});
    ReadShapeData(1, choices, table, ui);
    EXPECT_EQ(table.RecordCount, 20 + 7);
    EXPECT_EQ(table.StringValues(1, 5), QStringLiteral("D'Ávila"));
}

TEST_F(GatheringRun, LayoutIsKnownBeforeTheFirstRecordIsRead)
{
    campaign(kRiaSaoTome, QStringLiteral("TARVOSEL"), kMonthly, {kFebruary});
    {
        MissingNumberCounts counts;
        const ShapeGathering gathering(jobOf(choices, 1), *choices.Connection, ui, counts);
        const ShapeLayout& layout = gathering.layout();
        EXPECT_EQ(layout.NumericParamIDs.toList(), (QStringList{"Temp", "Cond", "OD", "Sal", "NO3", "PO4", "SST"}));
        EXPECT_EQ(layout.RecordCount, 5);
        // dBASE names: parameter identifiers in upper case, then the depths, point, hour and date,
        // with the system last.
        EXPECT_EQ(dbaseFieldNames(layout), (QStringList{"TEMP", "COND", "OD", "SAL", "NO3", "PO4", "SST", "PROF.",
                                                        "PROF.MAX.", "PONTO", "HORA", "DATA", "SISTEMA"}));
    }
    parameters(kLagoaFunda, {"CORVAN"}, {"pH"}, {"pH"});
    MissingNumberCounts counts;
    const ShapeGathering gathering(jobOf(choices, 1), *choices.Connection, ui, counts);
    const ShapeLayout& layout = gathering.layout();
    // Layout fields use short names, while NumericColumns keeps the database names; the harness
    // copies NumericColumns into table.NumericFields, which is why the tests above compare
    // database names.
    EXPECT_EQ(layout.NumericFields.toList(), (QStringList{"pH", "Prof.", "Prof.Max."}));
    EXPECT_EQ(layout.NumericColumns.toList(), (QStringList{"pH", "Profundidade", "ProfundidadeMaxima"}));
    // pH has no unit, which comes out empty.
    EXPECT_EQ(layout.NumericUnits.toList(), (QStringList{"", "m", "m"}));
    EXPECT_EQ(layout.StringFields.toList(), (QStringList{"Ponto", "Hora", "Metodo", "Laboratorio", "Promotor"}));
    EXPECT_EQ(layout.DateFieldCount, 1);
    // Nothing of the records yet: no status, no progress, no warning.
    EXPECT_TRUE(ui.status[1].isEmpty());
    EXPECT_TRUE(ui.warnings.isEmpty());
}
