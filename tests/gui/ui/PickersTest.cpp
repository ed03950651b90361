// The file and folder pickers: what they answer, where they open, and the file filter.

#include "../TestDialogs.h"

#include "gui/ui/Pickers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

TEST(Pickers, ACancelledFilePickLeavesThePreviousPick)
{
    QString picked;
    TestDialogs dialogs;
    // The queued answers are: a cancel, a path, then a cancel again. A cancel never changes
    // picked, so it stays empty at first and later keeps "/data/a.mdb".
    dialogs.files = {std::nullopt, QStringLiteral("/data/a.mdb"), std::nullopt};
    PickFile(picked, dialogs, nullptr, QStringLiteral("mdb"), QString());
    EXPECT_EQ(picked, QString());
    PickFile(picked, dialogs, nullptr, QStringLiteral("mdb"), QString());
    EXPECT_EQ(picked, QStringLiteral("/data/a.mdb"));
    PickFile(picked, dialogs, nullptr, QStringLiteral("mdb"), QString());
    EXPECT_EQ(picked, QStringLiteral("/data/a.mdb"));
    EXPECT_EQ(dialogs.fileExtensions, (QStringList{"mdb", "mdb", "mdb"}));
}

TEST(Pickers, ACancelledFolderPickAnswersNothing)
{
    TestDialogs dialogs;
    // An empty string stands for a cancelled folder pick, and BrowseFolderPath passes it on
    // unchanged.
    dialogs.folders = {QStringLiteral("/data/shapes"), QString()};
    EXPECT_EQ(BrowseFolderPath(dialogs, nullptr, QString()), QStringLiteral("/data/shapes"));
    EXPECT_EQ(BrowseFolderPath(dialogs, nullptr, QString()), QString());
}

TEST(Pickers, TheFilterShowsEveryDatabaseFirstThenEachKind)
{
    // All database kinds come first, then the chosen extension's own entry, then each other kind.
    // For "mdb" both Access and SQLite follow; for "accdb" only SQLite does.
    EXPECT_EQ(fileFilter(QStringLiteral("mdb")),
              QStringLiteral("Databases (*.mdb *.accdb *.sqlite *.db);;mdb Files (*.mdb);;Access Files (*.accdb);;"
                             "SQLite Files (*.sqlite *.db)"));
    EXPECT_EQ(fileFilter(QStringLiteral("accdb")),
              QStringLiteral("Databases (*.mdb *.accdb *.sqlite *.db);;accdb Files (*.accdb);;"
                             "SQLite Files (*.sqlite *.db)"));
    // A kind whose files the second filter already shows is left out, whichever of its extensions that is.
    for (const QString& extension : {QStringLiteral("sqlite"), QStringLiteral("db")})
        EXPECT_EQ(fileFilter(extension), QStringLiteral("Databases (*.mdb *.accdb *.sqlite *.db);;") + extension +
                                             QStringLiteral(" Files (*.") + extension +
                                             QStringLiteral(");;Access Files (*.accdb)"));
}

// Both pickers open where the box points: a file's folder, a folder itself, or the nearest folder
// that exists; the current folder when the box names nothing that is there.
TEST(Pickers, PickersOpenAtTheFolderOfThePathInTheirBox)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data/shapes")));
    const QString data = dir.filePath(QStringLiteral("data"));
    QFile file(dir.filePath(QStringLiteral("data/a.sqlite")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        const char* what;
        QString shown;
        QString expected;
    };
    // A missing file or folder climbs to its nearest existing folder; "data/new/Shapes" goes up
    // two levels to data. Blanks count as empty. A path whose folders are all missing falls back
    // to the current folder.
    const Case cases[] = {
        {"a file", data + "/a.sqlite", data},
        {"a file not there, in a folder that is", data + "/missing.mdb", data},
        {"a folder", data + "/shapes", data + "/shapes"},
        {"a folder with a trailing separator", data + "/shapes/", data + "/shapes"},
        {"a folder not made yet, two levels down", data + "/new/Shapes", data},
        {"an empty box", QString(), QDir::currentPath()},
        {"blanks", QStringLiteral("   "), QDir::currentPath()},
        {"a name in no folder that is there", QStringLiteral("D:\\Projectos\\Databases\\Quennhold.mdb"),
         QDir::currentPath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString picked;
        TestDialogs dialogs;
        // Each case runs both pickers once, so each recorded list of start folders must hold
        // exactly that one folder.
        PickFile(picked, dialogs, nullptr, QStringLiteral("mdb"), c.shown);
        BrowseFolderPath(dialogs, nullptr, c.shown);
        EXPECT_EQ(dialogs.fileStartFolders, QStringList{c.expected});
        EXPECT_EQ(dialogs.folderStartFolders, QStringList{c.expected});
    }
}

} // namespace
} // namespace cartolin::test
