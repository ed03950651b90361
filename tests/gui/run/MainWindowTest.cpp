// The main window on its own: names, layout, folder checks, the warning window and the run's
// front-end duties.

#include "../TestDialogs.h"
#include "../WindowDriving.h"

#include "choices/Choices.h"
#include "choices/ShapeKinds.h"
#include "run/MainWindow.h"
#include "run/WarningWindow.h"
#include "ui/AboutWindow.h"
#include "ui/Clickable.h"
#include "ui/Twips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        defaults = {QString(), dir.filePath("Cartolin/Shapes"), dir.filePath("Cartolin/Templates"), true};
        choices.ShapeKind = kindParameter();
        choices.ShapeCount = 1;
        choices.ParameterIDs = {QStringLiteral("Temp")};
        choices.ShapeNames = OneBasedList<QString>(1);
    }

    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(choices, dialogs, defaults);
        window->load();
        QObject::connect(window.get(), &MainWindow::endRequested, [this] { ++ends; });
        window->show();
        return *window;
    }

    QTemporaryDir dir;
    Defaults defaults;
    Choices choices;
    TestDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    int ends = 0;
};

TEST_F(MainWindowTest, ListsTheShapesByCampaignDayOrByParameter)
{
    choices.ShapeKind = kindCampaign();
    choices.CampaignTypeAbbrev = QStringLiteral("XX");
    choices.ShapeCount = 2;
    choices.Days = {QDate(2005, 3, 15), QDate(2024, 12, 1)};
    choices.ShapeNames = OneBasedList<QString>(2);
    EXPECT_EQ(entries(*open().List1), (QStringList{"XX150305.shp", "XX011224.shp"}));
    EXPECT_EQ(choices.ShapeNames.toList(), (QStringList{"XX150305", "XX011224"}));

    choices.ShapeKind = kindParameter();
    choices.ParameterIDs = {QStringLiteral("Temp"), QStringLiteral("pH")};
    choices.ShapeNames = OneBasedList<QString>(2);
    EXPECT_EQ(entries(*open().List1), (QStringList{"Temp.shp", "pH.shp"}));
}

TEST_F(MainWindowTest, ControlsSitWhereTheirTwipsSayAndTheBarsLieInPanelsTwoAndThree)
{
    MainWindow& main = open();
    EXPECT_EQ(main.Command1->geometry(), twipsRect(4560, 4080, 2415, 495, &main));
    EXPECT_EQ(main.ShapeFolder_TB[0]->geometry(), twipsRect(1680, 2400, 5535, 285, &main));
    EXPECT_EQ(main.MilitaryCoordinates_OB->geometry(), twipsRect(360, 600, 2055, 375, &main));
    EXPECT_EQ(main.StatusBar2->height(), twips(300, &main));
    const int widths[] = {2180, 2100, 2100, 2000, 2000};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(main.panel(i)->width(), twips(widths[i - 1], &main)) << "panel " << i;
    EXPECT_EQ(main.ProgressBar2->parentWidget(), main.panel(2));
    EXPECT_EQ(main.ProgressBar1->parentWidget(), main.panel(3));
    EXPECT_TRUE(main.ProgressBar2->isVisible());
    EXPECT_EQ(main.panel(2)->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(main.panel(1)->frameShape(), QFrame::Panel);
    EXPECT_TRUE(main.MilitaryCoordinates_OB->isChecked());
    EXPECT_EQ(main.ShapeFolder_TB[0]->toolTip(), QStringLiteral("Select a destiny folder for shape file"));
}

TEST_F(MainWindowTest, EmptyFolderBoxesAreBothReportedAndTheRunDoesNotStart)
{
    MainWindow& main = open();
    main.ShapeFolder_TB[0]->clear();
    main.TemplatesFolder_TB->clear();
    main.Command1->click();
    EXPECT_EQ(dialogs.messages,
              (QList<TestDialogs::Shown>{{"Please select a folder for shape file", "Brinestore_Cartolin"},
                                         {"Please select a folder for template files", "Brinestore_Cartolin"}}));
    EXPECT_FALSE(main.isRunning());
    EXPECT_TRUE(main.Command1->isEnabled());
    EXPECT_TRUE(main.Back_CB->isEnabled());
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(QDir(defaults.shapeFolder).exists());
}

TEST_F(MainWindowTest, BrowseThenCancelEmptiesTheBoxAndCreateSaysSo)
{
    MainWindow& main = open();
    dialogs.folders = {dir.path(), QString()};
    main.ShapeBrowser2->click();
    EXPECT_EQ(main.TemplatesFolder_TB->text(), dir.path());
    main.ShapeBrowser1->click();
    EXPECT_EQ(main.ShapeFolder_TB[0]->text(), QString());
    EXPECT_EQ(choices.PickedFolder, QString());
    main.Command1->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Please select a folder for shape file"});
}

TEST_F(MainWindowTest, ATypedFolderThatDoesNotExistIsReportedNotMade)
{
    MainWindow& main = open();
    const QString typed = dir.filePath("typed/Shapes");
    main.ShapeFolder_TB[0]->setText(typed);
    main.Command1->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.contains(typed)) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(QDir(typed).exists());
    EXPECT_FALSE(main.isRunning());
    EXPECT_TRUE(main.Command1->isEnabled());
    EXPECT_EQ(ends, 0);
    // The suggested templates folder was made for the run, the typed one was not.
    EXPECT_TRUE(QDir(defaults.templatesFolder).exists());
}

TEST_F(MainWindowTest, ProgressValuesFollowTheRunWithinTheBarsRange)
{
    MainWindow& main = open();
    main.setProgressMin(FrontEnd::Bar::Gathering, 0);
    main.setProgressMax(FrontEnd::Bar::Gathering, 2);
    main.setProgressValue(FrontEnd::Bar::Gathering, 1);
    EXPECT_EQ(main.ProgressBar2->maximum(), 2);
    EXPECT_EQ(main.ProgressBar2->value(), 1);
    main.setProgressValue(FrontEnd::Bar::Gathering, 7);
    EXPECT_EQ(main.ProgressBar2->value(), 2);
    main.setProgressMax(FrontEnd::Bar::Writing, 5);
    main.setProgressValue(FrontEnd::Bar::Writing, 3);
    EXPECT_EQ(main.ProgressBar1->value(), 3);
    main.setStatusText(5, QStringLiteral("Time remaining: 00:00:00"));
    EXPECT_EQ(main.panel(5)->text(), QStringLiteral("Time remaining: 00:00:00"));
}

TEST_F(MainWindowTest, BreathingProcessesEventsAtMostEvery50Milliseconds)
{
    MainWindow& main = open();
    int ran = 0;
    QTimer::singleShot(0, &main, [&] { ++ran; });
    main.breathe();
    EXPECT_EQ(ran, 1);
    QTimer::singleShot(0, &main, [&] { ++ran; });
    main.breathe();
    EXPECT_EQ(ran, 1);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60) {
    }
    main.breathe();
    EXPECT_EQ(ran, 2);
}

TEST_F(MainWindowTest, AWarningWhileTheWindowIsOpenChangesNothing)
{
    MainWindow& main = open();
    main.showWarning(QStringLiteral("first"));
    WarningWindow* warning = main.warningWindow();
    ASSERT_NE(warning, nullptr);
    const QPointer<WarningWindow> alive(warning);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(warning->Label1->text(), QStringLiteral("first"));
    EXPECT_TRUE(warning->Timer1->isActive());
    EXPECT_EQ(warning->Timer1->interval(), 2000);

    main.showWarning(QStringLiteral("second"));
    EXPECT_EQ(main.warningWindow(), warning);
    EXPECT_EQ(warning->Label1->text(), QStringLiteral("first"));

    // A click on the text is not a click on the frame.
    clickAt(*warning->Label1);
    EXPECT_TRUE(warning->isVisible());
    clickAt(*warning->Frame1);
    EXPECT_FALSE(warning->isVisible());
    settle();
    EXPECT_TRUE(alive.isNull());

    main.showWarning(QStringLiteral("third"));
    WarningWindow* third = main.warningWindow();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Label1->text(), QStringLiteral("third"));
}

TEST_F(MainWindowTest, TheWarningWindowClosesItselfAfterTwoSeconds)
{
    MainWindow& main = open();
    QElapsedTimer clock;
    clock.start();
    main.showWarning(QStringLiteral("Attribute 'Profundidade' has some null fields."));
    WarningWindow* warning = main.warningWindow();
    ASSERT_NE(warning, nullptr);
    const QPointer<WarningWindow> alive(warning);
    // The window is deleted later than it is closed; until then it is merely hidden.
    while (!alive.isNull() && warning->isVisible() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(alive.isNull() || !warning->isVisible());
    EXPECT_GE(clock.elapsed(), 1900);
}

TEST_F(MainWindowTest, AboutShowsOneAboutWindowAndItsTextsAgainAfterOK)
{
    MainWindow& main = open();
    main.About->click();
    AboutWindow* about = main.aboutWindow();
    ASSERT_NE(about, nullptr);
    const QPointer<AboutWindow> alive(about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    main.About->click();
    EXPECT_EQ(main.aboutWindow(), about);

    about->cmdOK->click();
    settle();
    EXPECT_TRUE(alive.isNull());
    main.About->click();
    AboutWindow* again = main.aboutWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("About Brinestore_Cartolin"));
    EXPECT_EQ(again->lblVersion->text(), QStringLiteral("Version 1.0.0"));
}

} // namespace
} // namespace cartolin::test
