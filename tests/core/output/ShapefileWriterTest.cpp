/*
 * Tests the shapefile writer by writing shapes through the fixtures' writeTestShape or
 * CreateShapeFile into temporary folders, then reading the .dbf and .shp back with shapelib. The
 * tests compare field definitions, the raw bytes of each field, the points, the side files, and
 * the warnings and progress that RecordingFrontEnd captured. Each test gets fresh folders from the
 * ShapefileWriterTest fixture, and every shapelib handle is held in a unique_ptr so it closes on
 * scope exit. Further tests cover how field names are derived, independence from the C locale,
 * failing folders that leave nothing behind, a same-named shape replacing the first, and refusal
 * of shapes beyond the format's field and size limits.
 */
#include "OutputFixtures.h"
#include "RecordingFrontEnd.h"
#include "ScopedNumericLocale.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/output/AtomicFiles.h"
#include "core/output/ShapefileWriter.h"
#include "core/run/RunDriver.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <shapefil.h>
#include <string>

using namespace cartolin;
using namespace cartolin::test;

namespace {

// Deleter that lets a Dbf close its shapelib handle on scope exit, even when an ASSERT leaves the
// test early.
struct DbfCloser {
    void operator()(DBFInfo* handle) const { DBFClose(handle); }
};
// The same for the .shp handle held by Shp.
struct ShpCloser {
    void operator()(SHPInfo* handle) const { SHPClose(handle); }
};
using Dbf = std::unique_ptr<DBFInfo, DbfCloser>;
using Shp = std::unique_ptr<SHPInfo, ShpCloser>;

// Opens the table read-only. encodeName gives the path in the file system's encoding, and a failed
// open yields an empty Dbf, which callers check with ASSERT_TRUE before use.
Dbf openDbf(const QString& path)
{
    return Dbf(DBFOpen(QFile::encodeName(path).constData(), "rb"));
}

// One field definition as stored. The defaulted == lets EXPECT_EQ compare whole vectors, and the
// operator<< below prints each mismatch as "NAME T width.decimals".
struct FieldInfo {
    std::string name;
    char type;
    int width;
    int decimals;
    bool operator==(const FieldInfo&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FieldInfo& field)
{
    return out << field.name << ' ' << field.type << ' ' << field.width << '.' << field.decimals;
}

// Reads each field's name, native type letter ('N', 'C' or 'D'), width and decimals in table
// order. The name buffer is zeroed and one longer than the read length, so it always ends in a
// terminator.
std::vector<FieldInfo> fieldsOf(DBFHandle dbf)
{
    std::vector<FieldInfo> fields;
    for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        fields.push_back({name, DBFGetNativeFieldType(dbf, i), width, decimals});
    }
    return fields;
}

// The bytes of one field of one record exactly as stored (0-based record and field).
std::string rawField(DBFHandle dbf, int record, int field)
{
    // Slices the record's tuple with shapelib's own per-field offset and size and copies it at
    // once. Padding, cut text and stars therefore show exactly as stored, with no parsing on the
    // way.
    const char* tuple = DBFReadTuple(dbf, record);
    return std::string(tuple + dbf->panFieldOffset[field], static_cast<std::size_t>(dbf->panFieldSize[field]));
}

std::vector<std::string> rawRecord(DBFHandle dbf, int record)
{
    std::vector<std::string> values;
    for (int field = 0; field < DBFGetFieldCount(dbf); ++field)
        values.push_back(rawField(dbf, record, field));
    return values;
}

// The text must be no longer than width. For example, padLeft("12.5000", 14) puts seven spaces
// before the text, the way numeric fields are right-aligned.
std::string padLeft(const std::string& text, std::size_t width)
{
    return std::string(width - text.size(), ' ') + text;
}
// Character fields are filled to their width with trailing spaces; the same precondition on width
// holds here.
std::string padRight(const std::string& text, std::size_t width)
{
    return text + std::string(width - text.size(), ' ');
}

// Each test gets two fresh temporary folders, one for the shape's files and one for its templates,
// plus a front end that records warnings, progress and status lines.
class ShapefileWriterTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before it writes anywhere, if either temporary folder
        // could not be made.
        ASSERT_TRUE(shapes.isValid());
        ASSERT_TRUE(templates.isValid());
    }

    // Points the job at this test's two folders. The default name "Shape" gives files such as
    // Shape.dbf and Shape_body.html.
    ShapeJob job(ShapeKind kind, const QStringList& promoters, const QString& name = QStringLiteral("Shape"))
    {
        return jobFor(kind, promoters, name, shapes.path(), templates.path());
    }
    QString shapePath(const QString& name, const char* extension) const
    {
        return QDir(shapes.path()).filePath(name + QLatin1String(extension));
    }

    QTemporaryDir shapes;
    QTemporaryDir templates;
    RecordingFrontEnd ui;
};

// Three rows covering accented text, the -99.99 marker, a depth of 100 or more, a point name
// longer than its field, large projected coordinates and a value as small as 0.0001.
QList<Record> parameterRecords()
{
    return {
        {{12.5, 0.5, 7.25},
         {QStringLiteral("São Tomé"), QStringLiteral("10:30"), QStringLiteral("Filtração"),
          QStringLiteral("Laboratório Central"), QStringLiteral("TARVOSEL")},
         QDate(2021, 6, 15),
         -8.123456,
         40.5},
        {{-99.99, -99.99, 123.456},
         {QStringLiteral("Nº 5 Estações"), QStringLiteral("Unknown"), QStringLiteral("Unknown"), QStringLiteral("LAB"),
          QStringLiteral("UMEK")},
         QDate(2020, 1, 2),
         512345.5,
         4123456.25},
        {{0.0001, 0, 3},
         {QStringLiteral("Ponto com um nome muito longo de mais"), QStringLiteral("9:05"), QStringLiteral("M"),
          QStringLiteral("L"), QStringLiteral("P")},
         QDate(1999, 12, 31),
         0,
         -1.5},
    };
}

TEST_F(ShapefileWriterTest, ParameterShapeHasItsTenFieldsAndEveryValue)
{
    // The identifier "Enterococos" has eleven letters, so it becomes the ten-capital field name
    // ENTEROCOCO seen below.
    TestShape table = parameterTable(QStringLiteral("Enterococos"), QStringLiteral("Enterococos intestinais"),
                                     QStringLiteral("ufc/100ml"), parameterRecords());
    // An accented system name, set on the layout after it is built, checks the folding done in the
    // SISTEMA field: "Açude Ó" is stored as "Acude O".
    table.layout.SystemAbbreviation = QStringLiteral("Açude Ó");
    writeTestShape(job(ShapeKind::Parameter, {QStringLiteral("TARVOSEL")}), table, ui);

    const Dbf dbf = openDbf(shapePath(QStringLiteral("Shape"), ".dbf"));
    ASSERT_TRUE(dbf);
    // Each record's bytes add up to 127: 14 + 7 + 7 + 25 + 4 × 13 + 8 + 13 = 126, plus the dBASE
    // deletion flag. The limits test below relies on this figure.
    const std::vector<FieldInfo> expectedFields = {
        {"ENTEROCOCO", 'N', 14, 4}, {"PROF.", 'N', 7, 4},    {"PROF.MAX.", 'N', 7, 4},   {"PONTO", 'C', 25, 0},
        {"HORA", 'C', 13, 0},       {"METODO", 'C', 13, 0},  {"LABORATORI", 'C', 13, 0}, {"PROMOTOR", 'C', 13, 0},
        {"DATA", 'D', 8, 0},        {"SISTEMA", 'C', 13, 0},
    };
    EXPECT_EQ(fieldsOf(dbf.get()), expectedFields);
    ASSERT_EQ(DBFGetRecordCount(dbf.get()), 3);

    // "São Tomé" is folded to "Sao Tome". "Laboratório Central" is folded and then cut to the
    // field's 13 characters, giving "Laboratorio C".
    const std::vector<std::string> first = {padLeft("12.5000", 14),
                                            " 0.5000",
                                            " 7.2500",
                                            padRight("Sao Tome", 25),
                                            padRight("10:30", 13),
                                            padRight("Filtracao", 13),
                                            padRight("Laboratorio C", 13),
                                            padRight("TARVOSEL", 13),
                                            "20210615",
                                            padRight("Acude O", 13)};
    EXPECT_EQ(rawRecord(dbf.get(), 0), first);
    // The missing marker and a depth of 100 m or more keep the decimals that fit, rounded.
    const std::vector<std::string> second = {padLeft("-99.9900", 14),
                                             "-99.990",
                                             "123.456",
                                             padRight("N  5 Estac\xF5"
                                                      "es",
                                                      25),
                                             padRight("Unknown", 13),
                                             padRight("Unknown", 13),
                                             padRight("LAB", 13),
                                             padRight("UMEK", 13),
                                             "20200102",
                                             padRight("Acude O", 13)};
    // "-99.9900" would need 8 characters in a width of 7, so one decimal is dropped and the result
    // is "-99.990". In the name, 'º' becomes a space and 'ç' a 'c', while 'õ' stays as one
    // code-page byte.
    EXPECT_EQ(rawRecord(dbf.get(), 1), second);
    // A 37-character point name is cut to exactly the field's 25 characters, with no padding. A
    // depth of 0 is stored as " 0.0000".
    const std::vector<std::string> third = {padLeft("0.0001", 14),
                                            " 0.0000",
                                            " 3.0000",
                                            "Ponto com um nome muito l",
                                            padRight("9:05", 13),
                                            padRight("M", 13),
                                            padRight("L", 13),
                                            padRight("P", 13),
                                            "19991231",
                                            padRight("Acude O", 13)};
    EXPECT_EQ(rawRecord(dbf.get(), 2), third);
    {
        // shapelib reads numbers with the C library's locale, as other readers of the file do.
        const ScopedNumericLocale point("C");
        // Reads field 2 (PROF.MAX.) of record 1, the "123.456" stored above, back as a number.
        EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(dbf.get(), 1, 2), 123.456);
    }

    const Shp shp(SHPOpen(QFile::encodeName(shapePath(QStringLiteral("Shape"), ".shp")).constData(), "rb"));
    ASSERT_TRUE(shp);
    int count = 0;
    int type = 0;
    // The two bounds pointers are null because only the count and the shape type are needed.
    SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(type, SHPT_POINT);
    const QList<std::pair<double, double>> points = {{-8.123456, 40.5}, {512345.5, 4123456.25}, {0, -1.5}};
    for (int i = 0; i < 3; ++i) {
        SHPObject* point = SHPReadObject(shp.get(), i);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->nSHPType, SHPT_POINT);
        EXPECT_EQ(point->nVertices, 1);
        // The coordinates are compared exactly, since they are stored as doubles and must come
        // back bit for bit.
        EXPECT_EQ(point->padfX[0], points[i].first);
        EXPECT_EQ(point->padfY[0], points[i].second);
        SHPDestroyObject(point);
    }

    // The .cpg names code page 1252, the encoding of the accented bytes checked in the records
    // above.
    EXPECT_EQ(readAll(shapePath(QStringLiteral("Shape"), ".cpg")).trimmed(), QByteArray("1252"));
    // No warning is expected, because every character in these rows was either folded or found in
    // the code page.
    EXPECT_TRUE(ui.warnings.isEmpty());
    // Exactly the shape's files, its two templates and its query page, nothing temporary left over.
    EXPECT_EQ(filesIn(shapes.path()),
              QStringList({"Shape.cpg", "Shape.dbf", "Shape.map", "Shape.prj", "Shape.shp", "Shape.shx"}));
    EXPECT_EQ(filesIn(templates.path()), QStringList({"Shape_Header.html", "Shape_body.html", "Shape_query.html"}));
}

// The record holds four parameter values, then the depth 1.5 and maximum depth 2.5. A campaign has
// only PONTO and HORA as text fields, and its SISTEMA value comes from campaignTable ("Sado").
TEST_F(ShapefileWriterTest, CampaignShapeWritesEachValueInItsOwnFieldEvenWhenNamesClash)
{
    // Two identifiers that differ only in letter case, and two that share their first ten letters.
    TestShape table = campaignTable(
        {{QStringLiteral("ph"), QStringLiteral("pH"), QString()},
         {QStringLiteral("PH"), QStringLiteral("pH de campo"), QString()},
         {QStringLiteral("Coliformes_totais"), QStringLiteral("CT"), QStringLiteral("n")},
         {QStringLiteral("Coliformes_fecais"), QStringLiteral("CF"), QStringLiteral("n")}},
        {{{7.1, 7.2, 1000, 20, 1.5, 2.5}, {QStringLiteral("P1"), QStringLiteral("08:00")}, QDate(2022, 3, 4), 1, 2}});
    writeTestShape(job(ShapeKind::Campaign, {QStringLiteral("CORVAN")}, QStringLiteral("Dia")), table, ui);

    const Dbf dbf = openDbf(shapePath(QStringLiteral("Dia"), ".dbf"));
    ASSERT_TRUE(dbf);
    // "ph" and "PH" both cut to PH, so the second becomes PH_1. Both Coliformes names cut to
    // COLIFORMES, so the second becomes COLIFORM_1: the suffix replaces letters to keep the name
    // at ten characters.
    const std::vector<FieldInfo> expectedFields = {
        {"PH", 'N', 14, 4},   {"PH_1", 'N', 14, 4},     {"COLIFORMES", 'N', 14, 4}, {"COLIFORM_1", 'N', 14, 4},
        {"PROF.", 'N', 7, 4}, {"PROF.MAX.", 'N', 7, 4}, {"PONTO", 'C', 25, 0},      {"HORA", 'C', 13, 0},
        {"DATA", 'D', 8, 0},  {"SISTEMA", 'C', 13, 0},
    };
    EXPECT_EQ(fieldsOf(dbf.get()), expectedFields);
    const std::vector<std::string> expected = {padLeft("7.1000", 14),
                                               padLeft("7.2000", 14),
                                               padLeft("1000.0000", 14),
                                               padLeft("20.0000", 14),
                                               " 1.5000",
                                               " 2.5000",
                                               padRight("P1", 25),
                                               padRight("08:00", 13),
                                               "20220304",
                                               padRight("Sado", 13)};
    EXPECT_EQ(rawRecord(dbf.get(), 0), expected);
    // The names dbaseFieldNames derives from the layout must be the ones the table was actually
    // written with.
    EXPECT_EQ(dbaseFieldNames(table.layout), QStringList({"PH", "PH_1", "COLIFORMES", "COLIFORM_1", "PROF.",
                                                          "PROF.MAX.", "PONTO", "HORA", "DATA", "SISTEMA"}));
}

// Checks field-name derivation on its own: ten capitals at most, unique names, and '_' in place of
// characters that would break a template.
TEST(DbaseFieldNames, AreCutToTenCapitalsAndMadeUnique)
{
    struct Case {
        QStringList ids;
        QStringList expected; // the parameters' fields only
    };
    // "Straße" upper-cases to "STRASSE", whose seven letters fit. Each character of "日本" is
    // outside the code page, so each becomes '?'.
    const QList<Case> cases = {
        {{"Enterococos"}, {"ENTEROCOCO"}},
        {{"coli", "Coli", "COLI"}, {"COLI", "COLI_1", "COLI_2"}},
        {{"Abcdefghijk", "abcdefghijZ", "ABCDEFGHIJ"}, {"ABCDEFGHIJ", "ABCDEFGH_1", "ABCDEFGH_2"}},
        // A parameter called like a later field keeps its name; the later field gives way.
        {{"Ponto"}, {"PONTO"}},
        {{"Straße"}, {"STRASSE"}},
        {{"日本"}, {"??"}},
        // Every character that is harmless in the templates stays as it always was.
        {{"NO3-N", "Cl a", "pH@20ºC", "A\"B&C", "T.(x)+1;%"}, {"NO3-N", "CL A", "PH@20ºC", "A\"B&C", "T.(X)+1;%"}},
        // What would break a template gives way to '_'.
        {{"it's", "a\\b", "<b>", "[x]", "l\nf"}, {"IT_S", "A_B", "_B_", "_X_", "L_F"}},
    };
    for (const Case& c : cases) {
        QList<Parameter> parameters;
        for (const QString& id : c.ids)
            parameters.append({id, id, QString()});
        // A table with no records is enough here, because field names depend only on the layout.
        TestShape table = campaignTable(parameters, {});
        const QStringList names = dbaseFieldNames(table.layout);
        EXPECT_EQ(names.mid(0, c.ids.size()), c.expected) << c.ids.join(',').toStdString();
        // Six fields follow the parameters in a campaign: PROF., PROF.MAX., PONTO, HORA, DATA and
        // SISTEMA.
        EXPECT_EQ(names.size(), c.ids.size() + 6);
        // Two places past the parameters, after the two depth fields, is PONTO.
        const QString ponto = names[c.ids.size() + 2];
        // When a parameter called "Ponto" takes PONTO first, the later text field gives way as
        // PONTO_1.
        EXPECT_EQ(ponto, c.ids == QStringList{"Ponto"} ? QStringLiteral("PONTO_1") : QStringLiteral("PONTO"));
    }
}

// A walk hands the writer one record again and again, its cells changed in place: the table is
// the one written from a fresh record each time, whichever texts, numbers and days repeat.
TEST_F(ShapefileWriterTest, ARecordReusedWithItsCellsChangedInPlaceWritesEachRowAsItWas)
{
    QList<Record> records = parameterRecords();
    Record mirrored = records[0]; // texts of the same lengths, other characters
    for (QString& text : mirrored.texts)
        std::reverse(text.begin(), text.end());
    records << mirrored;
    // The order has consecutive repeats (0,0 then 2,2 then 1,1) and alternates record 0 with its
    // mirror 3. The mirror's texts have the same lengths, so these rows differ only in characters
    // that the in-place edits overwrite.
    const QList<int> order{0, 0, 1, 0, 3, 0, 3, 2, 2, 1, 1};
    QList<Record> fresh;
    for (const int k : order)
        fresh << records[k];
    // The reference table is written from a separate fresh copy for every row, under the name
    // "Fresh".
    writeTestShape(job(ShapeKind::Parameter, {QStringLiteral("TARVOSEL")}, QStringLiteral("Fresh")),
                   parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"), fresh), ui);

    const TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"), fresh);
    StagedOutput output;
    // The "Reused" shape uses an identical layout, but its records come from the single
    // ShapeRecord below.
    CreateShapeFile(job(ShapeKind::Parameter, {QStringLiteral("TARVOSEL")}, QStringLiteral("Reused")), table.layout, ui,
                    output, [&](RecordSink& sink) {
                        // Built once from record 0, then changed in place for every row and handed
                        // to the sink again each time.
                        ShapeRecord reused = shapeRecord(table.layout, records[0]);
                        for (const int k : order) {
                            for (qsizetype j = 0; j < reused.texts.size(); ++j) {
                                QString& cell = reused.texts[j]; // changed where it stands when not shared
                                const QString& wanted = records[k].texts[j];
                                // Resizing and assigning character by character, rather than
                                // assigning a new string, changes the cell's own storage.
                                cell.resize(wanted.size());
                                for (qsizetype c = 0; c < wanted.size(); ++c)
                                    cell[c] = wanted[c];
                            }
                            // A parameter record has three numbers, so only the first three cells
                            // are overwritten: the value and the two depths.
                            for (qsizetype j = 0; j < records[k].numbers.size(); ++j)
                                reused.numbers[j] = records[k].numbers[j];
                            reused.dates[0] = records[k].date;
                            sink.take(reused);
                        }
                    });
    // The staged files take their place only on commit; before it, there is no Reused.dbf to read.
    output.commit();

    const QByteArray expected = readAll(shapePath(QStringLiteral("Fresh"), ".dbf"));
    ASSERT_FALSE(expected.isEmpty());
    // From byte 32 onward, the field descriptors and every record must match the reference byte
    // for byte.
    EXPECT_EQ(readAll(shapePath(QStringLiteral("Reused"), ".dbf")).mid(32), expected.mid(32)); // past the date
}

TEST_F(ShapefileWriterTest, CharactersOutsideTheCodePageBecomeQuestionMarksWithOneWarning)
{
    TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                     {{{1, 1, 1},
                                       {QStringLiteral("Łódź €"), QStringLiteral("日"), QStringLiteral("ª°ñ"),
                                        QStringLiteral("L"), QStringLiteral("P")},
                                       QDate(2021, 1, 1),
                                       0,
                                       0}});
    writeTestShape(job(ShapeKind::Parameter, {QStringLiteral("CORVAN")}), table, ui);

    const Dbf dbf = openDbf(shapePath(QStringLiteral("Shape"), ".dbf"));
    ASSERT_TRUE(dbf);
    // "ó" is folded; "€", "ª", "°" and "ñ" are in the code page; "Ł", "ź" and "日" are not.
    EXPECT_EQ(rawField(dbf.get(), 0, 3), padRight("?od? \x80", 25));
    EXPECT_EQ(rawField(dbf.get(), 0, 4), padRight("?", 13));
    // All three characters are in code page 1252, so each is stored as a single byte and none
    // counts as a replacement.
    EXPECT_EQ(rawField(dbf.get(), 0, 5), padRight("\xAA\xB0\xF1", 13));
    ASSERT_EQ(ui.warnings.size(), 1);
    // The three replacements across two fields are reported in one warning with their total.
    EXPECT_TRUE(ui.warnings[0].contains(QStringLiteral("3 character(s)"))) << ui.warnings[0].toStdString();
}

TEST_F(ShapefileWriterTest, NumbersThatFitNoWayAreStarredAndReportedInTheSameWarning)
{
    TestShape table = parameterTable(
        QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
        {{{1e12, 1234.5678, 12345678},
          {QStringLiteral("日"), QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("l"), QStringLiteral("p")},
          QDate(2021, 1, 1),
          0,
          0}});
    writeTestShape(job(ShapeKind::Parameter, {QStringLiteral("CORVAN")}), table, ui);

    const Dbf dbf = openDbf(shapePath(QStringLiteral("Shape"), ".dbf"));
    ASSERT_TRUE(dbf);
    // 1e12 has no room for decimals in width 14, so it is stored as the 13-digit integer,
    // right-aligned.
    EXPECT_EQ(rawField(dbf.get(), 0, 0), padLeft("1000000000000", 14));
    // "1234.5678" needs 9 characters in a width of 7, so it keeps two decimals, rounded.
    EXPECT_EQ(rawField(dbf.get(), 0, 1), "1234.57");
    // 12345678 needs 8 digits even without decimals, more than the width of 7, so the field is
    // filled with stars. shapelib reads that back as null.
    EXPECT_EQ(rawField(dbf.get(), 0, 2), "*******");
    EXPECT_TRUE(DBFIsAttributeNULL(dbf.get(), 0, 2));
    // The replaced 日 and the starred number share the one warning, each with its own count.
    ASSERT_EQ(ui.warnings.size(), 1);
    EXPECT_TRUE(ui.warnings[0].contains(QStringLiteral("1 character(s)"))) << ui.warnings[0].toStdString();
    EXPECT_TRUE(ui.warnings[0].contains(QStringLiteral("1 number(s)"))) << ui.warnings[0].toStdString();
    // The warning says what the field holds: stars, which readers take for no value.
    EXPECT_TRUE(ui.warnings[0].contains(QStringLiteral("written as '*'"))) << ui.warnings[0].toStdString();
    EXPECT_FALSE(ui.warnings[0].contains(QStringLiteral("left empty"))) << ui.warnings[0].toStdString();
}

TEST_F(ShapefileWriterTest, ProgressMovesEveryTenRecordsAndTheRemainingTimeEndsAtZero)
{
    struct Case {
        int records;
        float max;
    };
    // From these cases, 25 records give a maximum of 2, while 9 records and 0 records both give a
    // maximum of 1.
    for (const Case c : {Case{9, 1}, Case{25, 2}, Case{0, 1}}) {
        RecordingFrontEnd recorder;
        QList<Record> records;
        for (int i = 0; i < c.records; ++i)
            records.append({{1, 1, 1}, {"p", "h", "m", "l", "r"}, QDate(2021, 1, 1), double(i), double(i)});
        TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"), records);
        writeTestShape(job(ShapeKind::Parameter, {}, QStringLiteral("P%1").arg(c.records)), table, recorder);

        SCOPED_TRACE(c.records);
        EXPECT_EQ(recorder.values(FrontEnd::Bar::Writing, 'M'), QList<float>{c.max});
        EXPECT_EQ(recorder.values(FrontEnd::Bar::Writing, 'm'), QList<float>{0});
        // The maximum is set before the minimum.
        ASSERT_FALSE(recorder.progress.isEmpty());
        EXPECT_EQ(recorder.progress[0].what, 'M');
        QList<float> expectedValues;
        // There is one value per record: after record i it is i / 10 in integer division. So
        // records 1 to 9 report 0, 10 to 19 report 1 and 20 to 25 report 2.
        for (int i = 1; i <= c.records; ++i)
            expectedValues << float(i / 10);
        EXPECT_EQ(recorder.values(FrontEnd::Bar::Writing, 'v'), expectedValues);
        EXPECT_TRUE(recorder.values(FrontEnd::Bar::Gathering, 'v').isEmpty());
        // The front end gets one breath per record written.
        EXPECT_EQ(recorder.breaths, c.records);
        if (c.records > 0) {
            ASSERT_FALSE(recorder.status[4].isEmpty());
            EXPECT_TRUE(recorder.status[4].last().startsWith(QStringLiteral("Time elapsed: 00:00:")));
            EXPECT_EQ(recorder.status[5].last(), QStringLiteral("Time remaining: 00:00:00"));
        }
        const Dbf dbf = openDbf(shapePath(QStringLiteral("P%1").arg(c.records), ".dbf"));
        ASSERT_TRUE(dbf);
        EXPECT_EQ(DBFGetRecordCount(dbf.get()), c.records);
    }
}

// Records bounded, not counted, before they come: fewer come, and the bar still ends full and the
// time left at zero.
TEST_F(ShapefileWriterTest, AfterFewerRecordsThanTheirBoundTheBarIsFullAndNoTimeIsLeft)
{
    RecordingFrontEnd recorder;
    QList<Record> records;
    for (int i = 0; i < 25; ++i)
        records.append({{1, 1, 1}, {"p", "h", "m", "l", "r"}, QDate(2021, 1, 1), double(i), double(i)});
    TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"), records);
    // The layout announces 10,000,000 records as an upper bound, while only 25 are written.
    table.layout.RecordCount = 10'000'000; // far more than come: time would be left at their pace
    table.layout.RecordCountIsBound = true;
    writeTestShape(job(ShapeKind::Parameter, {}, QStringLiteral("Bounded")), table, recorder);

    // The maximum is 10,000,000 / 10 = 1,000,000, following the one-step-per-ten-records scale.
    EXPECT_EQ(recorder.values(FrontEnd::Bar::Writing, 'M'), QList<float>{1'000'000});
    ASSERT_FALSE(recorder.values(FrontEnd::Bar::Writing, 'v').isEmpty());
    // After 25 records the bar would stand at 2, yet the last value is the full maximum.
    EXPECT_EQ(recorder.values(FrontEnd::Bar::Writing, 'v').last(), 1'000'000);
    ASSERT_FALSE(recorder.status[5].isEmpty());
    EXPECT_EQ(recorder.status[5].last(), QStringLiteral("Time remaining: 00:00:00"));
    const Dbf dbf = openDbf(shapePath(QStringLiteral("Bounded"), ".dbf"));
    ASSERT_TRUE(dbf);
    EXPECT_EQ(DBFGetRecordCount(dbf.get()), 25);
}

TEST_F(ShapefileWriterTest, NumbersUseAPointWhateverTheLocaleAndTheLocaleIsRestored)
{
    std::string after;
    {
        // Switches the C numeric locale to one with a decimal comma, for this block only.
        const ScopedNumericLocale comma(kDecimalCommaLocale);
        ASSERT_TRUE(comma.isSet()) << kDecimalCommaLocale << " is not installed: scripts/install-deps.sh makes it";
        ASSERT_EQ(ScopedNumericLocale::decimalPoint(), ",");
        TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                         {{{7.25, 0.5, 1}, {"p", "h", "m", "l", "r"}, QDate(2021, 1, 1), 0, 0}});
        writeTestShape(job(ShapeKind::Parameter, {}), table, ui);
        // Recorded while still inside the scope: the writer must leave the comma locale as it
        // found it.
        after = ScopedNumericLocale::decimalPoint();
    }

    EXPECT_EQ(after, ",");
    const Dbf dbf = openDbf(shapePath(QStringLiteral("Shape"), ".dbf"));
    ASSERT_TRUE(dbf);
    // "7.2500" has a point even though the locale in force used a comma.
    EXPECT_EQ(rawField(dbf.get(), 0, 0), padLeft("7.2500", 14));
}

// The run checks its folders before it starts (RunDriverTest); one that is gone or replaced by a
// file by the time the writers reach it stops the shape, names it and leaves nothing behind.
TEST_F(ShapefileWriterTest, AFolderThatCannotTakeTheFilesStopsTheShapeAndLeavesNothing)
{
    // A plain file where the writer expects a folder.
    QFile plainFile(QDir(shapes.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // A path that is never created.
    const QString missing = QDir(shapes.path()).filePath(QStringLiteral("missing"));

    struct Case {
        QString shapeFolder;
        QString templatesFolder;
        QString named;
    };
    // The cases are a missing shape folder, a missing templates folder, and a file standing as the
    // shape folder. named is the path the error message must contain.
    const QList<Case> cases = {
        {missing, templates.path(), missing},
        {templates.path(), missing, missing},
        {plainFile.fileName(), templates.path(), plainFile.fileName()},
    };
    for (const Case& c : cases) {
        TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                         {{{1, 1, 1}, {"p", "h", "m", "l", "r"}, QDate(2021, 1, 1), 0, 0}});
        const ShapeJob chosen =
            jobFor(ShapeKind::Parameter, {}, QStringLiteral("Shape"), c.shapeFolder, c.templatesFolder);
        try {
            writeTestShape(chosen, table, ui);
            ADD_FAILURE() << "no error for " << c.named.toStdString();
        } catch (const Error& error) {
            // The message gives the path with the platform's native separators.
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(c.named))) << error.message().toStdString();
        }
        // Only the plain file remains: no staged file was put in place, in either folder.
        EXPECT_EQ(filesIn(shapes.path()), QStringList{"not-a-folder"});
        EXPECT_TRUE(filesIn(templates.path()).isEmpty());
    }
}

TEST_F(ShapefileWriterTest, ASecondShapeOfTheSameNameReplacesTheFirstAndAFailedOneChangesNothing)
{
    const ShapeJob chosen = job(ShapeKind::Campaign, {QStringLiteral("NorQuil")}, QStringLiteral("Dia"));
    QList<Record> three;
    for (int i = 0; i < 3; ++i)
        three.append({{double(i), 1, 1}, {"p", "h"}, QDate(2021, 1, 1), 0, 0});
    // The first shape has one parameter A and three records; the replacement will have two
    // parameters and two records.
    TestShape first = campaignTable({{"A", "A", "u"}}, three);
    writeTestShape(chosen, first, ui);
    // A spatial index made for the first shape no longer fits the second.
    QFile index(shapePath(QStringLiteral("Dia"), ".qix"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();

    TestShape second =
        campaignTable({{"B", "B", "u"}, {"C", "C", "u"}}, {{{5, 6, 1, 1}, {"q", "h"}, QDate(2021, 1, 2), 0, 0},
                                                           {{7, 8, 1, 1}, {"r", "h"}, QDate(2021, 1, 3), 0, 0}});
    writeTestShape(chosen, second, ui);
    {
        const Dbf dbf = openDbf(shapePath(QStringLiteral("Dia"), ".dbf"));
        ASSERT_TRUE(dbf);
        EXPECT_EQ(DBFGetRecordCount(dbf.get()), 2);
        // Field 1 is the second parameter, C, so the table is the new one and not a mix of the
        // two.
        EXPECT_EQ(fieldsOf(dbf.get())[1].name, "C");
        // Record 1 holds 7 and 8 for B and C, so field 1 reads "8.0000" padded to 14.
        EXPECT_EQ(rawField(dbf.get(), 1, 1), padLeft("8.0000", 14));
    }
    // The list has no Dia.qix: writing the second shape removed the index made for the first.
    EXPECT_EQ(filesIn(shapes.path()), QStringList({"Dia.cpg", "Dia.dbf", "Dia.map", "Dia.prj", "Dia.shp", "Dia.shx"}));
    EXPECT_TRUE(readAll(QDir(templates.path()).filePath("Dia_body.html")).contains("[C]"));

    // More fields than a dBASE table can hold: refused before anything is written.
    const QStringList before = filesIn(shapes.path());
    QList<QByteArray> contents;
    for (const QString& file : before)
        contents << readAll(QDir(shapes.path()).filePath(file));
    const QByteArray header = readAll(QDir(templates.path()).filePath("Dia_Header.html"));
    QList<Parameter> tooMany;
    // 5000 parameters plus the six fixed fields give 5,006 fields, 2,960 over the 2,046 limit.
    for (int i = 0; i < 5000; ++i)
        tooMany.append({QStringLiteral("P%1").arg(i), QStringLiteral("P%1").arg(i), QString()});
    // 5002 numbers are the 5000 parameter values and the two depths.
    QList<double> numbers(5002, 1.0);
    TestShape failing = campaignTable(tooMany, {{numbers, {"p", "h"}, QDate(2021, 1, 1), 0, 0}});
    try {
        writeTestShape(chosen, failing, ui);
        ADD_FAILURE() << "no error for a table with too many fields for dBASE";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("5,006 fields, 2,960 more than the 2,046 fields")))
            << error.message().toStdString();
    }
    // The same file names, the same bytes in each, and an unchanged header template.
    EXPECT_EQ(filesIn(shapes.path()), before);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(readAll(QDir(shapes.path()).filePath(before[i])), contents[i]) << before[i].toStdString();
    EXPECT_EQ(readAll(QDir(templates.path()).filePath("Dia_Header.html")), header);
}

} // namespace

namespace {

TEST_F(ShapefileWriterTest, ShapesBeyondTheFormatsLimitsAreRefusedBeforeWritingAndTheLargestFit)
{
    // Builds a campaign of n parameters with one record of n + 2 numbers: the values and the two
    // depths.
    const auto campaignOf = [](int parameters) {
        QList<Parameter> list;
        for (int i = 0; i < parameters; ++i)
            list.append({QStringLiteral("P%1").arg(i), QStringLiteral("P%1").arg(i), QString()});
        return campaignTable(list, {{QList<double>(parameters + 2, 1.0), {"p", "h"}, QDate(2021, 1, 1), 0, 0}});
    };
    // Only the announced count changes; no records are added, so the size limits follow from the
    // count alone.
    const auto layoutOf = [](TestShape shape, int records) {
        shape.layout.RecordCount = records;
        return shape.layout;
    };
    const TestShape parameter = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"), {});

    // The most fields shapelib takes, and one more.
    writeTestShape(job(ShapeKind::Campaign, {QStringLiteral("CORVAN")}, QStringLiteral("Wide")), campaignOf(2040), ui);
    const Dbf wide(DBFOpen(shapePath(QStringLiteral("Wide"), ".dbf").toLocal8Bit().constData(), "rb"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(DBFGetFieldCount(wide.get()), 2046);
    EXPECT_EQ(DBFGetRecordCount(wide.get()), 1);
    const QStringList before = filesIn(shapes.path());
    const QString tooWide = errorOf([&] {
        // One parameter more makes 2,047 fields, which is refused.
        writeTestShape(job(ShapeKind::Campaign, {QStringLiteral("CORVAN")}, QStringLiteral("Wider")), campaignOf(2041),
                       ui);
    });
    EXPECT_EQ(tooWide, QStringLiteral("The shape 'Wider' cannot be written as a shapefile: its attribute table would "
                                      "need 2,047 fields, 1 more than the 2,046 fields the format allows. Choose "
                                      "fewer days, parameters or promoters."));
    // The refused shape added no file beside the Wide one.
    EXPECT_EQ(filesIn(shapes.path()), before);

    // Part sizes follow from the count alone. A "Parâmetro" record takes 127 bytes in the .dbf.
    struct Case {
        const char* what;
        ShapeLayout layout;
        QString refusal; // empty: within every limit
    };
    // For 16,909,318 records, 16,909,318 × 127 = 2,147,483,386 bytes of records. The message's
    // total is 354 more, for the header and end of file. One record fewer comes to 2,147,483,613,
    // which still fits.
    for (const Case& c :
         {Case{".dbf at 2 GB", layoutOf(parameter, 16909317), {}},
          Case{".dbf over 2 GB", layoutOf(parameter, 16909318),
               QStringLiteral("its .dbf file (16,909,318 records) would need 2,147,483,740 bytes, 93 more than the "
                              "2,147,483,647 bytes")},
          Case{"a wide day", layoutOf(campaignOf(2040), 100000), QStringLiteral("its .dbf file (100,000 records)")},
          Case{"ten million records", layoutOf(parameter, 10000000), {}}}) {
        SCOPED_TRACE(c.what);
        QString message;
        try {
            // Throws Error when a limit is passed; otherwise message stays empty.
            checkShapefileLimits(QStringLiteral("Big"), c.layout);
        } catch (const Error& error) {
            message = error.message();
        }
        if (c.refusal.isEmpty())
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        else
            EXPECT_TRUE(message.contains(c.refusal)) << message.toStdString();
        // fitsShapefileLimits must say yes exactly where checkShapefileLimits throws nothing.
        EXPECT_EQ(fitsShapefileLimits(c.layout), c.refusal.isEmpty());
    }
}

} // namespace
