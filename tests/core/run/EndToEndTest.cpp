// Whole runs through the run driver, on the fixture's SQL twin and on the bundled sample database,
// with the outputs read back through shapelib.
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/NumberReading.h"
#include "core/run/RunDriver.h"
#include "core/strings/StringFunctions.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "core/wizard/WizardQueries.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <gtest/gtest.h>
#include <shapefil.h>

using namespace cartolin;
using test::RecordingFrontEnd;

namespace {

const QString kRiaSaoTome = QStringLiteral("Ria de São Tomé");

struct Field {
    QString name;
    char type;
    int width;
    int decimals;
    bool operator==(const Field&) const = default;
};

void PrintTo(const Field& f, std::ostream* os)
{
    *os << f.name.toStdString() << ' ' << f.type << ' ' << f.width << '.' << f.decimals;
}

// Everything a test checks about one written shape, gathered from its .shp, .dbf and .cpg files
// after the run.
struct Shapefile {
    int shapeType = 0;
    QList<Field> fields;
    QList<QStringList> records; // every value as the dBASE table holds it, blanks trimmed
    QList<QPointF> points;
    QByteArray codePage; // the .cpg file
};

// Takes the base path without an extension, because shapelib adds .shp, .shx and .dbf itself; it
// reads the geometry first, then the field descriptors, then every record as text, then the code
// page.
Shapefile readShapefile(const QString& folder, const QString& name)
{
    // The shapelib open calls take char paths, so the folder and name are encoded with the local
    // 8-bit encoding.
    const QByteArray base = QDir(folder).filePath(name).toLocal8Bit();
    Shapefile out;
    SHPHandle shp = SHPOpen(base.constData(), "rb");
    DBFHandle dbf = DBFOpen(base.constData(), "rb");
    // When either part cannot be opened, the test gets a non-fatal failure and an empty Shapefile,
    // so the later size assertions fail instead of crashing; whichever handle did open is closed
    // first.
    if (!shp || !dbf) {
        ADD_FAILURE() << "cannot open " << base.constData();
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
        return out;
    }
    int count = 0;
    // Only the entity count and shape type are wanted; the bounds pointers are passed as null.
    SHPGetInfo(shp, &count, &out.shapeType, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        SHPObject* object = SHPReadObject(shp, i);
        // Only a single-vertex object yields its coordinate; a null or multi-vertex object becomes
        // QPointF(), which will not equal any expected point.
        out.points << (object && object->nVertices == 1 ? QPointF(object->padfX[0], object->padfY[0]) : QPointF());
        SHPDestroyObject(object);
    }
    for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
        // Zero-filled and one byte longer than the read length, so the name is always terminated.
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, f, fieldName, &width, &decimals);
        out.fields << Field{QString::fromLatin1(fieldName), DBFGetNativeFieldType(dbf, f), width, decimals};
    }
    for (int r = 0; r < DBFGetRecordCount(dbf); ++r) {
        QStringList values;
        for (int f = 0; f < out.fields.size(); ++f)
            values << QString::fromLatin1(DBFReadStringAttribute(dbf, r, f));
        out.records << values;
    }
    SHPClose(shp);
    DBFClose(dbf);
    // A missing .cpg leaves codePage empty, which then fails the "1252" checks.
    QFile cpg(QDir(folder).filePath(name + QStringLiteral(".cpg")));
    if (cpg.open(QIODevice::ReadOnly))
        out.codePage = cpg.readAll().trimmed();
    return out;
}

// Returns an empty array for an unreadable file, so a missing template fails its byte comparison.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the expected template bytes: each line in Latin-1 followed by CR LF, the last included,
// e.g. {"<tr>", "</tr>"} gives "<tr>\r\n</tr>\r\n".
QByteArray crlfLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

// Runs one query with its bound values and returns the first column of every row as text, in row
// order; this is how the tests read catalogue rows and counts.
QStringList column(Database& db, const QString& sql, const QVariantList& values = {})
{
    QStringList out;
    for (Result r = db.execute({sql, values, QStringLiteral("test query")}); !r.eof(); r.moveNext())
        out << r.column(0).toString();
    return out;
}

// The four fields that follow the value fields in both kinds: two 7-wide numeric depths with 4
// decimals, a 25-character point name and a 13-character time.
const QList<Field> kDepthAndTextFields = {
    {QStringLiteral("PROF."), 'N', 7, 4},
    {QStringLiteral("PROF.MAX."), 'N', 7, 4},
    {QStringLiteral("PONTO"), 'C', 25, 0},
    {QStringLiteral("HORA"), 'C', 13, 0},
};

// One 14.4 numeric field per parameter, named by the uppercased id in the given order, then the
// shared four, DATA and SISTEMA; {"PO4", "Temp"} gives PO4, TEMP, PROF., PROF.MAX., PONTO, HORA,
// DATA, SISTEMA, and an empty list gives the six trailing fields.
QList<Field> campaignFields(const QStringList& parameterIds)
{
    QList<Field> fields;
    for (const QString& id : parameterIds)
        fields << Field{id.toUpper(), 'N', 14, 4};
    fields << kDepthAndTextFields << Field{QStringLiteral("DATA"), 'D', 8, 0}
           << Field{QStringLiteral("SISTEMA"), 'C', 13, 0};
    return fields;
}

// Ten fields in all, matching the ten values per record expected below: the value, the shared
// four, then method, laboratory, promoter, date and system.
QList<Field> parameterFields(const QString& id)
{
    return QList<Field>{{id.toUpper(), 'N', 14, 4}} + kDepthAndTextFields +
           QList<Field>{{QStringLiteral("METODO"), 'C', 13, 0},
                        {QStringLiteral("LABORATORI"), 'C', 13, 0},
                        {QStringLiteral("PROMOTOR"), 'C', 13, 0},
                        {QStringLiteral("DATA"), 'D', 8, 0},
                        {QStringLiteral("SISTEMA"), 'C', 13, 0}};
}

// Each test gets its own temporary folder holding empty shapes and templates folders.
class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override
    {
        shapes = dir.filePath(QStringLiteral("shapes"));
        templates = dir.filePath(QStringLiteral("templates"));
        QDir().mkpath(shapes);
        QDir().mkpath(templates);
        // The coordinate kind is read through a lambda on this, so a test that changes coordinates
        // after SetUp still affects the run.
        inputs = {shapes, templates, [this] { return coordinates; }};
    }

    // Replaces any earlier connection with a fresh one on the path; path is kept so a second
    // connection can check committed rows.
    void open(const QString& databasePath)
    {
        path = databasePath;
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(path);
    }

    // Fills the choices for one parameter run; ids and names are appended in step, so each index
    // pairs an id with its name.
    void parameterRun(const QString& system, const QStringList& promoters, const QList<ParameterEntry>& parameters)
    {
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = system;
        choices.Promoters.assign(promoters);
        choices.ParameterIDs.clear();
        choices.ParameterNames.clear();
        for (const ParameterEntry& parameter : parameters) {
            choices.ParameterIDs.append(parameter.id);
            choices.ParameterNames.append(parameter.name);
        }
        // fillShapeNames reads the kind, system and parameters set above, so it has to come last.
        fillShapeNames(choices);
    }

    // Needs an open connection, because the campaign type's abbreviation is looked up in the
    // database; an unknown type gives an empty abbreviation.
    void campaignRun(const QString& system, const QString& promoter, const QString& campaignType,
                     const QList<QDate>& days)
    {
        choices.ShapeKind = ShapeKind::Campaign;
        choices.SystemName = system;
        choices.Promoters = {promoter};
        choices.CampaignTypeName = campaignType;
        choices.CampaignTypeAbbrev = campaignTypeAbbreviation(*choices.Connection, campaignType).value_or(QString());
        choices.Days.assign(days);
        fillShapeNames(choices);
    }

    // Hidden files are listed too, and the list is sorted so comparisons do not depend on
    // directory order.
    QStringList filesIn(const QString& folder) const
    {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.sort();
        return files;
    }

    // Members are destroyed in reverse order, so choices and its connection go before the
    // temporary folder is removed.
    QTemporaryDir dir;
    QString path;
    QString shapes;
    QString templates;
    CoordinateKind coordinates = CoordinateKind::Military;
    RunInputs inputs;
    Choices choices;
    // Records messages, warnings, reports and questions, and hands out queued answers.
    RecordingFrontEnd ui;
};

TEST_F(EndToEnd, ParameterShapeOfTheFixtureReadsBack)
{
    open(test::makeSqliteFromScript(dir));
    parameterRun(kRiaSaoTome, {QStringLiteral("TARVOSEL")},
                 {{QStringLiteral("PO4"), QStringLiteral("Fosfatos"), QStringLiteral("mg/l")}});
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed);

    // The shape's files, and the folder's page and serving files (one each, whatever the shapes).
    EXPECT_EQ(filesIn(shapes).filter(QStringLiteral("PO4")),
              (QStringList{QStringLiteral("PO4.cpg"), QStringLiteral("PO4.dbf"), QStringLiteral("PO4.map"),
                           QStringLiteral("PO4.prj"), QStringLiteral("PO4.shp"), QStringLiteral("PO4.shx")}));
    // Six files for the PO4 shape plus the folder's six page and serving files.
    EXPECT_EQ(filesIn(shapes).size(), 6 + 6);
    EXPECT_EQ(filesIn(templates), (QStringList{QStringLiteral("PO4_Header.html"), QStringLiteral("PO4_body.html"),
                                               QStringLiteral("PO4_query.html")}));

    const Shapefile file = readShapefile(shapes, QStringLiteral("PO4"));
    EXPECT_EQ(file.shapeType, SHPT_POINT);
    EXPECT_EQ(file.codePage, QByteArray("1252"));
    EXPECT_EQ(file.fields, parameterFields(QStringLiteral("PO4")));
    // The fixture yields 19 PO4 analyses for TARVOSEL, one record and one point each.
    ASSERT_EQ(file.records.size(), 19);
    ASSERT_EQ(file.points.size(), 19);
    // Ties round to the even neighbour: 0.1875 -> 0.188, 0.0625 -> 0.062, 401234.125 -> 401234.12.
    // A Null laboratory is the "-" row, a Null depth -99.99 in as many decimals as the field holds.
    // Accents are folded before the text is cut to its field's width.
    const QStringList methodCut = {QStringLiteral("Espectrofotom")};
    // Values are rounded to three decimals and then written with the field's four, e.g. 0.1875 ->
    // 0.188 -> "0.1880".
    EXPECT_EQ(file.records[0], (QStringList{"0.1880", "1.2000", "2.1000", "Cais da Ponte", "10:15", methodCut[0],
                                            "LQA-UA", "TARVOSEL", "20240116", "RST"}));
    EXPECT_EQ(file.records[1], (QStringList{"0.0620", "2.2000", "8.8000", "Foz do Rio Tejo Pequeno", "10:55",
                                            methodCut[0], "LQA-UA", "TARVOSEL", "20240116", "RST"}));
    EXPECT_EQ(file.records[2], (QStringList{"0.1250", "0.5000", "12.1000", "Canal de Sao Joao", "11:07", methodCut[0],
                                            "LQA-UA", "TARVOSEL", "20240116", "RST"}));
    // PROF. is only 7 wide, so the null depth fits as "-99.990"; in a 14.4 field the same null
    // reads "-99.9900".
    EXPECT_EQ(file.records[5], (QStringList{"0.8700", "-99.990", "2.1000", "Cais da Ponte", "09:30", methodCut[0], "-",
                                            "TARVOSEL", "20240213", "RST"}));
    // Coordinates keep two decimals, with ties going to the even neighbour.
    EXPECT_EQ(file.points[0], QPointF(158765.38, 401234.12));
    EXPECT_EQ(file.points[1], QPointF(148074.52, 395669.01));

    // One warning per depth attribute that holds nulls, in this order.
    EXPECT_EQ(ui.warnings,
              (QStringList{QStringLiteral("Attribute 'Profundidade' has some null fields. These samples will be "
                                          "considered = -99.99 "),
                           QStringLiteral("Attribute 'ProfundidadeMaxima' has some null fields. These samples will be "
                                          "considered = -99.99 ")}));

    // TARVOSEL: no maximum depth, and the laboratory closes the row.
    const QString cell = QStringLiteral("<script language=javascript> document.write('<td align=center><font "
                                        "face=arial size=1  >' + ");
    EXPECT_EQ(fileBytes(QDir(templates).filePath(QStringLiteral("PO4_body.html"))),
              crlfLines({QStringLiteral("<!-- MapServer Template -->"), QStringLiteral("<tr>"),
                         cell + QStringLiteral("FormatNumber('[PO4]', true, 3) + '</td>'); </script>"),
                         cell + QStringLiteral("FormatNumber('[PROF.]', true, 2) + '</td>'); </script>"),
                         QStringLiteral("<td align=center><font face=arial size=1  >[PONTO]</td>"),
                         QStringLiteral("<td align=center><font face=arial size=1  >[HORA]</td>"),
                         cell + QStringLiteral("FormatData('[DATA]') + '</td>'); </script>"),
                         QStringLiteral("<td align=center><font face=arial size=1  >[LABORATORI]</td>"),
                         QStringLiteral("</tr>")}));
    const QByteArray header = fileBytes(QDir(templates).filePath(QStringLiteral("PO4_Header.html")));
    // Only the header's fixed opening and closing are checked, since its middle depends on the
    // columns.
    EXPECT_TRUE(header.startsWith("<!-- MapServer Template -->\r\n<script language=javascript>\r\n"));
    EXPECT_TRUE(header.endsWith("</th></tr>\r\n"));
}

TEST_F(EndToEnd, CampaignShapesOfTheFixtureAreWrittenAndRegisteredWithTheirOwnParameters)
{
    open(test::makeSqliteFromScript(dir));
    // The second day loses its SST analyses, so the two days show different parameters.
    choices.Connection->execute({QStringLiteral("DELETE FROM Analises WHERE Parametro_ID = 'SST' AND Amostra_ID IN "
                                                "(SELECT Amostra_ID FROM Amostras WHERE Data = '2024-02-13')"),
                                 {},
                                 {}});
    // Takes effect at run time through the inputs lambda.
    coordinates = CoordinateKind::Normal;
    campaignRun(kRiaSaoTome, QStringLiteral("TARVOSEL"), QStringLiteral("Monitorização Mensal"),
                {QDate(2024, 1, 16), QDate(2024, 2, 13)});
    // The campaign abbreviation followed by the day as ddMMyy: 16 January 2024 gives MM160124.
    ASSERT_EQ(choices.ShapeNames.toList(), (QStringList{QStringLiteral("MM160124"), QStringLiteral("MM130224")}));
    ui.answers = {true, true}; // add to the database; replace the catalogued MM160124
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed);

    // The parameter order expected in the first shape's fields and in its Params_Shapes rows.
    const QStringList allParameters = {"Temp", "Cond", "OD", "Sal", "NO3", "PO4", "SST"};
    const Shapefile first = readShapefile(shapes, QStringLiteral("MM160124"));
    EXPECT_EQ(first.codePage, QByteArray("1252"));
    EXPECT_EQ(first.fields, campaignFields(allParameters));
    ASSERT_EQ(first.records.size(), 5);
    EXPECT_EQ(first.records[0], (QStringList{"9.5000", "17608.0000", "6.8000", "22.4000", "8.7500", "0.1880", "49.1000",
                                             "1.2000", "2.1000", "Cais da Ponte", "10:15", "20240116", "RST"}));
    // Index 6 is the SST field; a missing value is written as -99.9900 in the 14.4 field.
    EXPECT_EQ(first.records[4].at(6), QStringLiteral("-99.9900")) << "sample 5 has no SST";
    // Normal coordinates: latitude 40.125 and longitude -8.375 round to their even neighbours.
    EXPECT_EQ(first.points[1], QPointF(-8.38, 40.12));

    // SST is last in the list, so the first six entries are the second day's parameters.
    const QStringList withoutSst = allParameters.mid(0, 6);
    const Shapefile second = readShapefile(shapes, QStringLiteral("MM130224"));
    EXPECT_EQ(second.fields, campaignFields(withoutSst));
    ASSERT_EQ(second.records.size(), 5);
    // Index 2 is the OD field.
    EXPECT_EQ(second.records[2].at(2), QStringLiteral("7.7700")) << "the later of two OD analyses wins";

    // Report, question, the replace question for the catalogued shape, then "OK".
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].text,
              QStringLiteral(" Shape File(s) 'MM160124.shp', 'MM130224.shp' created with success"));
    EXPECT_EQ(ui.messages[1].text, QStringLiteral("OK"));
    // Only the success text counts as a report; "OK" does not.
    EXPECT_EQ(ui.reports, QStringList{ui.messages[0].text});
    ASSERT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(ui.questions[0].question, FrontEnd::Question::AddToCatalogue);
    EXPECT_EQ(ui.questions[1].question, FrontEnd::Question::ReplaceInCatalogue);
    EXPECT_EQ(ui.questions[1].text,
              QStringLiteral(" Shape File(s) 'MM160124.shp' already exists in Database. Replace existing record?"));

    // A separate connection, so the checks see only what was committed.
    Database check;
    check.open(path);
    // The replaced record keeps its Shape_ID of 1 instead of getting a new row.
    EXPECT_EQ(column(check, QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = 'MM160124'")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(column(check, QStringLiteral("SELECT Parametro_ID FROM Params_Shapes WHERE Shape_ID = 1 ORDER BY rowid")),
              allParameters);
    // The new shape's id is read rather than assumed; if the row is missing, value(0) is empty and
    // the next checks fail.
    const QString newId =
        column(check, QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = 'MM130224'")).value(0);
    EXPECT_EQ(column(check, QStringLiteral("SELECT Parametro_ID FROM Params_Shapes WHERE Shape_ID = ? ORDER BY rowid"),
                     {newId}),
              withoutSst);
    // Each campaign shape is linked to its campaign type (id 1 here) and its day in ISO form.
    EXPECT_EQ(column(check, QStringLiteral("SELECT Shape_ID || '|' || TipoCampanha_ID || '|' || Data FROM "
                                           "ShapesCampanhas ORDER BY Shape_ID")),
              (QStringList{QStringLiteral("1|1|2024-01-16"), newId + QStringLiteral("|1|2024-02-13")}));
}

// The bundled sample database: whatever it holds, the first choices the wizard offers run to the
// end, every record of the shape is written, and the values agree with the database.
TEST_F(EndToEnd, BothKindsRunOnTheSampleDatabase)
{
    // Runs on a copy, because registration writes to the database.
    const QString copy = dir.filePath(QStringLiteral("sample.sqlite"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CARTOLIN_SAMPLE_DB), copy)) << CARTOLIN_SAMPLE_DB;
    open(copy);
    Database& db = *choices.Connection;

    // value(0) gives an empty or invalid value when a list is empty; the promoter and day
    // assertions stop the test in that case.
    const QString system = listSystems(db).value(0);
    const QString promoter = listPromoters(db, system).value(0);
    ASSERT_FALSE(promoter.isEmpty());
    const ParameterEntry parameter = listParameters(db, {promoter}).value(0);
    const QString campaignType = listCampaignTypes(db, promoter).value(0);
    const QDate day = listDays(db, campaignType, promoter).value(0);
    ASSERT_TRUE(day.isValid());

    // Parameter kind, every analysis of the parameter by the promoter, in the database's order.
    const QString analyses = QStringLiteral(
        "FROM Analises a JOIN Amostras m ON m.Amostra_ID = a.Amostra_ID JOIN Pontos p ON p.Ponto_ID = m.Ponto_ID "
        "WHERE a.Parametro_ID = ? AND m.Promotor_ID = (SELECT Promotor_ID FROM Promotores WHERE Nome = ?)");
    const int parameterRecords =
        column(db, QStringLiteral("SELECT COUNT(*) ") + analyses, {parameter.id, promoter}).value(0).toInt();
    // The earliest analysis by rowid is expected to become the shape's first record, because the
    // run keeps the database's order.
    Result firstAnalysis =
        db.execute({QStringLiteral("SELECT a.Valor, p.LongitudeMilitar, p.LatitudeMilitar, m.Data ") + analyses +
                        QStringLiteral(" ORDER BY a.rowid LIMIT 1"),
                    {parameter.id, promoter},
                    {}});
    ASSERT_FALSE(firstAnalysis.eof());
    // Read with the run's own decimal counts, so the value and point can be compared exactly.
    const double value = readNumber(firstAnalysis.column(0), kValueDecimals);
    const QPointF point(readNumber(firstAnalysis.column(1), kCoordinateDecimals),
                        readNumber(firstAnalysis.column(2), kCoordinateDecimals));
    const QString date = firstAnalysis.column(3).toDate().toString(QStringLiteral("yyyyMMdd"));

    parameterRun(system, {promoter}, {parameter});
    const QString parameterShape = choices.ShapeNames(1);
    // A single answer, adding to the catalogue; no replace question is expected here.
    ui.answers = {true};
    ASSERT_EQ(runShapes(choices, inputs, ui), RunOutcome::Completed) << ui.messages.value(0).text.toStdString();
    const Shapefile byParameter = readShapefile(shapes, parameterShape);
    // dBASE field names hold at most ten characters, so the id is cut before parameterFields
    // uppercases it.
    EXPECT_EQ(byParameter.fields, parameterFields(parameter.id.left(10)));
    ASSERT_EQ(byParameter.records.size(), parameterRecords);
    EXPECT_DOUBLE_EQ(byParameter.records[0].at(0).toDouble(), value);
    // The promoter field is 13 wide and holds the accent-folded name.
    EXPECT_EQ(byParameter.records[0].at(7), SF_unAccent(promoter).left(13));
    EXPECT_EQ(byParameter.records[0].at(8), date);
    EXPECT_EQ(byParameter.points[0], point);
    EXPECT_EQ(byParameter.codePage, QByteArray("1252"));

    // Campaign kind: one record per sample of the day.
    open(copy);
    // The expected record count: the samples of that day, campaign type and promoter.
    const int samples = column(*choices.Connection,
                               QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Data = ? AND TipoCampanha_ID = "
                                              "(SELECT TipoCampanha_ID FROM TiposCampanha WHERE Nome = ?) AND "
                                              "Promotor_ID = (SELECT Promotor_ID FROM Promotores WHERE Nome = ?)"),
                               {day, campaignType, promoter})
                            .value(0)
                            .toInt();
    campaignRun(system, promoter, campaignType, {day});
    const QString campaignShape = choices.ShapeNames(1);
    // A separate front end, so this run's answers and messages do not mix with the first run's.
    RecordingFrontEnd campaignUi;
    campaignUi.answers = {true};
    ASSERT_EQ(runShapes(choices, inputs, campaignUi), RunOutcome::Completed)
        << campaignUi.messages.value(0).text.toStdString();
    const Shapefile byDay = readShapefile(shapes, campaignShape);
    ASSERT_EQ(byDay.records.size(), samples);
    ASSERT_GE(byDay.fields.size(), 6);
    // campaignFields({}) yields exactly the six trailing fields; every field before them is a
    // parameter.
    EXPECT_EQ(byDay.fields.mid(byDay.fields.size() - 6), campaignFields({}));
    for (const QStringList& record : byDay.records)
        EXPECT_EQ(record.at(record.size() - 2), day.toString(QStringLiteral("yyyyMMdd")));

    // Both shapes are now in the sample's (empty) catalogue, each with its parameters.
    Database check;
    check.open(copy);
    // Ordered by id, so the parameter shape, registered first, comes first.
    EXPECT_EQ(column(check, QStringLiteral("SELECT NomeShape FROM Shapes ORDER BY Shape_ID")),
              (QStringList{parameterShape, campaignShape}));
    // One Params_Shapes row per parameter field, i.e. the field count minus the six trailing ones.
    EXPECT_EQ(column(check,
                     QStringLiteral("SELECT COUNT(*) FROM Params_Shapes WHERE Shape_ID = (SELECT Shape_ID FROM "
                                    "Shapes WHERE NomeShape = ?)"),
                     {campaignShape}),
              QStringList{QString::number(byDay.fields.size() - 6)});
}

} // namespace
