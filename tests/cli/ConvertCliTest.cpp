// cartolin-cli convert: a whole Brinestore database into a new SQLite file or an empty PostgreSQL
// database. The PostgreSQL cases need CARTOLIN_TEST_PG_URI and are skipped without it.
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/database/Database.h"
#include "core/database/PostgresAdmin.h"
#include "core/database/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

using Outcome = test::CliOutcome;

// Puts "convert" before args and runs the CLI; the environment defaults to this process's own, and
// the PostgreSQL test passes one without PGPASSWORD.
Outcome convert(const QStringList& args,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    return test::runCli(QStringList{QStringLiteral("convert")} + args, {}, environment);
}

QString fixtureMdb()
{
    return test::testDataPath(QStringLiteral("brinestore-small.mdb"));
}

// Empty when the variable is unset, which is how the PostgreSQL test decides to skip.
QString serverUri()
{
    return qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
}

} // namespace

TEST(ConvertCli, WrongUsageExitsWithTwo)
{
    QTemporaryDir dir;
    // Each case is wrong usage: no arguments, a source alone, one target too many, an unknown
    // option, and an .mdb named as the target.
    const QList<QStringList> cases = {
        {},
        {fixtureMdb()},
        {fixtureMdb(), dir.filePath(QStringLiteral("a.sqlite")), dir.filePath(QStringLiteral("b.sqlite"))},
        {QStringLiteral("--bogus"), fixtureMdb(), dir.filePath(QStringLiteral("a.sqlite"))},
        {fixtureMdb(), dir.filePath(QStringLiteral("copy.mdb"))},
    };
    for (const QStringList& args : cases) {
        const Outcome outcome = convert(args);
        EXPECT_EQ(outcome.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("cartolin-cli: convert: "))) << outcome.err.toStdString();
        // Exactly one line on stderr: the usage error is told once, with nothing printed after it.
        EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1) << outcome.err.toStdString();
    }
    // Refused usage must create no target, not even an empty file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.sqlite"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("copy.mdb"))));

    // --help alone is not wrong usage: it exits with 0 and writes to stdout.
    const Outcome help = convert({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: cartolin-cli convert"))) << help.out.toStdString();
}

TEST(ConvertCli, AccessFileIntoANewSqliteFileKeepsEveryRow)
{
    CARTOLIN_SKIP_WITHOUT_ACCESS_READER();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("converted.sqlite"));
    const Outcome outcome = convert({fixtureMdb(), target});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err, QString()); // no progress line when stderr is not a terminal
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("Copied 578 rows"))) << outcome.out.toStdString();

    // The copy must hold the same tables and rows as the SQLite database that makeSqliteFromScript
    // builds in the same folder.
    EXPECT_EQ(test::dumpTables(target), test::dumpTables(test::makeSqliteFromScript(dir)));
    // The copy is an ordinary writable SQLite database.
    Database db;
    db.open(target);
    EXPECT_EQ(db.kind(), Database::Kind::SQLite);
    EXPECT_FALSE(db.isReadOnly());
}

TEST(ConvertCli, AnExistingTargetFileIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("precious.sqlite"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // Exit 1 rather than 2: the arguments are well formed, but the target cannot be used. The
    // message names the target with native separators, and the file keeps its bytes.
    const Outcome outcome = convert({fixtureMdb(), target});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.contains(QDir::toNativeSeparators(target))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("exists"))) << outcome.err.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST(ConvertCli, ASourceThatIsNotABrinestoreDatabaseFailsWithoutLeavingATarget)
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.mdb"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A 15-byte line written 100 times makes 1500 bytes: not an empty file, but no database
        // either.
        file.write(QByteArray("not a database\n").repeated(100));
    }
    const QString target = dir.filePath(QStringLiteral("out.sqlite"));
    const Outcome outcome = convert({notes, target});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("cartolin-cli: "))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(QDir::toNativeSeparators(notes))) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1) << outcome.err.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    // The folder must still hold only the source, with no target and no other file left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.mdb")});
}

TEST(ConvertCli, IntoAnEmptyPostgresDatabaseOnceAndBackWithoutShowingThePassword)
{
    if (serverUri().isEmpty())
        GTEST_SKIP() << "CARTOLIN_TEST_PG_URI is not set: no PostgreSQL server to test against";
    ScratchPostgresDatabase scratch(serverUri());
    QTemporaryDir dir;
    const QString twin = test::makeSqliteFromScript(dir);

    // The password given in the URI (the test server's, from PGPASSWORD), which must never be shown.
    const QString password = qEnvironmentVariable("PGPASSWORD");
    QString target = scratch.uri();
    if (!password.isEmpty()) {
        const qsizetype at = target.indexOf(QLatin1Char('@'));
        ASSERT_GT(at, 0);
        target.insert(at, QLatin1Char(':') + password);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without PGPASSWORD the child can get the password only from the URI.
    environment.remove(QStringLiteral("PGPASSWORD"));

    const Outcome into = convert({twin, target}, environment);
    ASSERT_EQ(into.exitCode, 0) << into.err.toStdString();
    // The report names the database by the URI without the password, so scratch.uri() is looked
    // for rather than target.
    EXPECT_TRUE(into.out.contains(scratch.uri())) << into.out.toStdString();
    if (!password.isEmpty()) {
        EXPECT_FALSE(into.out.contains(password) || into.err.contains(password));
    }

    // A database that holds Brinestore tables is not a target.
    const Outcome again = convert({twin, target}, environment);
    // Exit 1: the arguments are fine, but the database already holds Brinestore tables.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("already holds Brinestore tables"))) << again.err.toStdString();
    if (!password.isEmpty()) {
        EXPECT_FALSE(again.out.contains(password) || again.err.contains(password));
    }

    const QString back = dir.filePath(QStringLiteral("back.sqlite"));
    // Converting the PostgreSQL copy back into SQLite must give the same tables as the file it was
    // made from, so the round trip loses nothing.
    const Outcome out = convert({target, back}, environment);
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_EQ(test::dumpTables(back), test::dumpTables(twin));
}
