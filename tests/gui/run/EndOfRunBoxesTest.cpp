// The end of a run with real message boxes. The self-closing warning window is open, and the
// active window, when the report and the registration question come, and it goes away while each
// box is open: the boxes belong to the main window and outlive it.

#include "../BoxDriver.h"
#include "../WindowDriving.h"
#include "TestDatabases.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "gui/run/MainWindow.h"
#include "gui/run/WarningWindow.h"
#include "gui/ui/Clickable.h"
#include "gui/ui/Dialogs.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

// The text openActiveWarning shows when no warning window is open yet; no assertion reads it back,
// so only the window it opens matters.
const QString kNullWarning =
    QStringLiteral("Attribute 'Profundidade' has some null fields. These samples will be considered = -99.99 ");

// Unlike MainWindowTest, this fixture uses the real QtDialogs, so every report and question of the
// run is a real QMessageBox that the BoxDriver below has to answer.
class EndOfRunBoxes : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at once if the temporary folder could not be made,
        // before anything is written into it.
        ASSERT_TRUE(dir.isValid());
        // The returned path is used twice: by the run's own connection below and by the separate
        // connection in registeredShapes.
        database = makeSqliteFromScript(dir);
        defaults = {database, dir.filePath(QStringLiteral("shapes")), dir.filePath(QStringLiteral("templates"))};
        // Both folders exist before the run, so Create does not stop at the missing-folder
        // question and the only boxes are the three the test expects.
        ASSERT_TRUE(QDir().mkpath(defaults.shapeFolder) && QDir().mkpath(defaults.templatesFolder));

        // The run writes to the database through this connection, and registeredShapes later
        // counts what it committed through a connection of its own.
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(database);
        // One parameter, PO4, so the run writes PO4.shp, the name the box texts below expect.
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = QStringLiteral("Ria de São Tomé");
        choices.Promoters.assign({QStringLiteral("TARVOSEL")});
        choices.ParameterIDs.assign({QStringLiteral("PO4")});
        choices.ParameterNames.assign({QStringLiteral("PO4")});
        // One empty slot, which the window fills with the shape's name when it loads.
        choices.ShapeNames = OneBasedList<QString>(1);

        main = std::make_unique<MainWindow>(choices, dialogs, defaults);
        main->load();
        // ends counts endRequested, which a completed run emits once.
        QObject::connect(main.get(), &MainWindow::endRequested, [this] { ++ends; });
        main->show();
    }

    void TearDown() override
    {
        // The window goes first, while ends, which its endRequested lambda writes, still exists;
        // members declared later would otherwise be destroyed before it.
        main.reset();
        // Delivers the deferred deletes of warning windows closed during the test, so none is left
        // over for the next test.
        settle();
    }

    // A warning window that is open and active, and stays until the test closes it.
    WarningWindow& openActiveWarning()
    {
        // A window already open is reused, because showWarning changes nothing while one is shown.
        if (!main->warningWindow())
            main->showWarning(kNullWarning);
        WarningWindow* warning = main->warningWindow();
        // With its two-second timer stopped, the window stays until the test closes it, however
        // long a box is open.
        warning->Timer1->stop();
        // Makes the warning the active window, which is what a box meets when it opens in the
        // middle of a run.
        QApplication::setActiveWindow(warning);
        return *warning;
    }

    qlonglong registeredShapes() const
    {
        Database check;
        check.open(database);
        // Counts the rows of Shapes; the single result row's first column holds the count.
        return check.execute({QStringLiteral("Select Count(*) from Shapes"), {}, QStringLiteral("counting")})
            .column(0)
            .toLongLong();
    }

    QTemporaryDir dir;
    QString database;
    Defaults defaults;
    Choices choices;
    QtDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    int ends = 0;
};

// Clicks Create once and lets the driver answer each box; every box also checks its owner, its
// place and the state of the window at the moment it appeared.
TEST_F(EndOfRunBoxes, AWholeRunEndsWithItsReportAndQuestionWhileWarningWindowsComeAndGo)
{
    // Taken before the run, so the expectation at the end is exactly one more registered shape.
    const qlonglong before = registeredShapes();
    struct Seen {
        QString text;
        QWidget* owner;
        bool warningOpen;
        bool overMainWindow;
        bool presetYes;
        bool aliveAfterWarningWent;
        bool browseEnabled;
    };
    QList<Seen> seen;
    BoxDriver driver([&](QMessageBox& box) {
        // The QPointer turns null if the box is deleted while settle runs, so the later reads
        // never touch a destroyed box.
        const QPointer<QMessageBox> alive(&box);
        WarningWindow* warning = main->warningWindow();
        // overMainWindow holds when the centre of the box's frame lies inside the main window's
        // frame.
        const QPoint middle = box.frameGeometry().center();
        Seen now{box.text(),
                 box.parentWidget(),
                 warning && warning->isVisible(),
                 main->frameGeometry().contains(middle),
                 box.defaultButton() && box.defaultButton() == box.button(QMessageBox::Yes),
                 false,
                 main->ShapeBrowser1->isEnabled() || main->ShapeBrowser2->isEnabled()};
        // The warning window goes, and is deleted, while the box is open.
        if (warning)
            warning->close();
        // Runs the deferred delete of the closed warning window; a box that depended on that
        // window would close or vanish here.
        settle();
        const QMessageBox* still = alive.data();
        now.aliveAfterWarningWent = still && still->isVisible();
        seen << now;
        // A deleted box has no button to click, and its entry already records that it did not
        // survive.
        if (alive.isNull())
            return;
        // The next box of the run finds a warning window open and active again.
        openActiveWarning();
        // Only the registration question has Yes; the report and the final OK box have only Ok.
        QAbstractButton* answer =
            box.button(QMessageBox::Yes) ? box.button(QMessageBox::Yes) : box.button(QMessageBox::Ok);
        // Answering ends the box, and the run goes on to its next step; Yes on the question is
        // what adds the row checked at the end.
        answer->click();
    });

    openActiveWarning();
    // The whole run, boxes included, happens inside this click; by the time it returns every box
    // has been answered.
    main->Command1->click();

    EXPECT_FALSE(driver.timedOut());
    // Three boxes in order: the report of the written file, the registration question and the
    // final OK.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].text, QStringLiteral(" Shape File(s) 'PO4.shp' created with success"));
    EXPECT_EQ(seen[1].text, QStringLiteral("Add Shape File(s) 'PO4.shp' to Vessamo Database?"));
    EXPECT_EQ(seen[2].text, QStringLiteral("OK"));
    for (const Seen& box : seen) {
        SCOPED_TRACE(box.text.toStdString());
        EXPECT_EQ(box.owner, main.get());
        EXPECT_TRUE(box.warningOpen);
        EXPECT_TRUE(box.overMainWindow);
        EXPECT_TRUE(box.aliveAfterWarningWent);
        // Neither folder browser can be used while a box of the run is open.
        EXPECT_FALSE(box.browseEnabled);
    }
    // Yes is preset on the question, so Return accepts the registration.
    EXPECT_TRUE(seen[1].presetYes);
    // After its last box the completed run ends the program: it leaves review and emits
    // endRequested exactly once.
    EXPECT_FALSE(main->isReviewing()); // the completed run ends the program
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(registeredShapes(), before + 1);
    EXPECT_TRUE(QFile::exists(QDir(defaults.shapeFolder).filePath(QStringLiteral("PO4.shp"))));
}

// The warning window goes by a click on its frame or by its own timer while a box is open.
TEST_F(EndOfRunBoxes, TheWarningWindowMayCloseWhileABoxIsOpen)
{
    // The same check runs twice, once for each way the warning window can go; each round opens a
    // fresh warning, since the previous one was deleted.
    for (const bool byTimer : {false, true}) {
        SCOPED_TRACE(byTimer ? "by its timer" : "by a click");
        const QPointer<WarningWindow> warning(&openActiveWarning());
        QWidget* owner = nullptr;
        bool boxStayed = false;
        BoxDriver driver([&](QMessageBox& box) {
            const QPointer<QMessageBox> alive(&box);
            owner = box.parentWidget();
            if (byTimer) {
                // A one-millisecond interval makes the warning's own timer close it almost at
                // once, inside the box's loop.
                warning->Timer1->start(1);
                QElapsedTimer clock;
                clock.start();
                // Waits until the window is deleted, giving up after five seconds; settle lets the
                // timer fire and then runs the deferred delete.
                while (!warning.isNull() && clock.elapsed() < 5000)
                    settle();
            } else {
                // Only a click on the frame closes the warning; a click on its label does not.
                clickAt(*warning->Frame1);
                settle();
            }
            const QMessageBox* still = alive.data();
            boxStayed = still && still->isVisible();
            if (alive)
                box.button(QMessageBox::Ok)->click();
        });
        // inform opens a real box through QtDialogs and returns only after the driver has pressed
        // OK.
        main->inform(QStringLiteral("The run stopped."), applicationTitle());
        EXPECT_EQ(driver.boxes(), 1);
        // By the time inform returns, the warning window is deleted, not merely hidden.
        EXPECT_TRUE(warning.isNull());
        EXPECT_TRUE(boxStayed);
        EXPECT_EQ(owner, main.get());
    }
}

} // namespace
} // namespace cartolin::test
