// One rule for the database file in every command that reads one: the data source step's (no
// folder, no hidden file). The same file is read by all of them or refused by all of them.
#include "TestDatabases.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

TEST(HiddenDatabaseCli, EveryCommandThatReadsADatabaseTakesTheSameFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString visible = test::makeSqliteFromScript(dir);
    // A copy of the visible database whose name starts with a dot, so its name is the only
    // difference.
    const QString hidden = dir.filePath(QStringLiteral(".hidden.sqlite"));
    ASSERT_TRUE(QFile::copy(visible, hidden));
    const QString shapes = dir.filePath(QStringLiteral("shapes"));
    const QString templates = dir.filePath(QStringLiteral("templates"));
    ASSERT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));
    // Counts convert calls, which the lambda captures by reference, so each call gets its own
    // target: copy1, copy2 and so on.
    int converted = 0;

    struct Command {
        const char* what;
        std::function<QStringList(const QString& database)> args;
    };
    const QList<Command> commands = {
        {"list systems",
         [](const QString& db) {
             return QStringList{"list", "systems", "--database", db};
         }},
        {"list promoters",
         [](const QString& db) {
             return QStringList{"list", "promoters", "--system", "Ria de São Tomé", "--database", db};
         }},
        {"list parameters",
         [](const QString& db) {
             return QStringList{"list", "parameters", "--promoter", "TARVOSEL", "--database", db};
         }},
        {"run", [&](const QString& db) { return test::parameterRunArguments(db, "PO4", shapes, templates); }},
        {"convert",
         [&](const QString& db) {
             return QStringList{"convert", "--quiet", db,
                                dir.filePath(QStringLiteral("copy%1.sqlite").arg(++converted))};
         }},
    };
    struct Source {
        const char* what;
        QString path;
        bool taken;
    };
    // The visible file must be taken by every command; the hidden file and the folder must be
    // refused by every command.
    for (const Source& source : {Source{"a visible file", visible, true}, Source{"a hidden file", hidden, false},
                                 Source{"a folder", dir.path(), false}}) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(source.what) + ", " + command.what);
            const test::CliOutcome outcome = test::runCli(command.args(source.path));
            if (source.taken) {
                EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
                // A taken source needs only exit 0; the refusal checks below are for the other
                // two.
                continue;
            }
            EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
            EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
            // The refusal is one exact line, the same for every command, with the path as it was
            // given.
            EXPECT_EQ(outcome.err, QStringLiteral("cartolin-cli: there is no database file '%1' (a folder or a "
                                                  "hidden file is none)\n")
                                       .arg(source.path));
        }
    }
    // Only the visible file was converted.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("copy1.sqlite"))));
    // The visible source comes first, so its convert made copy1. The converts of the hidden file
    // and the folder (copy2, copy3) must have left no file.
    for (int i = 2; i <= converted; ++i)
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("copy%1.sqlite").arg(i)))) << i;
}

} // namespace
