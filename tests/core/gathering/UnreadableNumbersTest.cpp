// Numbers and names a database holds but a shape cannot use: a coordinate, depth or value from
// which no number can be read, or that is not finite; a parameter without a name or without an
// identifier. Each is run through a whole run on the small SQLite database, which lets a REAL
// column hold text, as a CSV import leaves it. A run either writes what the database says or
// stops naming the row and the column, and then writes nothing.
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "core/wizard/StepChecks.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <shapefil.h>

using namespace cartolin;
using test::RecordingFrontEnd;

namespace {

const QString kRiaSaoTome = QStringLiteral("Ria de São Tomé");
const QString kTarvosel = QStringLiteral("TARVOSEL");

// What a run left: its outcome, its last message, the files in its two folders and, when it
// completed, the first record of its first shape (sample 1 at point 1 in every run below).
struct RunResult {
    RunOutcome outcome = RunOutcome::NotStarted;
    QString message;
    QStringList files;
    QStringList warnings;
    double x = 0, y = 0;
    QMap<QString, double> numbers; // the first record's numeric fields by dBASE name
};

// The first record of a written shape, read back with shapelib.
void readFirstRecord(const QString& folder, const QString& name, RunResult& result)
{
    const QByteArray base = QDir(folder).filePath(name).toLocal8Bit();
    SHPHandle shp = SHPOpen(base.constData(), "rb");
    DBFHandle dbf = DBFOpen(base.constData(), "rb");
    if (shp && dbf) {
        if (SHPObject* object = SHPReadObject(shp, 0)) {
            if (object->nVertices == 1) {
                result.x = object->padfX[0];
                result.y = object->padfY[0];
            }
            SHPDestroyObject(object);
        }
        for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
            char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
            if (DBFGetFieldInfo(dbf, f, fieldName, nullptr, nullptr) == FTDouble)
                // Read as text in the C form: the library reads numbers through the locale.
                result.numbers.insert(QString::fromLatin1(fieldName),
                                      QByteArray(DBFReadStringAttribute(dbf, 0, f)).trimmed().toDouble());
        }
    } else {
        ADD_FAILURE() << "cannot open " << base.constData();
    }
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
}

enum class Kind { Parameter, Campaign };

// A run of one shape on a fresh copy of the small database bent by sql: the parameter Temp of
// TARVOSEL, or TARVOSEL's monthly campaign of 16 January 2024.
RunResult runOn(const QString& sql, Kind kind, CoordinateKind coordinates, const QString& parameterId = "Temp")
{
    const QTemporaryDir dir;
    const QString path = test::makeSqliteFromScript(dir);
    if (!sql.isEmpty())
        test::runSql(path, sql);
    const QString shapes = dir.filePath(QStringLiteral("shapes"));
    const QString templates = dir.filePath(QStringLiteral("templates"));
    QDir().mkpath(shapes);
    QDir().mkpath(templates);

    Choices choices;
    choices.Connection = std::make_unique<Database>();
    choices.Connection->open(path);
    choices.SystemName = kRiaSaoTome;
    choices.Promoters = {kTarvosel};
    if (kind == Kind::Parameter) {
        choices.ShapeKind = ShapeKind::Parameter;
        choices.ParameterIDs = {parameterId};
        choices.ParameterNames = {QStringLiteral("Temperatura da água")};
    } else {
        choices.ShapeKind = ShapeKind::Campaign;
        choices.CampaignTypeName = QStringLiteral("Monitorização Mensal");
        choices.CampaignTypeAbbrev = QStringLiteral("MM");
        choices.Days = {QDate(2024, 1, 16)};
    }
    choices.ShapeNames = OneBasedList<QString>(1);
    fillShapeNames(choices);

    RecordingFrontEnd ui;
    const RunInputs inputs{shapes, templates, [coordinates] { return coordinates; }};
    RunResult result;
    result.outcome = runShapes(choices, inputs, ui);
    if (!ui.messages.isEmpty())
        result.message = ui.messages.last().text;
    result.warnings = ui.warnings;
    for (const QString& folder : {shapes, templates})
        result.files << QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    if (result.outcome == RunOutcome::Completed)
        readFirstRecord(shapes, choices.ShapeNames(1), result);
    return result;
}

// A column a run reads a number from, in the first record of the parameter run.
struct NumberColumn {
    const char* name;
    QString update;             // %1: the value, as SQL
    CoordinateKind coordinates; // the coordinate kind the run uses
    QString row;                // how the message names the row and the column
    // Where the first record shows it: 'x', 'y' or a dBASE field name.
    QString shownIn;
    // A Null: the message that stops the run, or else the stand-in and its warning.
    QString nullStops;
    QString nullWarning;
};

QString numberWarning(const QString& attribute)
{
    return QStringLiteral("Attribute '%1' has some null fields. These samples will be considered = -99.99 ")
        .arg(attribute);
}

double shownValue(const RunResult& result, const QString& shownIn)
{
    if (shownIn == QLatin1String("x"))
        return result.x;
    if (shownIn == QLatin1String("y"))
        return result.y;
    EXPECT_TRUE(result.numbers.contains(shownIn)) << shownIn.toStdString();
    return result.numbers.value(shownIn);
}

const QString kNoMilitary =
    QStringLiteral("Some Points haven't Military Coordinates defined. Correct this fault directly on Database");
const QString kNoNormal =
    QStringLiteral("Some Points haven't Coordinates defined. Correct this fault directly on Database");
const QString kPoint1 = QStringLiteral("The point 1 (Cais da Ponte) has the ");

const std::vector<NumberColumn> kNumberColumns = {
    {"military latitude",
     QStringLiteral("UPDATE Pontos SET LatitudeMilitar = %1 WHERE Ponto_ID = 1"),
     CoordinateKind::Military,
     kPoint1 + QStringLiteral("LatitudeMilitar"),
     QStringLiteral("y"),
     kNoMilitary,
     {}},
    {"military longitude",
     QStringLiteral("UPDATE Pontos SET LongitudeMilitar = %1 WHERE Ponto_ID = 1"),
     CoordinateKind::Military,
     kPoint1 + QStringLiteral("LongitudeMilitar"),
     QStringLiteral("x"),
     kNoMilitary,
     {}},
    {"latitude",
     QStringLiteral("UPDATE Pontos SET Latitude = %1 WHERE Ponto_ID = 1"),
     CoordinateKind::Normal,
     kPoint1 + QStringLiteral("Latitude"),
     QStringLiteral("y"),
     kNoNormal,
     {}},
    {"longitude",
     QStringLiteral("UPDATE Pontos SET Longitude = %1 WHERE Ponto_ID = 1"),
     CoordinateKind::Normal,
     kPoint1 + QStringLiteral("Longitude"),
     QStringLiteral("x"),
     kNoNormal,
     {}},
    {"maximum depth",
     QStringLiteral("UPDATE Pontos SET ProfundidadeMaxima = %1 WHERE Ponto_ID = 1"),
     CoordinateKind::Military,
     kPoint1 + QStringLiteral("ProfundidadeMaxima"),
     QStringLiteral("PROF.MAX."),
     {},
     numberWarning(QStringLiteral("ProfundidadeMaxima"))},
    {"sample's depth",
     QStringLiteral("UPDATE Amostras SET Profundidade = %1 WHERE Amostra_ID = 1"),
     CoordinateKind::Military,
     QStringLiteral("The sample 1 has the Profundidade"),
     QStringLiteral("PROF."),
     {},
     numberWarning(QStringLiteral("Profundidade"))},
    {"value",
     QStringLiteral("UPDATE Analises SET Valor = %1 WHERE Amostra_ID = 1 AND Parametro_ID = 'Temp'"),
     CoordinateKind::Military,
     QStringLiteral("The analysis of sample 1 for the parameter 'Temp' has the Valor"),
     QStringLiteral("TEMP"),
     QStringLiteral("The analysis of sample 1 for the parameter 'Temp' has no value (its Valor is Null)."),
     {}},
};

// A value as SQL, the text the message shows, and what a run makes of it.
struct StoredValue {
    QString sql;
    QString shown;
    enum { NotANumber, NotFinite, Null, Read } reading;
    double read = 0; // for Read
};

const std::vector<StoredValue> kStoredValues = {
    {QStringLiteral("''"), QString(), StoredValue::NotANumber},
    {QStringLiteral("'  '"), QStringLiteral("  "), StoredValue::NotANumber},
    {QStringLiteral("'abc'"), QStringLiteral("abc"), StoredValue::NotANumber},
    {QStringLiteral("'NaN'"), QStringLiteral("NaN"), StoredValue::NotANumber},
    {QStringLiteral("'inf'"), QStringLiteral("inf"), StoredValue::NotANumber},
    {QStringLiteral("'-'"), QStringLiteral("-"), StoredValue::NotANumber},
    {QStringLiteral("'<0.5'"), QStringLiteral("<0.5"), StoredValue::NotANumber},
    {QStringLiteral("CAST('1e309' AS BLOB)"), QStringLiteral("1e309"), StoredValue::NotFinite},
    {QStringLiteral("NULL"), QString(), StoredValue::Null},
    // A text with a leading number keeps being read as that number.
    {QStringLiteral("'12.5 m'"), QString(), StoredValue::Read, 12.5},
};

// Every column against every kind of stored value: text that is not a number is refused as a
// number out of range is, naming the row and the column; a Null keeps the rule of its column; a
// text with a leading number is written as that number.
TEST(UnreadableNumbers, OneRuleForEveryColumnAPointOrAValueIsReadFrom)
{
    for (const NumberColumn& column : kNumberColumns) {
        for (const StoredValue& value : kStoredValues) {
            SCOPED_TRACE(std::string(column.name) + " = " + value.sql.toStdString());
            const RunResult result = runOn(column.update.arg(value.sql), Kind::Parameter, column.coordinates);
            QString stops;
            switch (value.reading) {
            case StoredValue::NotANumber:
                stops = QStringLiteral("%1 '%2', which is not a number.").arg(column.row, value.shown);
                break;
            case StoredValue::NotFinite:
                stops = QStringLiteral("%1 '%2', which is not a finite number.").arg(column.row, value.shown);
                break;
            case StoredValue::Null:
                stops = column.nullStops;
                break;
            case StoredValue::Read:
                break;
            }
            if (!stops.isEmpty()) {
                EXPECT_EQ(result.outcome, RunOutcome::Stopped);
                EXPECT_EQ(result.message.toStdString(), stops.toStdString());
                EXPECT_TRUE(result.files.isEmpty()) << result.files.join(QLatin1Char(' ')).toStdString();
                continue;
            }
            ASSERT_EQ(result.outcome, RunOutcome::Completed) << result.message.toStdString();
            if (value.reading == StoredValue::Null) {
                EXPECT_EQ(shownValue(result, column.shownIn), -99.99);
                EXPECT_TRUE(result.warnings.contains(column.nullWarning))
                    << result.warnings.join(QLatin1Char('\n')).toStdString();
            } else {
                EXPECT_EQ(shownValue(result, column.shownIn), value.read);
            }
        }
    }
}

// A campaign day reads its values where the parameter run does not: the same rule there.
TEST(UnreadableNumbers, CampaignValuesFollowTheSameRule)
{
    const QString update =
        QStringLiteral("UPDATE Analises SET Valor = %1 WHERE Amostra_ID = 1 AND Parametro_ID = 'Temp'");
    const QString row = QStringLiteral("The analysis of sample 1 for the parameter 'Temp' has the Valor");
    for (const auto& [sql, stops] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("''"), row + QStringLiteral(" '', which is not a number.")},
             {QStringLiteral("'NaN'"), row + QStringLiteral(" 'NaN', which is not a number.")},
             {QStringLiteral("CAST('1e309' AS BLOB)"), row + QStringLiteral(" '1e309', which is not a finite number.")},
         }) {
        SCOPED_TRACE(sql.toStdString());
        const RunResult result = runOn(update.arg(sql), Kind::Campaign, CoordinateKind::Military);
        EXPECT_EQ(result.outcome, RunOutcome::Stopped);
        EXPECT_EQ(result.message.toStdString(), stops.toStdString());
        EXPECT_TRUE(result.files.isEmpty()) << result.files.join(QLatin1Char(' ')).toStdString();
    }
    const RunResult kept = runOn(update.arg(QStringLiteral("'9.8765 ºC'")), Kind::Campaign, CoordinateKind::Military);
    ASSERT_EQ(kept.outcome, RunOutcome::Completed) << kept.message.toStdString();
    EXPECT_EQ(kept.numbers.value(QStringLiteral("TEMP")), 9.876);
    // A Null value stops a campaign run as it stops a parameter run.
    const RunResult null = runOn(update.arg(QStringLiteral("NULL")), Kind::Campaign, CoordinateKind::Military);
    EXPECT_EQ(null.outcome, RunOutcome::Stopped);
    EXPECT_EQ(null.message.toStdString(),
              "The analysis of sample 1 for the parameter 'Temp' has no value (its Valor is Null).");
    EXPECT_TRUE(null.files.isEmpty());
}

const QString kNamelessTemp = QStringLiteral("UPDATE Parametros SET Nome = NULL WHERE Parametro_ID = 'Temp'");
const QString kNoName = QStringLiteral("The parameter 'Temp' has no name (its Nome in Parametros is Null).");

// A parameter whose name is Null: both kinds of run, and the check of the chosen parameters that
// comes before a run, name that cause rather than the promoters.
TEST(UnreadableNames, ParameterWithoutNameIsNamedAsTheCause)
{
    const RunResult parameterRun = runOn(kNamelessTemp, Kind::Parameter, CoordinateKind::Military);
    EXPECT_EQ(parameterRun.outcome, RunOutcome::Stopped);
    EXPECT_EQ(parameterRun.message.toStdString(), kNoName.toStdString());
    EXPECT_TRUE(parameterRun.files.isEmpty());

    const RunResult campaignRun = runOn(kNamelessTemp, Kind::Campaign, CoordinateKind::Military);
    EXPECT_EQ(campaignRun.outcome, RunOutcome::Stopped);
    EXPECT_EQ(campaignRun.message.toStdString(), kNoName.toStdString());
    EXPECT_TRUE(campaignRun.files.isEmpty());

    const QTemporaryDir dir;
    const QString path = test::makeSqliteFromScript(dir);
    test::runSql(path, kNamelessTemp + QStringLiteral(";DELETE FROM Params_Promotores WHERE Parametro_ID = 'Temp' "
                                                      "AND Promotor_ID = 2"));
    Database db;
    db.open(path);
    QString refusal;
    try {
        const auto checked = checkParameterIds(db, {kTarvosel}, {QStringLiteral("OD"), QStringLiteral("Temp")});
        refusal = QStringLiteral("accepted: %1").arg(checked.check.subject);
    } catch (const Error& error) {
        refusal = error.message();
    }
    EXPECT_EQ(refusal.toStdString(), kNoName.toStdString());
    // A nameless parameter that no chosen promoter (here UMEK) measures is refused for that reason.
    const auto unmeasured = checkParameterIds(db, {QStringLiteral("UMEK")}, {QStringLiteral("Temp")});
    EXPECT_EQ(unmeasured.check.refusal, StepRefusal::UnmeasuredParameter);
}

// A parameter whose Parametro_ID is empty or blank would make a dBASE field without a name: both
// kinds of run stop naming the parameter and the table, before anything is written.
TEST(UnreadableNames, EmptyParameterIdIsRefusedBeforeAnythingIsWritten)
{
    for (const QString& id : {QStringLiteral(""), QStringLiteral("   ")}) {
        SCOPED_TRACE(QStringLiteral("'%1'").arg(id).toStdString());
        const QString sql = QStringLiteral("UPDATE Parametros SET Parametro_ID = '%1' WHERE Parametro_ID = 'Temp';"
                                           "UPDATE Analises SET Parametro_ID = '%1' WHERE Parametro_ID = 'Temp';"
                                           "UPDATE Params_Promotores SET Parametro_ID = '%1' WHERE Parametro_ID = "
                                           "'Temp';")
                                .arg(id);
        const QString expected = QStringLiteral(
            "The parameter 'Temperatura da água' has an empty Parametro_ID in Parametros: give it one there.");
        for (const Kind kind : {Kind::Parameter, Kind::Campaign}) {
            const RunResult result = runOn(sql, kind, CoordinateKind::Military, id);
            EXPECT_EQ(result.outcome, RunOutcome::Stopped);
            EXPECT_EQ(result.message.toStdString(), expected.toStdString());
            EXPECT_TRUE(result.files.isEmpty()) << result.files.join(QLatin1Char(' ')).toStdString();
        }
    }
}

} // namespace
