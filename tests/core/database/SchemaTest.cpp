/*
 * Checks the schema that createSqliteDatabase writes against the fixture that
 * test::makeSqliteFromScript builds, and checks how createSqliteDatabase and buildSqliteDatabase
 * handle files. Most tests make a fresh file in a QTemporaryDir, open it with Database, and read
 * it back through test::scalar or the query planner. The BothSchemas tests run once on each kind
 * of file, so anything they check must hold for both. The file tests check that a refused or
 * failed creation leaves the folder as it was. To do this they install a FaultyFileSystem through
 * a FileSystemOverride and make each file step fail in turn.
 */
#include "FaultyFileSystem.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/basics/FileSystem.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"
#include "core/database/SchemaSetup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// Gives the column names in the order the driver's record lists them, so two tables compare equal
// only when both names and order match. A table the handle does not know gives an empty record and
// so an empty list.
QStringList columnsOf(Database& db, const QString& table)
{
    QStringList names;
    const QSqlRecord record = db.handle().record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Our schema and the fixture's, each on a new file: what both must do alike.
class BothSchemas : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter picks the file: true builds the fixture from its script, and false makes an
    // empty database with this program's schema. Both files live in the temporary folder. If the
    // folder could not be made, ASSERT_TRUE stops the setup before any path is used.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (GetParam()) {
            path = test::makeSqliteFromScript(dir);
        } else {
            path = dir.filePath(QStringLiteral("new.sqlite"));
            createSqliteDatabase(path);
        }
        db.open(path);
    }
    // Declared before db, so db is destroyed before the folder and its files are removed.
    QTemporaryDir dir;
    QString path;
    Database db;
};

} // namespace

// Opens a new database and the fixture side by side. The new file must have as many tables as
// table::all() lists. Each listed table must have columns, must match the fixture's column list
// name for name and in order, and must hold no rows yet.
TEST(Schema, NewDatabaseHasExactlyTheTablesAndColumnsOfTheFixture)
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("new.sqlite"));
    createSqliteDatabase(ours);
    Database created;
    created.open(ours);
    Database fixture;
    fixture.open(test::makeSqliteFromScript(dir));

    EXPECT_EQ(created.handle().tables().size(), table::all().size());
    for (const QString& name : table::all()) {
        // Puts the table's name on any failure below, since every table goes through the same
        // checks.
        SCOPED_TRACE(name.toStdString());
        const QStringList columns = columnsOf(created, name);
        EXPECT_FALSE(columns.isEmpty());
        EXPECT_EQ(columns, columnsOf(fixture, name));
        EXPECT_EQ(test::scalar(created, QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toInt(), 0);
    }
}

// createSchema needs only an open SQLite connection, even one Database did not open itself. Here
// the file already holds an unrelated table, Notas, and the connection is made by hand and handed
// over through adopt.
TEST(Schema, CreateSchemaWorksOnAnyOpenSqliteDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.sqlite"));
    test::runSql(path, QStringLiteral("CREATE TABLE Notas (Texto TEXT)"));
    {
        QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema-test"));
        handle.setDatabaseName(path);
        ASSERT_TRUE(handle.open());
        Database db;
        db.adopt(handle, Database::Kind::SQLite, false, path);
        // Clears the local copy of the handle so that only db refers to the connection from here
        // on. The inner block then ends before the file is opened again below.
        handle = QSqlDatabase();
        // Adds the schema's tables beside Notas. The reopen below then succeeds only if open's own
        // table check finds them.
        createSchema(db);
        db.close();
    }
    Database db;
    db.open(path); // the table check passes
    EXPECT_TRUE(db.isOpen());
}

// Only the SQLite and PostgreSQL kinds have a script. Asking for Access or None throws Error, and
// so does createSchema on a Database that was never opened.
TEST(Schema, ScriptsExistForSqliteAndPostgresOnly)
{
    EXPECT_TRUE(schemaScript(Database::Kind::SQLite).contains(QStringLiteral("CREATE TABLE Analises")));
    EXPECT_FALSE(schemaScript(Database::Kind::PostgreSQL).isEmpty());
    EXPECT_THROW(schemaScript(Database::Kind::Access), Error);
    EXPECT_THROW(schemaScript(Database::Kind::None), Error);
    Database closed;
    EXPECT_THROW(createSchema(closed), Error);
}

// Shape_ID is left out of the insert, so the database assigns it. Two rows with one NomeShape but
// different Sistema_ID must both be kept and must get the next two numbers. On the empty new file,
// before is 0 and the rows get 1 and 2. If the fixture's highest Shape_ID were 5, they would get 6
// and 7.
TEST_P(BothSchemas, ShapeIdIsGivenByTheDatabaseAndFoundByNameAndSystem)
{
    const int before = test::scalar(db, QStringLiteral("SELECT COALESCE(MAX(Shape_ID), 0) FROM Shapes")).toInt();
    const QString insert =
        QStringLiteral("INSERT INTO Shapes (NomeShape, TipoShape_ID, Sistema_ID, DataIntroducao) VALUES (?, ?, ?, ?)");
    // The same name goes in once for each system, so only the pair of name and system tells the
    // two rows apart.
    for (int system : {1, 2})
        db.execute({insert,
                    {QStringLiteral("MM140224"), 1, system, QStringLiteral("2024-07-03 08:05:09")},
                    QStringLiteral("recording a shape")});

    const QVariant first =
        test::scalar(db, QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = ? AND Sistema_ID = ?"),
                     {QStringLiteral("MM140224"), 1});
    const QVariant second =
        test::scalar(db, QStringLiteral("SELECT Shape_ID FROM Shapes WHERE NomeShape = ? AND Sistema_ID = ?"),
                     {QStringLiteral("MM140224"), 2});
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(first.toInt(), before + 1);
    EXPECT_EQ(second.toInt(), before + 2);
}

// A QDate and a time string bound as parameters must land as ISO text whichever schema made the
// table, and a QDate bound in a condition must match them. typeof shows the stored type, so a date
// stored as a number or as a date-time would fail the expected text.
TEST_P(BothSchemas, BoundDatesAndTimesAreStoredAsTextAndFoundByBoundDates)
{
    const QDate day(2024, 3, 5);
    // Profundidade is bound as a null QVariant and must be stored as SQL NULL, as the last stored
    // check shows.
    db.execute({QStringLiteral("INSERT INTO Amostras (Amostra_ID, Data, Hora, TipoCampanha_ID, Promotor_ID, Ponto_ID, "
                               "Profundidade) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {9001, day, QStringLiteral("07:05:00"), 2, 3, 4, QVariant()},
                QStringLiteral("adding a sample")});
    // Shape_ID 77 is set by hand so that the row can be found again below.
    db.execute({QStringLiteral("INSERT INTO ShapesCampanhas (Shape_ID, TipoCampanha_ID, Data) VALUES (?, ?, ?)"),
                {77, 2, day},
                QStringLiteral("adding a campaign shape")});
    db.execute({QStringLiteral("INSERT INTO Shapes (NomeShape, TipoShape_ID, Sistema_ID, DataIntroducao) "
                               "VALUES (?, ?, ?, ?)"),
                {QStringLiteral("CS050324"), 1, 1, QStringLiteral("2024-07-03 18:05:09")},
                QStringLiteral("recording a shape")});

    // Pairs a query with the exact text it must return. Each query joins typeof to the value, so a
    // wrong type and a wrong content both fail the same comparison.
    struct Stored {
        const char* sql;
        const char* text;
    };
    const Stored stored[] = {
        {"SELECT typeof(Data) || ' ' || Data FROM Amostras WHERE Amostra_ID = 9001", "text 2024-03-05"},
        {"SELECT typeof(Hora) || ' ' || Hora FROM Amostras WHERE Amostra_ID = 9001", "text 07:05:00"},
        {"SELECT typeof(Data) || ' ' || Data FROM ShapesCampanhas WHERE Shape_ID = 77", "text 2024-03-05"},
        {"SELECT typeof(DataIntroducao) || ' ' || DataIntroducao FROM Shapes WHERE NomeShape = 'CS050324'",
         "text 2024-07-03 18:05:09"},
        {"SELECT typeof(Profundidade) FROM Amostras WHERE Amostra_ID = 9001", "null"},
    };
    // Streams the SQL into the failure message, since all five checks share this one line.
    for (const Stored& s : stored)
        EXPECT_EQ(test::scalar(db, QString::fromLatin1(s.sql)).toString(), QString::fromLatin1(s.text)) << s.sql;

    // A date bound in a condition finds the rows stored from a bound date, and only them.
    EXPECT_EQ(test::scalar(db,
                           QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Data = ? AND TipoCampanha_ID = ? AND "
                                          "Promotor_ID = ?"),
                           {day, 2, 3})
                  .toInt(),
              1);
    // ShapesCampanhas also has a Data column, and it must match a bound date in the same way.
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ShapesCampanhas WHERE Data = ?"), {day}).toInt(),
              1);
    // The next day, 2024-03-06, must count zero, so a match depends on the day itself.
    EXPECT_EQ(
        test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Data = ?"), {day.addDays(1)}).toInt(), 0);
    // Days sort as dates.
    db.execute({QStringLiteral("INSERT INTO Amostras (Amostra_ID, Data, TipoCampanha_ID, Promotor_ID, Ponto_ID) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {9002, QDate(2023, 12, 28), 2, 3, 4},
                QStringLiteral("adding a sample")});
    // Sample 9002 is dated 2023-12-28, which is before 2024-03-05. As YYYY-MM-DD text the earlier
    // day also sorts first, so the value read back must be 2023-12-28. In a day-first form,
    // 05/03/2024 would sort before 28/12/2023, and the check would fail.
    EXPECT_EQ(test::scalar(db,
                           QStringLiteral("SELECT Data FROM Amostras WHERE Promotor_ID = ? AND TipoCampanha_ID = ? "
                                          "ORDER BY Data"),
                           {3, 2})
                  .toString(),
              QStringLiteral("2023-12-28"));
}

// The fixture's dates are written by its script rather than bound by this program, and they must
// still match a bound QDate: 9 rows in Amostras and 1 in ShapesCampanhas on 2024-01-16.
TEST(Schema, FixtureDaysAreFoundByBoundDates)
{
    QTemporaryDir dir;
    Database db;
    db.open(test::makeSqliteFromScript(dir));
    // TARVOSEL took 5 samples and UMEK 4 on this day, both for campaign type 1.
    EXPECT_EQ(
        test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Amostras WHERE Data = ?"), {QDate(2024, 1, 16)}).toInt(),
        9);
    EXPECT_EQ(
        test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ShapesCampanhas WHERE Data = ?"), {QDate(2024, 1, 16)})
            .toInt(),
        1);
}

// Runs each statement under EXPLAIN QUERY PLAN on an empty new database. A step that starts with
// SCAN reads the whole table, and TEMP B-TREE marks a sort or DISTINCT done without an index, so
// either one fails the lookup.
TEST(Schema, LookupsOfTheProgramUseIndexes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sqlite"));
    createSqliteDatabase(path);
    Database db;
    db.open(path);

    const char* const lookups[] = {
        "SELECT * FROM Amostras WHERE (Data = ? AND TipoCampanha_ID = ? AND Promotor_ID = ?) ORDER BY Data",
        "SELECT DISTINCT Data FROM Amostras WHERE (TipoCampanha_ID = ? AND Promotor_ID = ?) ORDER BY Data",
        "SELECT * FROM Amostras WHERE Amostra_ID = ?",
        "SELECT * FROM Analises WHERE Amostra_ID = ?",
        "SELECT * FROM Analises WHERE Amostra_ID IN (SELECT Amostra_ID FROM Amostras WHERE (Data = ? AND "
        "TipoCampanha_ID = ? AND Promotor_ID = ?))",
        "SELECT * FROM Analises WHERE (Parametro_ID = ?) AND (Amostra_ID IN (SELECT Amostra_ID FROM Amostras WHERE "
        "(Promotor_ID = ? OR Promotor_ID = ?)))",
        "SELECT * FROM Parametros WHERE Parametro_ID = ?",
        "SELECT * FROM Parametros WHERE Parametro_ID IN (SELECT Parametro_ID FROM Params_Promotores WHERE "
        "Promotor_ID = ? OR Promotor_ID = ?)",
        "SELECT * FROM Pontos WHERE Ponto_ID = ?",
        "SELECT * FROM Promotores WHERE Promotor_ID = ?",
        "SELECT * FROM Metodos WHERE Metodo_ID = ?",
        "SELECT * FROM Laboratorios WHERE Laboratorio_ID = ?",
        "SELECT COUNT(*) FROM Shapes WHERE NomeShape = ? AND Sistema_ID = ?",
        "DELETE FROM Params_Shapes WHERE Shape_ID = ?",
        "DELETE FROM ShapesCampanhas WHERE Shape_ID = ?",
    };
    for (const char* sql : lookups) {
        SCOPED_TRACE(sql);
        // With the EXPLAIN QUERY PLAN prefix, the result rows describe the plan instead of the
        // query's rows, so the DELETE statements are planned but remove nothing.
        QSqlQuery plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql),
                                    QStringLiteral("planning a lookup"));
        // Binds one null for each question mark, since the prepared statement needs a value for
        // each one. The first lookup, for example, gets three.
        for (qsizetype i = 0; i < QString::fromLatin1(sql).count(u'?'); ++i)
            plan.addBindValue(QVariant());
        db.run(plan, QStringLiteral("planning a lookup"));
        // Counts the plan rows so that an empty plan cannot pass the checks inside the loop
        // without testing anything.
        int steps = 0;
        while (plan.next()) {
            const QString detail = plan.value(QStringLiteral("detail")).toString();
            ++steps;
            EXPECT_FALSE(detail.startsWith(QStringLiteral("SCAN"))) << detail.toStdString();
            EXPECT_FALSE(detail.contains(QStringLiteral("TEMP B-TREE"))) << detail.toStdString();
        }
        EXPECT_GT(steps, 0);
    }
}

// A file already at the path must make createSqliteDatabase throw an Error that names the path.
// The file must keep its bytes, and no second file may appear in the folder.
TEST(CreateSqliteDatabase, RefusesAnExistingFileAndLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("precious.sqlite"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not to be lost");
    }
    // Uses try rather than EXPECT_THROW so that the message can be checked for the path.
    try {
        createSqliteDatabase(path);
        ADD_FAILURE() << "an existing file was accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not to be lost"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Checks three failures: a folder that does not exist, a path that is the folder itself, and a
// fill that throws after writing a row. Each one must throw and leave nothing in the folder,
// hidden files included.
TEST(CreateSqliteDatabase, FailuresLeaveNoFileBehind)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/new.sqlite"));
    try {
        createSqliteDatabase(missingFolder);
        ADD_FAILURE() << "a file in a missing folder was made";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(missingFolder));
    }

    // The folder's own path names a directory, not a new file, and must be refused.
    EXPECT_THROW(createSqliteDatabase(dir.path()), Error);

    const QString path = dir.filePath(QStringLiteral("half.sqlite"));
    // buildSqliteDatabase runs the callback on the new database. An Error thrown from inside it
    // must reach the caller and leave no file, even though a row was already written.
    EXPECT_THROW(buildSqliteDatabase(path,
                                     [](Database& db) {
                                         db.execute({QStringLiteral("INSERT INTO Promotores (Nome) VALUES (?)"),
                                                     {QStringLiteral("UMEK")},
                                                     QStringLiteral("adding a promoter")});
                                         throw Error(QStringLiteral("stopped halfway"));
                                     }),
                 Error);
    // QDir::Hidden is listed too, so a dot-named leftover would also fail this check.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The name is free again, and a fill that returns gives a database at that name.
    buildSqliteDatabase(path, [](Database& db) {
        db.execute({QStringLiteral("INSERT INTO Promotores (Nome) VALUES (?)"),
                    {QStringLiteral("UMEK")},
                    QStringLiteral("adding a promoter")});
    });
    // After the failure, the same path must build; the file must hold the callback's one row and
    // be the only file in the folder.
    Database db;
    db.open(path);
    EXPECT_EQ(test::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Promotores")).toInt(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// First, a counting FaultyFileSystem records the file steps that go through the override. Then
// each step in turn is made to fail. The error must name the path and carry kReason, and no file
// may be left.
TEST(CreateSqliteDatabase, EveryFailingFileStepIsToldAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sqlite"));
    test::FaultyFileSystem counting;
    {
        // seam is scoped to this block, so it ends before the loop installs its own.
        const FileSystemOverride seam(counting);
        createSqliteDatabase(path);
    }
    // SQLite writes the database and tells its own failures; the sync, the close and the rename are ours.
    ASSERT_EQ(counting.steps.size(), 4) << counting.steps.join(QLatin1Char('\n')).toStdString();
    for (int step = 1; step <= counting.steps.size(); ++step) {
        SCOPED_TRACE(counting.steps[step - 1].toStdString());
        // createSqliteDatabase refuses an existing file. On step 1 this removes the file the
        // counting run made; later passes find nothing to remove.
        QFile::remove(path);
        test::FaultyFileSystem faulty;
        // Step numbers start at 1, matching steps[step - 1] in the trace, so step 1 fails the
        // first recorded step.
        faulty.failAt = step;
        const FileSystemOverride seam(faulty);
        const QString message = test::errorOf([&] { createSqliteDatabase(path); });
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        // kReason is the text FaultyFileSystem reports, so finding it shows that the underlying
        // failure reached the message.
        EXPECT_TRUE(message.contains(QLatin1String(test::FaultyFileSystem::kReason))) << message.toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Names of the form target.N.part, with N made of digits, count as leftovers for the same target
// and are removed. Names that differ in the number, the prefix or the suffix must stay. For
// new.sqlite, new.sqlite.0.part and new.sqlite.17.part go, while new.sqlite.x.part,
// new.sqlite.part and xnew.sqlite.0.part stay.
TEST(CreateSqliteDatabase, LeftoversOfAKilledCopyIntoTheSameTargetGo)
{
    QTemporaryDir dir;
    const QStringList leftovers{"new.sqlite.0.part", "new.sqlite.17.part"};
    const QStringList others{"new.sqlite.part", "new.sqlite.x.part", "other.sqlite.0.part", "new.sqlite.0.part.keep",
                             "xnew.sqlite.0.part"};
    for (const QString& name : leftovers + others) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    createSqliteDatabase(dir.filePath(QStringLiteral("new.sqlite")));
    // The folder must end with exactly the other files plus the new database. Both lists are
    // sorted by name so the order of entryList does not matter.
    QStringList expected = others + QStringList{QStringLiteral("new.sqlite")};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// Runs every BothSchemas test twice, naming the runs Created for this program's schema (false) and
// Fixture for the script's (true).
INSTANTIATE_TEST_SUITE_P(OursAndFixture, BothSchemas, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? std::string("Fixture") : std::string("Created");
                         });
