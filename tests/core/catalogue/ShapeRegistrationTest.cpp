/*
 * Tests RecordShapes, which catalogues a shape that a run made. Each test builds a fresh SQLite
 * database from the script, fills job as a parameter or campaign shape, records it with a list of
 * parameter identifiers, and reads back the Shapes, Params_Shapes and ShapesCampanhas tables.
 * RecordingFrontEnd supplies queued yes/no answers to the replace question and keeps every
 * question asked, so tests can count them. Tests that expect a failure compare the text of all
 * three tables before and after, so any partial write shows up as a difference.
 */
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"

#include "core/basics/Error.h"
#include "core/basics/ShapeKinds.h"
#include "core/catalogue/ShapeRegistration.h"
#include "core/database/Database.h"
#include "core/job/ShapeJob.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <gtest/gtest.h>

using namespace cartolin;
using test::RecordingFrontEnd;

namespace {

const QString kRiaSaoTome = QStringLiteral("Ria de São Tomé");
const QString kLagoaFunda = QStringLiteral("Lagoa Funda");
const QString kMonthly = QStringLiteral("Monitorização Mensal");

// The three catalogue tables as text, one line a row, for before/after comparisons.
QStringList catalogue(Database& db)
{
    QStringList rows;
    const QStringList queries = {
        QStringLiteral("SELECT 'S', Shape_ID, NomeShape, TipoShape_ID, Sistema_ID, DataIntroducao FROM Shapes "
                       "ORDER BY Shape_ID"),
        QStringLiteral("SELECT 'P', Shape_ID, Parametro_ID, NULL, NULL, NULL FROM Params_Shapes ORDER BY rowid"),
        QStringLiteral("SELECT 'C', Shape_ID, TipoCampanha_ID, Data, typeof(Data), NULL FROM ShapesCampanhas "
                       "ORDER BY rowid")};
    for (const QString& text : queries) {
        for (Result r = db.execute({text, {}, QStringLiteral("reading the catalogue")}); !r.eof(); r.moveNext()) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << r.column(c).toString();
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Returns the first column of every row as text. For example, a COUNT(*) query gives a one-element
// list such as {"0"}.
QStringList column(Database& db, const QString& sql, const QVariantList& values = {})
{
    QStringList out;
    for (Result r = db.execute({sql, values, QStringLiteral("test query")}); !r.eof(); r.moveNext())
        out << r.column(0).toString();
    return out;
}

class ShapeRegistration : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Each test gets its own database file from the script, so no test sees another's writes.
        path = test::makeSqliteFromScript(dir);
        connection->open(path);
    }

    Database& db() { return *connection; }

    // Resets job first so that no field of an earlier shape carries over. The shape's name equals
    // its parameter identifier.
    void parameterShape(const QString& system, const QString& id)
    {
        job = {};
        job.kind = ShapeKind::Parameter;
        job.systemName = system;
        job.parameterId = id;
        job.name = id;
    }

    // Every campaign shape here uses the same system and campaign type, so only the name and day
    // vary between cases.
    void campaignShape(const QString& name, const QDate& day)
    {
        job = {};
        job.kind = ShapeKind::Campaign;
        job.systemName = kRiaSaoTome;
        job.campaignTypeName = kMonthly;
        job.day = day;
        job.name = name;
    }

    // Records the job's shape with these parameters, as a run of one shape does.
    void record(const QStringList& parameterIds) { RecordShapes(db(), {job}, {parameterIds}, ui); }

    QTemporaryDir dir;
    QString path;
    // Held through a pointer so that tests can close it, open another file, or adopt a different
    // connection.
    std::unique_ptr<Database> connection = std::make_unique<Database>();
    ShapeJob job;
    RecordingFrontEnd ui;
};

TEST_F(ShapeRegistration, NewParameterShapeGetsItsRowAndOneParameterRow)
{
    // A quote in a name is just a character: values are bound, never spliced into the statement.
    for (const QString& name : {QStringLiteral("Temp"), QStringLiteral("O'Neill")}) {
        SCOPED_TRACE(name.toStdString());
        parameterShape(kRiaSaoTome, name);
        // Both stamps use the stored format, which has fixed width, so string order matches time
        // order and brackets the write to the second.
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        record({name});
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

        // A new shape must be written without asking anything.
        EXPECT_TRUE(ui.questions.isEmpty());
        Result row = db().execute({QStringLiteral("SELECT Shape_ID, TipoShape_ID, Sistema_ID, DataIntroducao FROM "
                                                  "Shapes WHERE NomeShape = ?"),
                                   {name},
                                   {}});
        ASSERT_FALSE(row.eof());
        const QVariant shapeId = row.column(0);
        // The script already holds three shapes, so a new row must get a higher id.
        EXPECT_GT(shapeId.toInt(), 3);
        EXPECT_EQ(row.column(1).toInt(), 2); // "Parâmetro"
        EXPECT_EQ(row.column(2).toInt(), 1);
        const QString stamp = row.column(3).toString();
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(stamp).hasMatch())
            << stamp.toStdString();
        // The stamp must fall between the two readings taken around the call.
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(column(db(), QStringLiteral("SELECT Parametro_ID FROM Params_Shapes WHERE Shape_ID = ?"), {shapeId}),
                  QStringList{name});
        EXPECT_EQ(column(db(), QStringLiteral("SELECT COUNT(*) FROM ShapesCampanhas WHERE Shape_ID = ?"), {shapeId}),
                  QStringList{QStringLiteral("0")});
    }
}

TEST_F(ShapeRegistration, ExistingShapeAnsweredYesKeepsItsIdAndReplacesItsRowsExactly)
{
    campaignShape(QStringLiteral("MM160124"), QDate(2024, 2, 13));
    // One queued answer: yes to replacing.
    ui.answers = {true};
    record({QStringLiteral("OD"), QStringLiteral("pH")});

    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0].text,
              QStringLiteral(" Shape File(s) 'MM160124.shp' already exists in Database. Replace existing record?"));
    EXPECT_EQ(ui.questions[0].title, applicationTitle());

    // The id is kept, so the row was updated in place rather than deleted and inserted again with
    // a new id.
    EXPECT_EQ(column(db(), QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = 'MM160124'")),
              QStringList{QStringLiteral("1")});
    const QString stamp = column(db(), QStringLiteral("SELECT DataIntroducao FROM Shapes WHERE Shape_ID = 1")).value(0);
    // The stamp is newer than the one the script stored, so DataIntroducao is renewed on replace.
    EXPECT_GT(stamp, QStringLiteral("2024-07-01 10:22:05"));
    // Exactly the new parameters remain, in the order they were given; the old rows are gone.
    EXPECT_EQ(column(db(), QStringLiteral("SELECT Parametro_ID FROM Params_Shapes WHERE Shape_ID = 1 ORDER BY rowid")),
              (QStringList{QStringLiteral("OD"), QStringLiteral("pH")}));
    // The day is stored as the column's other rows hold a day, whatever the machine's locale.
    EXPECT_EQ(column(db(), QStringLiteral("SELECT TipoCampanha_ID || '|' || Data || '|' || typeof(Data) FROM "
                                          "ShapesCampanhas WHERE Shape_ID = 1")),
              QStringList{QStringLiteral("1|2024-02-13|text")});
    // The other shapes' rows are untouched.
    EXPECT_EQ(column(db(), QStringLiteral("SELECT COUNT(*) FROM Params_Shapes WHERE Shape_ID <> 1")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(column(db(), QStringLiteral("SELECT COUNT(*) FROM Shapes")), QStringList{QStringLiteral("3")});
}

TEST_F(ShapeRegistration, ExistingShapeAnsweredNoChangesNothing)
{
    // Runs once for each kind, each time answering no. The question count after the loop sums both
    // passes.
    for (const bool campaign : {true, false}) {
        if (campaign)
            campaignShape(QStringLiteral("MM160124"), QDate(2024, 2, 13));
        else
            parameterShape(kRiaSaoTome, QStringLiteral("Cond"));
        const QStringList before = catalogue(db());
        ui.answers = {false};
        record({QStringLiteral("Sal")});
        // Answering no must leave every row of all three tables, and its stamp, as it was.
        EXPECT_EQ(catalogue(db()), before);
    }
    EXPECT_EQ(ui.questions.size(), 2);
}

TEST_F(ShapeRegistration, SameNameUnderAnotherSystemIsANewShape)
{
    // "OD" is catalogued only under Lagoa Funda.
    parameterShape(kRiaSaoTome, QStringLiteral("OD"));
    const QStringList lagoaBefore = column(db(), QStringLiteral("SELECT Shape_ID || DataIntroducao FROM Shapes WHERE "
                                                                "NomeShape = 'OD' AND Sistema_ID = 2"));
    // No question is asked, because the existing row belongs to another system.
    record({QStringLiteral("OD")});

    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(column(db(), QStringLiteral("SELECT Sistema_ID FROM Shapes WHERE NomeShape = 'OD' ORDER BY Sistema_ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(column(db(), QStringLiteral("SELECT Shape_ID || DataIntroducao FROM Shapes WHERE NomeShape = 'OD' AND "
                                          "Sistema_ID = 2")),
              lagoaBefore);
    EXPECT_EQ(column(db(), QStringLiteral("SELECT Parametro_ID FROM Params_Shapes WHERE Shape_ID = 3")),
              QStringList{QStringLiteral("OD")});

    // And under Lagoa Funda the same name is the existing one.
    parameterShape(kLagoaFunda, QStringLiteral("OD"));
    record({QStringLiteral("OD")});
    // The question comes from this second record only.
    ASSERT_EQ(ui.questions.size(), 1);
}

TEST_F(ShapeRegistration, StatementFailingPartWayLeavesTheShapeAsItWas)
{
    // The parameter rows are written after the Shapes row: make one of them fail.
    db().execute({QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON Params_Shapes "
                                 "WHEN NEW.Parametro_ID = 'BAD' BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  {},
                  QStringLiteral("adding a test trigger")});
    struct Case {
        const char* what;
        QString name;
        QDate day;
    };
    // Both a replaced shape and a new one must roll back. The Shapes row is written first, so it
    // must disappear or revert when a later statement fails.
    for (const Case& c : {Case{"existing shape replaced", QStringLiteral("MM160124"), QDate(2024, 2, 13)},
                          Case{"new shape", QStringLiteral("MM130224"), QDate(2024, 2, 13)}}) {
        SCOPED_TRACE(c.what);
        campaignShape(c.name, c.day);
        const QStringList before = catalogue(db());
        ui.answers = {true};
        // Temp's row is inserted before BAD's is refused by the trigger.
        EXPECT_THROW(record({QStringLiteral("Temp"), QStringLiteral("BAD")}), Error);
        EXPECT_EQ(catalogue(db()), before);
    }
    // The connection is usable afterwards: no transaction was left open.
    campaignShape(QStringLiteral("MM130224"), QDate(2024, 2, 13));
    record({QStringLiteral("Temp")});
    EXPECT_EQ(column(db(), QStringLiteral("SELECT COUNT(*) FROM Shapes WHERE NomeShape = 'MM130224'")),
              QStringList{QStringLiteral("1")});
}

TEST_F(ShapeRegistration, MissingReferenceRowIsNamedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        QString removal;
        QString named;
    };
    // Each case deletes one referenced row in a database of its own, then checks that the error
    // names the table and the shape.
    for (const Case& c :
         {Case{"system", QStringLiteral("DELETE FROM Sistemas WHERE Sistema_ID = 1"), QStringLiteral("Sistemas")},
          Case{"shape type", QStringLiteral("DELETE FROM TiposShape WHERE TipoShape_ID = 1"),
               QStringLiteral("TiposShape")},
          Case{"campaign type", QStringLiteral("DELETE FROM TiposCampanha WHERE TipoCampanha_ID = 1"),
               QStringLiteral("TiposCampanha")}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir own;
        // The fixture's connection is closed before this case's database is opened on it.
        connection->close();
        const QString bent = test::makeSqliteFromScript(own);
        test::runSql(bent, c.removal);
        connection->open(bent);
        campaignShape(QStringLiteral("MM130224"), QDate(2024, 2, 13));
        const QStringList before = catalogue(db());
        try {
            record({QStringLiteral("Temp")});
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(c.named)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("MM130224")));
        }
        // Nothing may be written when a reference is missing.
        EXPECT_EQ(catalogue(db()), before);
        // Closed so the next case can open its own database on the same object.
        connection->close();
    }
}

TEST_F(ShapeRegistration, WorkingCopyRefusesToRecord)
{
    // The fixture's file is reopened through a Qt connection and adopted as an Access-kind
    // connection, so the recording sees a working copy.
    connection->close();
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("registration-copy"));
        copy.setDatabaseName(path);
        ASSERT_TRUE(copy.open());
        connection->adopt(std::move(copy), Database::Kind::Access, true, QStringLiteral("/data/brinestore.mdb"));
    }
    parameterShape(kRiaSaoTome, QStringLiteral("Temp"));
    const QStringList before = catalogue(db());
    try {
        record({QStringLiteral("Temp")});
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        // The message must name the conversion command with the source path given to adopt, in
        // quotes.
        EXPECT_TRUE(error.message().contains(QStringLiteral("cartolin-cli convert \"/data/brinestore.mdb\"")))
            << error.message().toStdString();
    }
    // The refusal must come before any write.
    EXPECT_EQ(catalogue(db()), before);
}

} // namespace
