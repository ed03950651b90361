// A whole run of two shapes from the main window: what the window lets the user do while it runs,
// and how it ends (the program ends, or the window is kept for previews when asked to).

#include "../TestDialogs.h"
#include "../WindowDriving.h"
#include "RecordingFrontEnd.h"
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/ShapeKinds.h"
#include "core/run/RunDriver.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"
#include "gui/run/MainWindow.h"
#include "gui/run/PreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace cartolin::test {
namespace {

// The main window, with a look at it each time the run says where it is.
class WatchedMainWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    std::function<void(const QString&)> onStatus;
    void setStatusText(int panel, const QString& text) override
    {
        MainWindow::setStatusText(panel, text);
        if (panel == 1 && onStatus)
            onStatus(text);
    }
};

class RunEndTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = makeSqliteFromScript(dir);
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<PreviewWindow*>(top))
                delete preview;
        main.reset();
        settle();
    }

    // The two parameter shapes PO4 and Temp of one system and promoter.
    void choose(Choices& chosen) const
    {
        chosen.Connection = std::make_unique<Database>();
        chosen.Connection->open(database);
        chosen.ShapeKind = ShapeKind::Parameter;
        chosen.SystemName = QStringLiteral("Ria de São Tomé");
        chosen.Promoters.assign({QStringLiteral("TARVOSEL")});
        const QStringList ids{QStringLiteral("PO4"), QStringLiteral("Temp")};
        chosen.ParameterIDs.assign(ids);
        chosen.ParameterNames.assign(ids);
        chosen.ShapeNames = OneBasedList<QString>(2);
    }

    WatchedMainWindow& open(bool keepOpenAfterRun)
    {
        choose(choices);
        const Defaults defaults{QString(), dir.filePath(QStringLiteral("shapes")),
                                dir.filePath(QStringLiteral("templates")), keepOpenAfterRun};
        EXPECT_TRUE(QDir().mkpath(defaults.shapeFolder) && QDir().mkpath(defaults.templatesFolder));
        main = std::make_unique<WatchedMainWindow>(choices, dialogs, defaults);
        main->load();
        QObject::connect(main.get(), &MainWindow::endRequested, [this] { ++ends; });
        main->show();
        return *main;
    }

    // The .shp of a shape made by the core alone, with one kind of coordinates for the whole run.
    QByteArray referenceShp(CoordinateKind kind, const QString& name)
    {
        const QString shapes = dir.filePath(QStringLiteral("ref-") + settingName(kind));
        const QString templates = shapes + QStringLiteral("-templates");
        if (!QDir(shapes).exists()) {
            EXPECT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));
            Choices reference;
            choose(reference);
            fillShapeNames(reference);
            RecordingFrontEnd ui;
            EXPECT_EQ(runShapes(reference, RunInputs{shapes, templates, [kind] { return kind; }}, ui),
                      RunOutcome::Completed);
        }
        return fileBytes(QDir(shapes).filePath(name + QStringLiteral(".shp")));
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    qlonglong registeredShapes() const
    {
        Database check;
        check.open(database);
        return scalar(check, QStringLiteral("Select Count(*) from Shapes")).toLongLong();
    }

    QTemporaryDir dir;
    QString database;
    Choices choices;
    TestDialogs dialogs;
    std::unique_ptr<WatchedMainWindow> main;
    int ends = 0;
};

struct DuringRun {
    bool seenWriting = false;
    bool coordinatesEnabled = false;
    bool anEntryOpenable = false;
    int previewsOpened = 0;
    int boxes = 0;
};

// Looks at the window while the first shape is written, into seen: flips the kind of coordinates
// to Normal there, and tries to open the first shape by a double-click and by Return.
void watchFirstShape(WatchedMainWindow& main, const TestDialogs& dialogs, DuringRun& seen)
{
    main.onStatus = [&main, &dialogs, &seen](const QString& text) {
        if (text != QStringLiteral("(1/2) Creating shapefile..."))
            return;
        seen.seenWriting = true;
        seen.coordinatesEnabled = main.NormalCoordinates_OB->isEnabled() && main.MilitaryCoordinates_OB->isEnabled();
        for (int i = 0; i < main.List1->count(); ++i)
            seen.anEntryOpenable = seen.anEntryOpenable || (main.List1->item(i)->flags() & Qt::ItemIsEnabled);
        main.NormalCoordinates_OB->click();
        const int before = PreviewWindow::openCount();
        emit main.List1->itemDoubleClicked(main.List1->item(0));
        main.List1->setCurrentRow(0);
        pressKey(*main.List1, Qt::Key_Return);
        seen.previewsOpened = PreviewWindow::openCount() - before;
        seen.boxes = static_cast<int>(dialogs.messages.size() + dialogs.questions.size());
    };
}

// The kind of coordinates stays free during a run and applies from the next shape on; a shape's
// name opens nothing, and shows no box, until its files are in place.
TEST_F(RunEndTest, TheKindOfCoordinatesChangedDuringARunAppliesFromTheNextShape)
{
    WatchedMainWindow& window = open(false);
    ASSERT_TRUE(window.MilitaryCoordinates_OB->isChecked());
    DuringRun seen;
    watchFirstShape(window, dialogs, seen);
    window.Command1->click();

    ASSERT_TRUE(seen.seenWriting);
    EXPECT_TRUE(seen.coordinatesEnabled);
    EXPECT_FALSE(seen.anEntryOpenable);
    EXPECT_EQ(seen.previewsOpened, 0);
    EXPECT_EQ(seen.boxes, 0);
    EXPECT_TRUE(window.NormalCoordinates_OB->isChecked());

    const QDir shapes(dir.filePath(QStringLiteral("shapes")));
    const QByteArray po4 = fileBytes(shapes.filePath(QStringLiteral("PO4.shp")));
    const QByteArray temp = fileBytes(shapes.filePath(QStringLiteral("Temp.shp")));
    ASSERT_FALSE(po4.isEmpty());
    ASSERT_FALSE(temp.isEmpty());
    // The two kinds place the points apart, so each file shows which kind it was written with.
    ASSERT_NE(referenceShp(CoordinateKind::Military, QStringLiteral("PO4")),
              referenceShp(CoordinateKind::Normal, QStringLiteral("PO4")));
    ASSERT_NE(referenceShp(CoordinateKind::Military, QStringLiteral("Temp")),
              referenceShp(CoordinateKind::Normal, QStringLiteral("Temp")));
    EXPECT_EQ(po4, referenceShp(CoordinateKind::Military, QStringLiteral("PO4")));
    EXPECT_EQ(temp, referenceShp(CoordinateKind::Normal, QStringLiteral("Temp")));
}

// Whatever the answer to the registration question, the run ends the program; kept open on
// request, the window stays with its shapes openable, by Return too.
TEST_F(RunEndTest, ACompletedRunEndsTheProgramUnlessTheWindowIsKeptOpen)
{
    struct Case {
        const char* what;
        bool keepOpen;
        bool registerShapes;
    };
    const Case cases[] = {
        {"No to the question", false, false},
        {"Yes to the question", false, true},
        {"kept open", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs = TestDialogs{};
        ends = 0;
        const qlonglong before = registeredShapes();
        WatchedMainWindow& window = open(c.keepOpen);
        dialogs.answers = {c.registerShapes};
        window.Command1->click();

        EXPECT_EQ(dialogs.questions.size(), 1);
        EXPECT_EQ(registeredShapes(), before + (c.registerShapes ? 2 : 0));
        EXPECT_FALSE(window.isRunning());
        EXPECT_FALSE(choices.Connection && choices.Connection->isOpen());
        EXPECT_EQ(ends, c.keepOpen ? 0 : 1);
        EXPECT_EQ(window.isReviewing(), c.keepOpen);
        if (!c.keepOpen)
            continue;
        for (int i = 0; i < window.List1->count(); ++i)
            EXPECT_TRUE(window.List1->item(i)->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(window.Command1->isEnabled() || window.NormalCoordinates_OB->isEnabled());
        window.List1->setCurrentRow(1);
        pressKey(*window.List1, Qt::Key_Return);
        EXPECT_EQ(PreviewWindow::openCount(), 1);
        EXPECT_EQ(ends, 0);
    }
}

} // namespace
} // namespace cartolin::test
