/*
 * Checks the demo database that makeDemoDatabase writes, and the make-sample command of the
 * command-line program. SampleScaleOne builds one scale-1 file for the whole suite, and each test
 * opens it afresh. Those tests check row counts, fixed reference rows, the links a run walks
 * through, the edge cases it must meet, and the character set of the texts. Other tests make their
 * own files to compare scales and to check refusals. The command test starts the program at
 * CARTOLIN_CLI_PATH as a child process and checks its exit code and its single line of output.
 */
#include "TestDatabases.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"
#include "core/demo/DemoDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace cartolin;

namespace {

// Runs a query with no bound values and returns column 0 of its result as a number. Every query
// passed here yields one value, such as a COUNT(*).
qint64 count(Database& db, const QString& sql)
{
    Result result = db.execute({sql, {}, QStringLiteral("checking the sample")});
    return result.column(0).toLongLong();
}

// Reads a whole file, or gives an empty array if the file cannot be opened.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The characters of Windows-1252: ASCII, the Latin-1 letters and signs, and the 27 it adds in
// 0x80-0x9F.
bool inWindows1252(QChar c)
{
    // Static, so the list of extra characters is built from UTF-8 only once, on first use.
    static const QString extras = QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    const char16_t u = c.unicode();
    // Tab, newline and the other controls below 0x20 fall outside, as do 0x7F and 0x80-0x9F. For
    // example, U+00E9 passes by range, while a character above 0xFF passes only if it is in
    // extras.
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF) || extras.contains(c);
}

// One sample database at scale 1, made once for the checks that only read it.
class SampleScaleOne : public ::testing::Test {
  protected:
    // Builds the file once, before the suite's first test. The folder is held in a static
    // unique_ptr so that it lives until TearDownTestSuite.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("sample.sqlite"));
        makeDemoDatabase(path, 1);
    }
    // Resetting destroys the QTemporaryDir, which by default removes the folder and the files in
    // it.
    static void TearDownTestSuite() { dir.reset(); }

    // Each test gets its own Database on the shared file.
    void SetUp() override { db.open(path); }

    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    Database db;
};
std::unique_ptr<QTemporaryDir> SampleScaleOne::dir;
QString SampleScaleOne::path;

} // namespace

// A second build at the same scale must give an identical file. The 100000-byte floor keeps two
// empty or unreadable files, which contentsOf reads as empty, from passing as equal.
TEST_F(SampleScaleOne, SameScaleGivesTheSameFileByteForByte)
{
    const QString again = dir->filePath(QStringLiteral("again.sqlite"));
    makeDemoDatabase(again, 1);
    const QByteArray first = contentsOf(path);
    EXPECT_GT(first.size(), 100000);
    EXPECT_TRUE(first == contentsOf(again));
}

// Each table's row count must fall between low and high inclusive. A pair such as {"Shapes", 0, 0}
// demands an empty table, and {"TiposShape", 2, 2} demands exactly two rows.
TEST_F(SampleScaleOne, HoldsRealisticReferenceData)
{
    struct Range {
        const char* table;
        qint64 low;
        qint64 high;
    };
    const Range ranges[] = {{"Sistemas", 2, 3},        {"Promotores", 8, 9}, {"TiposCampanha", 3, 4},
                            {"Parametros", 10, 15},    {"Pontos", 20, 40},   {"Amostras", 500, 3000},
                            {"Analises", 4000, 20000}, {"Metodos", 2, 20},   {"Laboratorios", 2, 20},
                            {"TiposShape", 2, 2},      {"Shapes", 0, 0},     {"Params_Shapes", 0, 0},
                            {"ShapesCampanhas", 0, 0}};
    for (const Range& r : ranges) {
        const qint64 n = count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(r.table)));
        EXPECT_GE(n, r.low) << r.table;
        EXPECT_LE(n, r.high) << r.table;
    }
    // Each named promoter must appear exactly once, not missing and not repeated.
    for (const char* name : {"TARVOSEL", "UMEK", "GrisKamp", "PELVA", "NorQuil", "CORVAN"})
        EXPECT_EQ(
            count(db, QStringLiteral("SELECT COUNT(*) FROM Promotores WHERE Nome = '%1'").arg(QLatin1String(name))), 1)
            << name;
    // Each query must count exactly one row; the last one means exactly one parameter has no
    // units.
    const char* const fixedRows[] = {
        "SELECT COUNT(*) FROM Metodos WHERE Metodo_ID = 1 AND Metodo_Nome = '-'",
        "SELECT COUNT(*) FROM Laboratorios WHERE Laboratorio_ID = 1 AND Laboratorio_Abreviatura = '-'",
        "SELECT COUNT(*) FROM TiposShape WHERE TipoShape_ID = 1 AND TipoShape = 'Campanha'",
        "SELECT COUNT(*) FROM TiposShape WHERE TipoShape_ID = 2 AND TipoShape = 'Parâmetro'",
        "SELECT COUNT(*) FROM TiposCampanha WHERE Nome = 'Monitorização Mensal' AND Abreviatura = 'MM'",
        "SELECT COUNT(*) FROM Parametros WHERE Unidades IS NULL",
    };
    // Read as UTF-8 because two of these queries hold accented text.
    for (const char* sql : fixedRows)
        EXPECT_EQ(count(db, QString::fromUtf8(sql)), 1) << sql;
}

// Whatever a user picks on the sample, the run must reach its end: every list the wizard shows
// leads to rows, and every row a run reads is there and readable.
TEST_F(SampleScaleOne, AnyChoiceRunsToTheEnd)
{
    struct Check {
        const char* what;
        const char* sql; // counts the faults
    };
    // Each query counts rows that would stop a run, so every one must be zero. A date is valid
    // only when date() gives it back unchanged: 2024-3-5 gives NULL, and IS NOT counts NULL as
    // different. Likewise for times: time() turns 07:05 into 07:05:00, which differs from the
    // stored text and so counts.
    const Check checks[] = {
        {"systems without promoters",
         "SELECT COUNT(*) FROM Sistemas s WHERE NOT EXISTS (SELECT 1 FROM Sistemas_Promotores sp WHERE sp.Sistema_ID "
         "= s.Sistema_ID)"},
        {"promoters of a system that run no campaign type",
         "SELECT COUNT(*) FROM Sistemas_Promotores sp WHERE NOT EXISTS (SELECT 1 FROM Promotores_Campanhas pc WHERE "
         "pc.Promotor_ID = sp.Promotor_ID)"},
        {"promoters of a system that measure no parameter",
         "SELECT COUNT(*) FROM Sistemas_Promotores sp WHERE NOT EXISTS (SELECT 1 FROM Params_Promotores pp WHERE "
         "pp.Promotor_ID = sp.Promotor_ID)"},
        {"campaign types of a promoter without sampling days",
         "SELECT COUNT(*) FROM Promotores_Campanhas pc WHERE NOT EXISTS (SELECT 1 FROM Amostras a WHERE "
         "a.Promotor_ID = pc.Promotor_ID AND a.TipoCampanha_ID = pc.TipoCampanha_ID)"},
        {"parameters of a promoter without an analysis of that promoter",
         "SELECT COUNT(*) FROM Params_Promotores pp WHERE NOT EXISTS (SELECT 1 FROM Analises an JOIN Amostras a ON "
         "a.Amostra_ID = an.Amostra_ID WHERE an.Parametro_ID = pp.Parametro_ID AND a.Promotor_ID = pp.Promotor_ID)"},
        {"sampled points lacking a coordinate",
         "SELECT COUNT(*) FROM Pontos WHERE Ponto_ID IN (SELECT Ponto_ID FROM Amostras) AND (Latitude IS NULL OR "
         "Longitude IS NULL OR LatitudeMilitar IS NULL OR LongitudeMilitar IS NULL)"},
        {"plain coordinates outside Portugal",
         "SELECT COUNT(*) FROM Pontos WHERE NOT (Latitude BETWEEN 36.9 AND 42.2 AND Longitude BETWEEN -9.6 AND -6.1)"},
        {"military coordinates not in the hundreds of thousands",
         "SELECT COUNT(*) FROM Pontos WHERE NOT (LatitudeMilitar BETWEEN 100000 AND 999999.99 AND LongitudeMilitar "
         "BETWEEN 100000 AND 999999.99)"},
        {"samples of a point, promoter or campaign type that does not exist",
         "SELECT COUNT(*) FROM Amostras a WHERE a.Ponto_ID NOT IN (SELECT Ponto_ID FROM Pontos) OR a.Promotor_ID NOT "
         "IN (SELECT Promotor_ID FROM Promotores) OR a.TipoCampanha_ID NOT IN (SELECT TipoCampanha_ID FROM "
         "TiposCampanha)"},
        {"samples of a campaign type their promoter does not run",
         "SELECT COUNT(*) FROM Amostras a WHERE NOT EXISTS (SELECT 1 FROM Promotores_Campanhas pc WHERE pc.Promotor_ID "
         "= a.Promotor_ID AND pc.TipoCampanha_ID = a.TipoCampanha_ID)"},
        {"samples without a day, or with a day not stored as YYYY-MM-DD",
         "SELECT COUNT(*) FROM Amostras WHERE Data IS NULL OR typeof(Data) <> 'text' OR date(Data) IS NOT Data"},
        {"times not stored as HH:MM:SS",
         "SELECT COUNT(*) FROM Amostras WHERE Hora IS NOT NULL AND (typeof(Hora) <> 'text' OR time(Hora) IS NOT "
         "Hora)"},
        {"analyses without a value, or of a sample or parameter that does not exist",
         "SELECT COUNT(*) FROM Analises WHERE Valor IS NULL OR typeof(Valor) <> 'real' OR Amostra_ID NOT IN (SELECT "
         "Amostra_ID FROM Amostras) OR Parametro_ID NOT IN (SELECT Parametro_ID FROM Parametros)"},
        {"analyses of a parameter their promoter does not measure",
         "SELECT COUNT(*) FROM Analises an JOIN Amostras a ON a.Amostra_ID = an.Amostra_ID WHERE NOT EXISTS (SELECT 1 "
         "FROM Params_Promotores pp WHERE pp.Promotor_ID = a.Promotor_ID AND pp.Parametro_ID = an.Parametro_ID)"},
        {"methods or laboratories that do not exist",
         "SELECT COUNT(*) FROM Analises WHERE Metodo_ID NOT IN (SELECT Metodo_ID FROM Metodos) OR Laboratorio_ID NOT "
         "IN (SELECT Laboratorio_ID FROM Laboratorios)"},
        {"parameters that share an identifier, or a name and units",
         "SELECT (SELECT COUNT(*) - COUNT(DISTINCT Parametro_ID) FROM Parametros) + (SELECT COUNT(*) - COUNT(DISTINCT "
         "Nome || '|' || COALESCE(Unidades, '')) FROM Parametros)"},
        {"parameter identifiers unfit for a field or file name",
         "SELECT COUNT(*) FROM Parametros WHERE length(Parametro_ID) > 10 OR Parametro_ID GLOB '*[^A-Za-z0-9]*'"},
        {"parameter names or units that break the list entry apart",
         "SELECT COUNT(*) FROM Parametros WHERE Nome LIKE '%]%' OR instr(Nome, '   [') > 0 OR Unidades LIKE '%]%' OR "
         "Nome IS NULL"},
        {"names missing",
         "SELECT (SELECT COUNT(*) FROM Sistemas WHERE Sistema_Nome IS NULL OR Sistema_Abreviatura IS NULL) + (SELECT "
         "COUNT(*) FROM Promotores WHERE Nome IS NULL) + (SELECT COUNT(*) FROM TiposCampanha WHERE Nome IS NULL OR "
         "Abreviatura IS NULL) + (SELECT COUNT(*) FROM Pontos WHERE Nome IS NULL)"},
    };
    // Zero is required. Summed checks add their parts, so a fault in any part shows. For COUNT(*)
    // - COUNT(DISTINCT ...), three rows with two distinct identifiers give 1.
    for (const Check& c : checks)
        EXPECT_EQ(count(db, QString::fromUtf8(c.sql)), 0) << c.what;
}

// The cases a run must meet on its way, each present at least once.
TEST_F(SampleScaleOne, HoldsTheEdgeCases)
{
    struct Case {
        const char* what;
        const char* sql; // counts the instances
    };
    // Each query counts instances of one case. substr(Hora, 7, 2) takes the seconds, so 07:05:09
    // counts and 07:05:00 does not, while a NULL Hora gives NULL and is not counted. In
    // instr(Nome, '''') the doubled quote is one apostrophe.
    const Case cases[] = {
        {"samples without a time", "SELECT COUNT(*) FROM Amostras WHERE Hora IS NULL"},
        {"times with seconds", "SELECT COUNT(*) FROM Amostras WHERE substr(Hora, 7, 2) <> '00'"},
        {"samples without a depth", "SELECT COUNT(*) FROM Amostras WHERE Profundidade IS NULL"},
        {"sampled points without a greatest depth",
         "SELECT COUNT(*) FROM Pontos WHERE ProfundidadeMaxima IS NULL AND Ponto_ID IN (SELECT Ponto_ID FROM "
         "Amostras)"},
        {"analyses without a method", "SELECT COUNT(*) FROM Analises WHERE Metodo_ID IS NULL"},
        {"analyses naming the '-' method", "SELECT COUNT(*) FROM Analises WHERE Metodo_ID = 1"},
        {"analyses without a laboratory", "SELECT COUNT(*) FROM Analises WHERE Laboratorio_ID IS NULL"},
        {"analyses naming the '-' laboratory", "SELECT COUNT(*) FROM Analises WHERE Laboratorio_ID = 1"},
        {"analyses of the parameter without units",
         "SELECT COUNT(*) FROM Analises WHERE Parametro_ID IN (SELECT Parametro_ID FROM Parametros WHERE Unidades IS "
         "NULL)"},
        {"samples with two analyses of one parameter",
         "SELECT COUNT(*) FROM (SELECT Amostra_ID FROM Analises GROUP BY Amostra_ID, Parametro_ID HAVING COUNT(*) > "
         "1)"},
        {"samples lacking an analysis that other samples of their day have",
         "SELECT COUNT(*) FROM Amostras a JOIN Params_Promotores pp ON pp.Promotor_ID = a.Promotor_ID WHERE NOT EXISTS "
         "(SELECT 1 FROM Analises an WHERE an.Amostra_ID = a.Amostra_ID AND an.Parametro_ID = pp.Parametro_ID) AND "
         "EXISTS (SELECT 1 FROM Amostras b JOIN Analises bn ON bn.Amostra_ID = b.Amostra_ID WHERE b.Data = a.Data AND "
         "b.Promotor_ID = a.Promotor_ID AND b.TipoCampanha_ID = a.TipoCampanha_ID AND bn.Parametro_ID = "
         "pp.Parametro_ID)"},
        {"two samples at one point on one day",
         "SELECT COUNT(*) FROM (SELECT 1 FROM Amostras GROUP BY Data, Promotor_ID, TipoCampanha_ID, Ponto_ID HAVING "
         "COUNT(*) > 1)"},
        {"days sampled by two promoters",
         "SELECT COUNT(*) FROM (SELECT Data FROM Amostras GROUP BY Data HAVING COUNT(DISTINCT Promotor_ID) > 1)"},
        {"promoters working in two systems",
         "SELECT COUNT(*) FROM (SELECT Promotor_ID FROM Sistemas_Promotores GROUP BY Promotor_ID HAVING COUNT(*) > "
         "1)"},
        {"military coordinates with decimals",
         "SELECT COUNT(*) FROM Pontos WHERE LatitudeMilitar <> CAST(LatitudeMilitar AS INTEGER) AND LongitudeMilitar "
         "<> CAST(LongitudeMilitar AS INTEGER)"},
        {"point names with an apostrophe", "SELECT COUNT(*) FROM Pontos WHERE instr(Nome, '''') > 0"},
    };
    // Requires more than zero, since each case only has to occur at least once.
    for (const Case& c : cases)
        EXPECT_GT(count(db, QString::fromUtf8(c.sql)), 0) << c.what;
}

// Every character in each listed column must be in Windows-1252. The accented flag says whether
// some value must hold a character above 0x7F. A column marked false must be plain ASCII
// throughout.
TEST_F(SampleScaleOne, TextsAreAccentedAndFitWindows1252)
{
    struct Column {
        const char* table;
        const char* column;
        bool accented; // some value holds a letter beyond ASCII
    };
    const Column columns[] = {
        {"Sistemas", "Sistema_Nome", true},
        {"Sistemas", "Sistema_Abreviatura", false},
        {"Promotores", "Nome", true},
        {"TiposCampanha", "Nome", true},
        {"TiposCampanha", "Abreviatura", false},
        {"Parametros", "Parametro_ID", false},
        {"Parametros", "Nome", true},
        {"Parametros", "Unidades", true},
        {"Metodos", "Metodo_Nome", true},
        {"Laboratorios", "Laboratorio_Abreviatura", true},
        {"Pontos", "Nome", true},
        {"TiposShape", "TipoShape", true},
    };
    for (const Column& c : columns) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // The column and table names go in by text substitution rather than binding, since SQL
        // cannot bind identifiers. All of them come from the fixed list above.
        Result rows =
            db.execute({QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.column), QLatin1String(c.table)),
                        {},
                        QStringLiteral("reading the texts")});
        bool accented = false;
        // A NULL value becomes an empty string and adds no characters to check.
        for (; !rows.eof(); rows.moveNext()) {
            const QString value = rows.column(0).toString();
            for (const QChar ch : value) {
                EXPECT_TRUE(inWindows1252(ch)) << value.toStdString();
                // One code unit above 0x7F in any value marks the whole column as accented.
                accented = accented || ch.unicode() > 0x7F;
            }
        }
        EXPECT_EQ(accented, c.accented);
    }
}

TEST(DemoDatabase, ScaleMultipliesSamplesAndAnalysesOnly)
{
    QTemporaryDir dir;
    struct Made {
        int scale;
        qint64 samples = 0;
        qint64 analyses = 0;
        qint64 points = 0;
        qint64 links = 0;
        QString lastDay;
    };
    Made made[] = {{1, 0, 0, 0, 0, {}}, {4, 0, 0, 0, 0, {}}};
    for (Made& m : made) {
        const QString path = dir.filePath(QStringLiteral("scale%1.sqlite").arg(m.scale));
        int lastDone = -1;
        int lastTotal = -1;
        // The reported done count must never decrease, and after the last call done must equal
        // total. lastDone starts at -1 so that the first report passes.
        makeDemoDatabase(path, m.scale, [&](int done, int total) {
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
        });
        EXPECT_EQ(lastDone, lastTotal);
        Database db;
        db.open(path);
        m.samples = count(db, QStringLiteral("SELECT COUNT(*) FROM Amostras"));
        m.analyses = count(db, QStringLiteral("SELECT COUNT(*) FROM Analises"));
        m.points = count(db, QStringLiteral("SELECT COUNT(*) FROM Pontos"));
        m.links = count(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Params_Promotores) + (SELECT COUNT(*) FROM "
                                           "Promotores_Campanhas) + (SELECT COUNT(*) FROM Sistemas_Promotores)"));
        // MAX on YYYY-MM-DD text gives the latest day, whose first four characters are the year.
        Result last = db.execute({QStringLiteral("SELECT MAX(Data) FROM Amostras"), {}, QStringLiteral("last day")});
        m.lastDay = last.column(0).toString();
    }
    EXPECT_EQ(made[1].points, made[0].points);
    EXPECT_EQ(made[1].links, made[0].links);
    EXPECT_NEAR(static_cast<double>(made[1].samples) / static_cast<double>(made[0].samples), 4.0, 0.6);
    EXPECT_NEAR(static_cast<double>(made[1].analyses) / static_cast<double>(made[0].analyses), 4.0, 0.6);
    // More days go back in time, not into the future.
    EXPECT_EQ(made[1].lastDay.left(4), QStringLiteral("2024"));
}

// Scales 0, -1 and one above kMaxDemoScale must throw without making the file. A file already at
// the path must also make it throw, and the file must keep its bytes.
TEST(DemoDatabase, RefusesBadScalesAndExistingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.sqlite"));
    for (int scale : {0, -1, kMaxDemoScale + 1}) {
        EXPECT_THROW(makeDemoDatabase(path, scale), Error) << scale;
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    EXPECT_THROW(makeDemoDatabase(path, 1), Error);
    EXPECT_EQ(contentsOf(path), QByteArray("keep me"));
}

// Runs make-sample with each argument list and checks the exit code: 0 when the file is made, 1
// when the path is refused, 2 for a bad command line. Each run writes exactly one line. The line
// goes to stdout when a file is made and to stderr otherwise, and the other stream stays empty.
TEST(MakeSampleCommand, ExitStatusAndMessages)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.sqlite"));
    const QString existing = dir.filePath(QStringLiteral("existing.sqlite"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QStringList args;
        int exitCode;
        bool saysMade; // one line on stdout; otherwise one on stderr
    };
    // The code-2 cases cover no path, two paths, --scale without a value, a zero or non-number
    // value, a value one past the largest, an unknown option, a repeated --scale, and an empty
    // path.
    const Case cases[] = {
        {{made, QStringLiteral("--scale"), QStringLiteral("2")}, 0, true},
        {{existing}, 1, false},
        {{}, 2, false},
        {{dir.filePath(QStringLiteral("a.sqlite")), dir.filePath(QStringLiteral("b.sqlite"))}, 2, false},
        {{dir.filePath(QStringLiteral("c.sqlite")), QStringLiteral("--scale")}, 2, false},
        {{dir.filePath(QStringLiteral("d.sqlite")), QStringLiteral("--scale=0")}, 2, false},
        {{dir.filePath(QStringLiteral("e.sqlite")), QStringLiteral("--scale"), QStringLiteral("two")}, 2, false},
        // The largest scale passes the usage check and meets the path's refusal; one more does not.
        {{existing, QStringLiteral("--scale"), QStringLiteral("10000")}, 1, false},
        {{dir.filePath(QStringLiteral("i.sqlite")), QStringLiteral("--scale"), QStringLiteral("10001")}, 2, false},
        {{dir.filePath(QStringLiteral("f.sqlite")), QStringLiteral("--fast")}, 2, false},
        {{dir.filePath(QStringLiteral("h.sqlite")), QStringLiteral("--scale"), QStringLiteral("1"),
          QStringLiteral("--scale"), QStringLiteral("2")},
         2,
         false},
        {{QStringLiteral("")}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess cli;
        // The subcommand name goes first, followed by the case's arguments.
        cli.start(QStringLiteral(CARTOLIN_CLI_PATH), QStringList{QStringLiteral("make-sample")} + c.args);
        // A run longer than 60 seconds fails the case instead of hanging the test.
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        const QString& said = c.saysMade ? out : err;
        // Exactly one newline is required, so a missing line ending and a second line both fail.
        EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
        EXPECT_TRUE((c.saysMade ? err : out).isEmpty());
        if (!c.saysMade) {
            // Error lines must start with the program's prefix.
            EXPECT_TRUE(err.startsWith(QStringLiteral("cartolin-cli: "))) << err.toStdString();
        }
    }

    // The line tells the counts that the file holds.
    QProcess cli;
    // A run with no --scale; its stdout line must name counts of samples and analyses that match
    // the counts read back from the file.
    cli.start(QStringLiteral(CARTOLIN_CLI_PATH),
              {QStringLiteral("make-sample"), dir.filePath(QStringLiteral("g.sqlite"))});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString line = QString::fromUtf8(cli.readAllStandardOutput());
    const QRegularExpressionMatch numbers =
        QRegularExpression(QStringLiteral("(\\d+) samples and (\\d+) analyses")).match(line);
    ASSERT_TRUE(numbers.hasMatch()) << line.toStdString();
    Database db;
    db.open(dir.filePath(QStringLiteral("g.sqlite")));
    EXPECT_EQ(numbers.captured(1).toLongLong(), count(db, QStringLiteral("SELECT COUNT(*) FROM Amostras")));
    EXPECT_EQ(numbers.captured(2).toLongLong(), count(db, QStringLiteral("SELECT COUNT(*) FROM Analises")));
    // No *.part file may remain in the folder after all the runs, whether they made a file or were
    // refused.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}
