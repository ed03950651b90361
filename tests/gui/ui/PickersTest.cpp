// The file and folder pickers: what reaches PickedFile and PickedFolder, and the file filter.

#include "../TestDialogs.h"

#include "choices/Choices.h"
#include "ui/Pickers.h"

#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

TEST(Pickers, ACancelledFilePickLeavesThePreviousPick)
{
    Choices choices;
    TestDialogs dialogs;
    dialogs.files = {std::nullopt, QStringLiteral("/data/a.mdb"), std::nullopt};
    PickFile(choices, dialogs, nullptr, QStringLiteral("mdb"));
    EXPECT_EQ(choices.PickedFile, QString());
    PickFile(choices, dialogs, nullptr, QStringLiteral("mdb"));
    EXPECT_EQ(choices.PickedFile, QStringLiteral("/data/a.mdb"));
    PickFile(choices, dialogs, nullptr, QStringLiteral("mdb"));
    EXPECT_EQ(choices.PickedFile, QStringLiteral("/data/a.mdb"));
    EXPECT_EQ(dialogs.fileExtensions, (QStringList{"mdb", "mdb", "mdb"}));
}

TEST(Pickers, ACancelledFolderPickEmptiesPickedFolder)
{
    Choices choices;
    TestDialogs dialogs;
    dialogs.folders = {QStringLiteral("/data/shapes"), QString()};
    PickFolder(choices, dialogs);
    EXPECT_EQ(choices.PickedFolder, QStringLiteral("/data/shapes"));
    PickFolder(choices, dialogs);
    EXPECT_EQ(choices.PickedFolder, QString());
}

TEST(Pickers, TheFilterStartsWithTheAskedExtensionThenTheOtherDatabases)
{
    EXPECT_EQ(fileFilter(QStringLiteral("mdb")),
              QStringLiteral("mdb Files (*.mdb);;Access Files (*.accdb);;SQLite Files (*.sqlite *.db)"));
    EXPECT_EQ(fileFilter(QStringLiteral("accdb")),
              QStringLiteral("accdb Files (*.accdb);;SQLite Files (*.sqlite *.db)"));
}

} // namespace
} // namespace cartolin::test
