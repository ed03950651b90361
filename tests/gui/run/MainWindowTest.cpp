// The main window on its own: names, layout, folder checks, the warning window and the run's
// front-end duties.

#include "../TestDialogs.h"
#include "../WindowDriving.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "gui/run/MainWindow.h"
#include "gui/run/WarningWindow.h"
#include "gui/ui/AboutWindow.h"
#include "gui/ui/Clickable.h"
#include "gui/ui/Twips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <system_error>

namespace cartolin::test {
namespace {

// TestDialogs records messages, questions, presets, owners and folder picks, and answers from
// queued values, so no real box or picker ever opens.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The database path is empty, so a run that gets past the folder checks stops at "The
        // database is not open."; both folders lie under the temporary folder and do not exist
        // yet.
        defaults = {QString(), dir.filePath("Cartolin/Shapes"), dir.filePath("Cartolin/Templates")};
        choices.ShapeKind = ShapeKind::Parameter;
        choices.ParameterIDs = {QStringLiteral("Temp")};
        choices.ShapeNames = OneBasedList<QString>(1);
    }

    // Replaces any window opened before, so a test can change choices and open again; each new
    // window gets its own endRequested connection.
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

// A campaign shape is named by the type abbreviation and the day as ddMMyy, so 15 March 2005 gives
// XX150305.shp; the list shows the names with .shp, while ShapeNames keeps them without it.
TEST_F(MainWindowTest, ListsTheShapesByCampaignDayOrByParameter)
{
    choices.ShapeKind = ShapeKind::Campaign;
    choices.CampaignTypeAbbrev = QStringLiteral("XX");
    choices.Days = {QDate(2005, 3, 15), QDate(2024, 12, 1)};
    choices.ShapeNames = OneBasedList<QString>(2);
    EXPECT_EQ(entries(*open().List1), (QStringList{"XX150305.shp", "XX011224.shp"}));
    EXPECT_EQ(choices.ShapeNames.toList(), (QStringList{"XX150305", "XX011224"}));

    choices.ShapeKind = ShapeKind::Parameter;
    choices.ParameterIDs = {QStringLiteral("Temp"), QStringLiteral("pH")};
    choices.ShapeNames = OneBasedList<QString>(2);
    // Parameter shapes are named by their IDs unchanged, lower case included.
    EXPECT_EQ(entries(*open().List1), (QStringList{"Temp.shp", "pH.shp"}));
}

// The list keeps its narrow place: a long name scrolls into view and its tip shows it whole.
TEST_F(MainWindowTest, ALongShapeNameIsReadableInItsTipAndByScrolling)
{
    const QString longName = QStringLiteral("Oxigenio_dissolvido_a_superficie_e_ao_fundo");
    choices.ParameterIDs = {longName};
    MainWindow& main = open();
    // Lets the list lay itself out, so the horizontal scroll range is up to date before it is
    // read.
    QCoreApplication::processEvents();
    ASSERT_EQ(main.List1->count(), 1);
    EXPECT_EQ(main.List1->item(0)->toolTip(), longName + QStringLiteral(".shp"));
    // The list keeps its fixed place and size in twips, however wide the name.
    EXPECT_EQ(main.List1->geometry(), twipsRect(8520, 1080, 1455, 2595, &main));
    // A maximum above zero means the list can scroll sideways to show the rest of the name.
    EXPECT_GT(main.List1->horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainWindowTest, ControlsSitWhereTheirTwipsSayAndTheBarsLieInPanelsTwoAndThree)
{
    MainWindow& main = open();
    EXPECT_EQ(main.Command1->geometry(), twipsRect(4560, 4080, 2415, 495, &main));
    EXPECT_EQ(main.ShapeFolder_TB[0]->geometry(), twipsRect(1680, 2400, 5535, 285, &main));
    EXPECT_EQ(main.MilitaryCoordinates_OB->geometry(), twipsRect(360, 600, 2055, 375, &main));
    EXPECT_EQ(main.StatusBar2->height(), twips(300, &main));
    // Expected widths of panels 1 to 5 in twips; panels are numbered from one, hence widths[i -
    // 1].
    const int widths[] = {2180, 2100, 2100, 2000, 2000};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(main.panel(i)->width(), twips(widths[i - 1], &main)) << "panel " << i;
    // The Gathering bar, ProgressBar2, lies in panel 2 and the Writing bar, ProgressBar1, in panel
    // 3.
    EXPECT_EQ(main.ProgressBar2->parentWidget(), main.panel(2));
    EXPECT_EQ(main.ProgressBar1->parentWidget(), main.panel(3));
    EXPECT_TRUE(main.ProgressBar2->isVisible());
    // The panels that hold bars have no frame, while the text panel 1 keeps one.
    EXPECT_EQ(main.panel(2)->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(main.panel(1)->frameShape(), QFrame::Panel);
    EXPECT_TRUE(main.MilitaryCoordinates_OB->isChecked());
    EXPECT_EQ(main.ShapeFolder_TB[0]->toolTip(), QStringLiteral("Select a destiny folder for shape file"));
}

// With both boxes empty, both messages come, shape folder first, before anything else is checked.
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
    // The suggested shape folder is not made, though it does not exist.
    EXPECT_FALSE(QDir(defaults.shapeFolder).exists());
}

TEST_F(MainWindowTest, BrowseThenCancelEmptiesTheBoxAndCreateSaysSo)
{
    MainWindow& main = open();
    // The first pick returns dir; the second returns an empty string, which is what a cancelled
    // picker gives.
    dialogs.folders = {dir.path(), QString()};
    main.ShapeBrowser2->click();
    EXPECT_EQ(main.TemplatesFolder_TB->text(), dir.path());
    main.ShapeBrowser1->click();
    // A cancelled pick empties the box instead of keeping its earlier text, and Create then
    // reports the empty box.
    EXPECT_EQ(main.ShapeFolder_TB[0]->text(), QString());
    main.Command1->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Please select a folder for shape file"});
    // Each picker opened over the window, at the nearest folder there is of what its box showed.
    EXPECT_EQ(dialogs.folderStartFolders, (QStringList{dir.path(), dir.path()}));
    EXPECT_EQ(dialogs.pickerOwners, (QList<QWidget*>{&main, &main}));
}

// Missing folders, suggested or typed alike: one question lists them all; Yes makes them and the
// run goes on (here to its next check, the closed database), No makes nothing and stays.
TEST_F(MainWindowTest, MissingFoldersAreMadeAfterOneQuestion)
{
    // Each case sets both boxes, queues one answer and states the question expected (empty for
    // none), the folders that must exist afterwards and the one message expected, if any.
    struct Case {
        const char* what;
        QString shapes;
        QString templates;
        bool answer;
        QString question; // empty: no question
        QStringList made;
        QString message;
    };
    // a and b have separate parents, so removing each parent resets its folder before every case.
    const QString a = dir.filePath("a/Shapes");
    const QString b = dir.filePath("b/Templates");
    const QString there = dir.path();
    // This message means the folder checks passed and the run went on to its next check, since the
    // fixture gives no database.
    const QString notOpen = QStringLiteral("The database is not open.");
    // The same folder in both boxes is asked about once, in the singular; an empty box is reported
    // before any folder is asked about, and nothing is made.
    const Case cases[] = {
        {"both missing, Yes",
         a,
         b,
         true,
         "These folders do not exist:\n\n" + a + "\n" + b + "\n\nCreate them?",
         {a, b},
         notOpen},
        {"both missing, No",
         a,
         b,
         false,
         "These folders do not exist:\n\n" + a + "\n" + b + "\n\nCreate them?",
         {},
         {}},
        {"one missing", there, b, true, "This folder does not exist:\n\n" + b + "\n\nCreate it?", {b}, notOpen},
        {"the same folder twice", a, a, true, "This folder does not exist:\n\n" + a + "\n\nCreate it?", {a}, notOpen},
        {"none missing", there, there, true, {}, {}, notOpen},
        {"the other box empty", a, {}, true, {}, {}, "Please select a folder for template files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts clean: no folders, no recorded dialogs, a new window.
        QDir(dir.filePath("a")).removeRecursively();
        QDir(dir.filePath("b")).removeRecursively();
        dialogs = TestDialogs{};
        MainWindow& main = open();
        main.ShapeFolder_TB[0]->setText(c.shapes);
        main.TemplatesFolder_TB->setText(c.templates);
        dialogs.answers = {c.answer};
        main.Command1->click();

        if (c.question.isEmpty()) {
            EXPECT_TRUE(dialogs.questions.isEmpty());
        } else {
            EXPECT_EQ(dialogs.questions, (QList<TestDialogs::Shown>{{c.question, "Create Folders"}}));
            EXPECT_EQ(dialogs.questionOwners, QList<QWidget*>{&main});
            // Yes is preset on the question, so Return would create the folders.
            EXPECT_EQ(dialogs.presets, QList<Dialogs::Preset>{Dialogs::Preset::Yes});
        }
        for (const QString& folder : {a, b})
            EXPECT_EQ(QDir(folder).exists(), c.made.contains(folder)) << folder.toStdString();
        EXPECT_EQ(dialogs.messageTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_FALSE(main.isRunning());
        EXPECT_TRUE(main.Command1->isEnabled());
        EXPECT_EQ(ends, 0);
    }
}

TEST_F(MainWindowTest, AFolderThatCannotBeMadeIsReportedWithTheReason)
{
    // A plain file named plain makes plain/Shapes impossible to create, because its parent is not
    // a folder.
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    MainWindow& main = open();
    const QString blocked = dir.filePath("plain/Shapes");
    main.ShapeFolder_TB[0]->setText(blocked);
    main.TemplatesFolder_TB->setText(dir.path());
    // Yes, so creating the folder is tried and its failure reported.
    dialogs.answers = {true};
    main.Command1->click();
    // The expected reason is the standard library's own wording for not_a_directory, so the test
    // matches the platform's message, whatever it says.
    const QString reason = QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message());
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"The folder '" + blocked + "' could not be created: " + reason});
    EXPECT_FALSE(main.isRunning());
    EXPECT_TRUE(main.Command1->isEnabled());
}

// Except on the list of shapes, where it opens the shape's preview.
TEST_F(MainWindowTest, ReturnPressesCreateShapeFileWhereverTheFocusIs)
{
    MainWindow& main = open();
    // Empty boxes make Create report a message at once, which is how the test sees that Create was
    // pressed.
    main.ShapeFolder_TB[0]->clear();
    main.TemplatesFolder_TB->clear();
    // A line edit and a radio button, neither of them a push button.
    for (QWidget* focus : std::initializer_list<QWidget*>{main.ShapeFolder_TB[0], main.MilitaryCoordinates_OB}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        dialogs.messages.clear();
        focus->setFocus();
        pressKey(*focus, Qt::Key_Return);
        // Keypad Enter carries the keypad modifier, as a real keyboard sends it.
        pressKey(*focus, Qt::Key_Enter, {}, Qt::KeypadModifier);
        // Two per focus: one for Return and one for keypad Enter; the messages are cleared each
        // round.
        EXPECT_EQ(dialogs.messageTexts().count("Please select a folder for shape file"), 2);
    }
    // A button with the focus is pressed itself.
    main.ShapeBrowser2->setFocus();
    pressKey(*main.ShapeBrowser2, Qt::Key_Return);
    // Return on the focused browse button opened one folder picker.
    EXPECT_EQ(dialogs.folderPicks, 1);
}

TEST_F(MainWindowTest, ProgressValuesFollowTheRunWithinTheBarsRange)
{
    MainWindow& main = open();
    main.setProgressMin(FrontEnd::Bar::Gathering, 0);
    main.setProgressMax(FrontEnd::Bar::Gathering, 2);
    main.setProgressValue(FrontEnd::Bar::Gathering, 1);
    EXPECT_EQ(main.ProgressBar2->maximum(), 2);
    EXPECT_EQ(main.ProgressBar2->value(), 1);
    // A value past the maximum is clamped to it: 7 shows as 2.
    main.setProgressValue(FrontEnd::Bar::Gathering, 7);
    EXPECT_EQ(main.ProgressBar2->value(), 2);
    main.setProgressMax(FrontEnd::Bar::Writing, 5);
    main.setProgressValue(FrontEnd::Bar::Writing, 3);
    EXPECT_EQ(main.ProgressBar1->value(), 3);
    // Panel 5 takes the text given for it unchanged.
    main.setStatusText(5, QStringLiteral("Time remaining: 00:00:00"));
    EXPECT_EQ(main.panel(5)->text(), QStringLiteral("Time remaining: 00:00:00"));

    // On a long run the bar moves in thousandths of its range, and always reaches its ends.
    main.setProgressMax(FrontEnd::Bar::Writing, 100'000);
    main.setProgressValue(FrontEnd::Bar::Writing, 0);
    EXPECT_EQ(main.ProgressBar1->value(), 0);
    main.setProgressValue(FrontEnd::Bar::Writing, 99);
    EXPECT_EQ(main.ProgressBar1->value(), 0);
    main.setProgressValue(FrontEnd::Bar::Writing, 100);
    EXPECT_EQ(main.ProgressBar1->value(), 100);
    main.setProgressValue(FrontEnd::Bar::Writing, 99'999);
    EXPECT_EQ(main.ProgressBar1->value(), 99'999);
    main.setProgressValue(FrontEnd::Bar::Writing, 100'000);
    EXPECT_EQ(main.ProgressBar1->value(), 100'000);
    main.setProgressMin(FrontEnd::Bar::Gathering, 0);
    main.setProgressMax(FrontEnd::Bar::Gathering, 100'000);
    // Reset puts the bar in its not-started state; the first value is then shown even though 3 is
    // smaller than a step of 100.
    main.ProgressBar2->reset(); // not started: the first value is set, however small
    main.setProgressValue(FrontEnd::Bar::Gathering, 3);
    EXPECT_EQ(main.ProgressBar2->value(), 3);
}

// breathe runs pending events only when 50 ms have passed since it last did: the first call runs
// the zero-timer, an immediate second call does not, and a call after 80 ms does.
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
    while (clock.elapsed() < 80) { // past the interval on a clock of a few milliseconds' grain
    }
    main.breathe();
    EXPECT_EQ(ran, 2);
}

// While a warning window is shown, a new warning neither replaces it nor changes its text; once it
// is closed and deleted, the next warning opens a new window.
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
    // The window closes itself after 2000 ms unless it is closed first.
    EXPECT_EQ(warning->Timer1->interval(), 2000);

    main.showWarning(QStringLiteral("second"));
    EXPECT_EQ(main.warningWindow(), warning);
    EXPECT_EQ(warning->Label1->text(), QStringLiteral("first"));

    // A click on the text is not a click on the frame.
    clickAt(*warning->Label1);
    EXPECT_TRUE(warning->isVisible());
    clickAt(*warning->Frame1);
    EXPECT_FALSE(warning->isVisible());
    // Closing only hides the window; settle runs its deferred delete, after which the QPointer is
    // null.
    settle();
    EXPECT_TRUE(alive.isNull());

    main.showWarning(QStringLiteral("third"));
    WarningWindow* third = main.warningWindow();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Label1->text(), QStringLiteral("third"));
}

// A loss in the written files is never dropped: in the warning window when it is free, else with
// the run's last message, once.
TEST_F(MainWindowTest, ALossWarningThatFindsTheWarningWindowTakenComesWithTheLastMessage)
{
    MainWindow& main = open();
    // With the warning window free, the loss warning is shown in it like any other warning.
    main.showLossWarning(QStringLiteral("3 characters were written as '?'."));
    ASSERT_NE(main.warningWindow(), nullptr);
    EXPECT_EQ(main.warningWindow()->Label1->text(), QStringLiteral("3 characters were written as '?'."));
    main.warningWindow()->close();
    settle();

    main.showWarning(QStringLiteral("Attribute 'Temp' has some null fields."));
    // The window is taken, so both losses are held and the label keeps the first warning.
    main.showLossWarning(QStringLiteral("2 numbers did not fit."));
    main.showLossWarning(QStringLiteral("1 character was written as '?'."));
    EXPECT_EQ(main.warningWindow()->Label1->text(), QStringLiteral("Attribute 'Temp' has some null fields."));
    main.inform(QStringLiteral(" Shape File(s) 'Temp.shp' created with success"),
                QStringLiteral("Brinestore_Cartolin"));
    main.inform(QStringLiteral("OK"), QStringLiteral("Brinestore_Cartolin"));
    // The held losses follow the next message after a blank line, one per line in the order given;
    // the second message gets none, so they come once.
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{" Shape File(s) 'Temp.shp' created with success\n\n2 numbers did not fit.\n1 character was "
                           "written as '?'.",
                           "OK"}));
    EXPECT_EQ(dialogs.messageOwners, (QList<QWidget*>{&main, &main}));
}

TEST_F(MainWindowTest, TheWarningWindowClosesItselfAfterTwoSeconds)
{
    MainWindow& main = open();
    // The clock starts before showWarning, so the elapsed time covers the window's whole life.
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
    // 1900 rather than 2000 leaves room for a timer that fires a little early on a coarse clock.
    EXPECT_GE(clock.elapsed(), 1900);
}

// About opens one window that is not modal; a second click reuses it, and after OK it is deleted,
// so the next click builds a new one with its title and version text.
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
