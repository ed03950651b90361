// The desktop program's command line: the preview alone, keeping the main window after a run,
// the self-test, and what it refuses.

#include "gui/ui/StartOptions.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

// The cases form a table, each parsed against a settings file in a temporary folder, so the user's
// real settings are never read or changed.
TEST(StartOptions, TheCommandLineAndTheSettingChooseWhatTheProgramDoes)
{
    struct Case {
        const char* what;
        QStringList arguments;
        bool keepOpenSetting;
        QString preview;
        bool keepOpen;
        bool selfTest;
        QString error;
    };
    // The refusal of an unknown option lists the three options the program accepts.
    const QString unknown = QStringLiteral("Unknown option '--keepopen'. Cartolin takes --preview FILE.shp, "
                                           "--keep-open and --sf-test.");
    const QString noFile = QStringLiteral("--preview needs the shapefile to show.");
    // A lone file argument counts as --preview. Combined with an explicit --preview, it makes two
    // files, which is refused.
    const Case cases[] = {
        {"nothing: the wizard, the window not kept", {}, false, {}, false, false, {}},
        {"the setting keeps the window", {}, true, {}, true, false, {}},
        {"--keep-open keeps it", {"--keep-open"}, false, {}, true, false, {}},
        {"--preview FILE", {"--preview", "/data/PO4.shp"}, false, "/data/PO4.shp", false, false, {}},
        {"--preview=FILE", {"--preview=/data/PO4.shp"}, false, "/data/PO4.shp", false, false, {}},
        {"a lone file, as a desktop opens one", {"/data/a b.shp"}, false, "/data/a b.shp", false, false, {}},
        {"--sf-test", {"--sf-test"}, false, {}, false, true, {}},
        {"--preview without its file", {"--preview"}, false, {}, false, false, noFile},
        {"--preview= without its file", {"--preview="}, false, {}, false, false, noFile},
        {"two files",
         {"a.shp", "--preview", "b.shp"},
         false,
         "",
         false,
         false,
         "One shapefile at a time can be previewed."},
        {"a mistyped option", {"--keepopen"}, false, {}, false, false, unknown},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is rewritten for every case, so one case's value cannot carry over to the
        // next.
        settings.setValue(keepOpenSettingKey(), c.keepOpenSetting);
        // The program name is put first, in the place of argv[0], ahead of the case's arguments.
        const StartOptions options = parseStartOptions(QStringList{QStringLiteral("cartolin")} + c.arguments, settings);
        EXPECT_EQ(options.error, c.error);
        // For a refused command line, only the error text is compared.
        if (!c.error.isEmpty())
            continue;
        EXPECT_EQ(options.previewFile, c.preview);
        EXPECT_EQ(options.keepOpenAfterRun, c.keepOpen);
        EXPECT_EQ(options.stringFunctionsSelfTest, c.selfTest);
    }
    // The key is pinned, so a value saved under it keeps being found.
    EXPECT_EQ(keepOpenSettingKey(), QStringLiteral("MainWindow/KeepOpenAfterRun"));
}

} // namespace
} // namespace cartolin::test
