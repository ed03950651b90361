// The about window's texts, and the system information tool found through the registry.

#include "../TestDialogs.h"
#include "../WindowDriving.h"

#include "gui/ui/AboutWindow.h"
#include "gui/ui/Registry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

TEST(AboutWindow, ShowsTitleVersionAndDescriptionAndClosesOnOKOrEsc)
{
    TestDialogs dialogs;
    for (const bool byEscape : {false, true}) {
        // The window is made with new and never deleted here, because the test expects it to be
        // gone by itself once closed.
        auto* about = new AboutWindow(dialogs);
        // A QPointer turns null when its object is destroyed, so the test can see the window
        // deleted without touching a dangling pointer.
        const QPointer<AboutWindow> alive(about);
        about->show();
        EXPECT_EQ(about->objectName(), QStringLiteral("frmAbout"));
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About Brinestore_Cartolin"));
        EXPECT_EQ(about->lblTitle->text(), QStringLiteral("Brinestore_Cartolin"));
        EXPECT_EQ(about->lblVersion->text(), QStringLiteral("Version 1.0.0"));
        EXPECT_EQ(about->lblDescription->text(),
                  QStringLiteral("Cartolin is a simple and easy tool to convert water quality data in a Brinestore "
                                 "database to shape files "));
        // Being the default button is what lets Return press OK in the box.
        EXPECT_TRUE(about->cmdOK->isDefault());
        if (byEscape)
            pressKey(*about, Qt::Key_Escape);
        else
            about->cmdOK->click();
        // Closing only hides the window at first; it is expected to be destroyed after settle()
        // lets pending events run.
        EXPECT_FALSE(about->isVisible());
        settle();
        EXPECT_TRUE(alive.isNull());
    }
}

// Answers only for the LocalMachine root and only for keys stored in values as "key|value". It
// records every attempted read in reads, hits and misses alike; reads is mutable because
// readString is const.
class FakeRegistry : public Registry {
  public:
    std::optional<QString> readString(RegistryRoot root, const QString& keyName,
                                      const QString& valueName) const override
    {
        reads << keyName + "|" + valueName;
        // A key stored in values still answers nothing when it is asked for under any other root.
        if (root != RegistryRoot::LocalMachine || !values.contains(keyName + "|" + valueName))
            return std::nullopt;
        return values.value(keyName + "|" + valueName);
    }
    QMap<QString, QString> values;
    mutable QStringList reads;
};

// The registry value that names the tool itself, in the "key|value" form the fake stores.
const QString toolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH");
// The registry value that names a folder, in which the tool is then looked for as MSINFO32.EXE.
const QString locationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO");
// The one box expected whenever no tool gets started: its text and its title.
const TestDialogs::Shown unavailable{"System Information Is Unavailable At This Time", "Brinestore_Cartolin"};

TEST(SystemInfo, StartsTheToolTheRegistryNamesOrSaysItIsUnavailable)
{
    QTemporaryDir dir;
    // The tool's path joins the folder with a backslash; elsewhere that is a character of the name.
    const QString folder = dir.filePath("tools");
#ifdef _WIN32
    // Elsewhere no folder is made: the file is created in dir itself under the name
    // "tools\MSINFO32.EXE", so the same path still finds it.
    QDir().mkpath(folder); // there the backslash separates the folder from the tool
#endif
    QFile tool(folder + "\\MSINFO32.EXE");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();

    struct Case {
        const char* name;
        QMap<QString, QString> values;
        bool startWorks;
        QStringList expectedStarts;
        bool expectMessage;
    };
    // A named tool path is started as given, without checking that it exists. A named folder is
    // only used when the tool is there. A failed start or an empty registry shows the box.
    const Case cases[] = {
        {"no registry values", {}, true, {}, true},
        {"tool path", {{toolKey, "C:\\Tools\\msinfo32.exe"}}, true, {"C:\\Tools\\msinfo32.exe"}, false},
        {"tool path that fails to start",
         {{toolKey, "C:\\Tools\\msinfo32.exe"}},
         false,
         {"C:\\Tools\\msinfo32.exe"},
         true},
        {"tool folder with the tool", {{locationKey, folder}}, true, {folder + "\\MSINFO32.EXE"}, false},
        {"tool folder without the tool", {{locationKey, folder + "-missing"}}, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        registry.values = c.values;
        TestDialogs dialogs;
        QStringList starts;
        // The lambda stands in for starting a process: it records each path it is given and
        // reports c.startWorks as the result.
        StartSysInfo(registry, dialogs, nullptr, [&](const QString& path) {
            starts << path;
            return c.startWorks;
        });
        EXPECT_EQ(starts, c.expectedStarts);
        EXPECT_EQ(dialogs.messages,
                  c.expectMessage ? QList<TestDialogs::Shown>{unavailable} : QList<TestDialogs::Shown>{});
    }
}

TEST(SystemInfo, GetKeyValueEmptiesTheTextWhenNothingIsRead)
{
    FakeRegistry registry;
    registry.values = {{toolKey, "C:\\msinfo32.exe"}};
    QString value = QStringLiteral("left over");
    // On a key the fake does not hold, the call answers false and empties value instead of leaving
    // "left over" in it.
    EXPECT_FALSE(GetKeyValue(registry, RegistryRoot::LocalMachine, "SOFTWARE\\None", "PATH", value));
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(
        GetKeyValue(registry, RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", value));
    EXPECT_EQ(value, QStringLiteral("C:\\msinfo32.exe"));
}

#ifndef Q_OS_WIN
// Off Windows, whatever systemRegistry() gives finds no tool, so nothing is started and the
// unavailable box is shown.
TEST(SystemInfo, WithoutARegistryTheAboutWindowSaysItIsUnavailable)
{
    TestDialogs dialogs;
    AboutWindow about(dialogs);
    QStringList starts;
    const auto registry = systemRegistry();
    about.setSystem(registry.get(), [&](const QString& path) {
        starts << path;
        return true;
    });
    about.StartSysInfo();
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_EQ(dialogs.messages, QList<TestDialogs::Shown>{unavailable});
}
#endif

} // namespace
} // namespace cartolin::test
