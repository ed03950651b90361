// The preview window: the point under the mouse, the samples of a station, zoom and pan by
// wheel, keys and drag, the choice of field, opening it from the main
// window's list, the end of a run waiting for it, and the coordinate systems kept in the settings.
#include "../TestDialogs.h"
#include "../WindowDriving.h"

#include "core/basics/ShapeKinds.h"
#include "core/wizard/Choices.h"
#include "gui/run/CoordinateSettings.h"
#include "gui/run/MainWindow.h"
#include "gui/run/PreviewWindow.h"
#include "preview/PreviewDrawing.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace cartolin::test {
namespace {

// A shapefile of three points as the writer makes it, with the map file's title and unit.
QString writeTemp(const QString& folder)
{
    // The writer's file name, Temp.shp, is used; encodeName gives the local 8-bit form of the path
    // that shapelib's C functions take.
    const QString path = QDir(folder).filePath(QStringLiteral("Temp.shp"));
    const QByteArray encoded = QFile::encodeName(path);
    SHPHandle shp = SHPCreate(encoded.constData(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(encoded.constData());
    // Two numeric fields and one text field; the preview offers only the numeric ones, hence two
    // entries in its field box.
    DBFAddField(dbf, "TEMP", FTDouble, 14, 4);
    DBFAddField(dbf, "PROF.", FTDouble, 7, 4);
    DBFAddField(dbf, "PONTO", FTString, 25, 0);
    const struct {
        double x, y, value, depth;
        const char* name;
    } points[] = {{0, 0, 12.5, 1, "Foz"}, {1000, 500, -99.99, 2, "Cais"}, {2000, 1000, 20, 3, "Barra"}};
    for (int i = 0; i < 3; ++i) {
        double x = points[i].x, y = points[i].y;
        SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        // -1 appends a new shape, so shape i lines up with attribute row i.
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteDoubleAttribute(dbf, i, 0, points[i].value);
        DBFWriteDoubleAttribute(dbf, i, 1, points[i].depth);
        DBFWriteStringAttribute(dbf, i, 2, points[i].name);
    }
    // Closing writes the headers; the files are only complete for a reader after this.
    SHPClose(shp);
    DBFClose(dbf);
    // The map file names a title and unit for TEMP only, so PROF. is shown under its field name.
    QFile map(QDir(folder).filePath(QStringLiteral("Temp.map")));
    if (map.open(QIODevice::WriteOnly))
        map.write("      \"cartolin_title_TEMP\" \"Temperatura\"\n      \"cartolin_unit_TEMP\" \"\xc2\xba"
                  "C\"\n");
    return path;
}

void hover(PreviewCanvas& canvas, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
}

// button is the one that changed; buttons are those held while the event happens.
void mouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The delta is the vertical angle; 120 is one wheel notch.
void wheel(QWidget& widget, QPointF at, int delta)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// Only a key press is sent, with no release.
void key(QWidget& widget, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
}

// A station sampled on three days and another one 400 km away.
QString writeStations(const QString& folder)
{
    // Foz is sampled three times at one position, written out of date order; Sul lies 400000 units
    // further along x.
    const QString path = QDir(folder).filePath(QStringLiteral("Two.shp"));
    const QByteArray encoded = QFile::encodeName(path);
    SHPHandle shp = SHPCreate(encoded.constData(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(encoded.constData());
    DBFAddField(dbf, "TEMP", FTDouble, 14, 4);
    DBFAddField(dbf, "PONTO", FTString, 25, 0);
    // A date field eight characters wide, written directly as year, month and day.
    DBFAddNativeFieldType(dbf, "DATA", 'D', 8, 0);
    const struct {
        double x, y, value;
        const char* name;
        const char* day;
    } samples[] = {{100000, 100000, 14, "Foz", "20200512"},
                   {100000, 100000, 11.5, "Foz", "20200115"},
                   {100000, 100000, 19, "Foz", "20200820"},
                   {500000, 100000, 17, "Sul", "20200512"}};
    for (int i = 0; i < 4; ++i) {
        double x = samples[i].x, y = samples[i].y;
        SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteDoubleAttribute(dbf, i, 0, samples[i].value);
        DBFWriteStringAttribute(dbf, i, 1, samples[i].name);
        DBFWriteAttributeDirectly(dbf, i, 2, const_cast<char*>(samples[i].day));
    }
    SHPClose(shp);
    DBFClose(dbf);
    return path;
}

// Finds every open preview among the top-level widgets, including those the main window opened
// itself.
QList<PreviewWindow*> previewWindows()
{
    QList<PreviewWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<PreviewWindow*>(widget))
            found << preview;
    return found;
}

class PreviewWindowTest : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // Previews opened from the main window belong to no test object, so each one left open is
        // deleted here.
        for (PreviewWindow* window : previewWindows())
            delete window;
    }

    // Like MainWindowTest::open, but the folders lie directly in the temporary folder and are not
    // made.
    MainWindow& openMain()
    {
        defaults = {QString(), dir.filePath(QStringLiteral("Shapes")), dir.filePath(QStringLiteral("Templates"))};
        choices.ShapeKind = ShapeKind::Parameter;
        choices.ParameterIDs = {QStringLiteral("Temp")};
        choices.ShapeNames = OneBasedList<QString>(1);
        main = std::make_unique<MainWindow>(choices, dialogs, defaults);
        main->load();
        QObject::connect(main.get(), &MainWindow::endRequested, [this] { ++ends; });
        main->show();
        return *main;
    }

    QTemporaryDir dir;
    Defaults defaults;
    Choices choices;
    TestDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    int ends = 0;
};

} // namespace

TEST_F(PreviewWindowTest, ShowsTheNameAndValueOfThePointUnderTheMouse)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    const QString path = writeTemp(dir.path());
    PreviewWindow window(path);
    window.show();
    ASSERT_EQ(window.Field_CB->count(), 2);
    EXPECT_EQ(window.Field_CB->currentText(), QStringLiteral("TEMP"));
    PreviewCanvas& canvas = *window.Canvas;
    // The same layout the canvas draws with, used to turn a point's coordinates into the pixel
    // where its marker is.
    const preview::PreviewLayout layout(canvas.shape(), canvas.size());

    struct Case {
        int point;
        QPointF offset;
        QString text;
    };
    // Small offsets from a marker still pick it; 40 pixels away no marker is picked and the label
    // shows the usage hint; values show three decimals, so 12.5 reads 12.500.
    for (const Case& c : {Case{0, {2, 1}, QStringLiteral("Foz - Temperatura: 12.500 ºC")},
                          Case{1, {0, 0}, QStringLiteral("Cais - Temperatura: no value (-99.99)")},
                          Case{2, {-3, 3}, QStringLiteral("Barra - Temperatura: 20.000 ºC")},
                          Case{0,
                               {40, 40},
                               QStringLiteral("Point at a marker to see its samples. Wheel or +/− zooms, a drag "
                                              "pans, 0 or Home shows all.")}}) {
        hover(canvas, layout.toPixel(canvas.shape().points[c.point].position) + c.offset);
        EXPECT_EQ(window.Point_Label->text(), c.text);
    }

    // Another field: its own values, named by the field when the map file says nothing of it.
    window.Field_CB->setCurrentText(QStringLiteral("PROF."));
    // Choosing a field in the box switches the canvas to that field.
    EXPECT_EQ(canvas.shape().field, QStringLiteral("PROF."));
    hover(canvas, layout.toPixel(canvas.shape().points[1].position));
    EXPECT_EQ(window.Point_Label->text(), QStringLiteral("Cais - PROF.: 2.000"));
}

TEST_F(PreviewWindowTest, AStationsSamplesAreListedWithTheirDays)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    PreviewWindow window(writeStations(dir.path()));
    window.show();
    PreviewCanvas& canvas = *window.Canvas;
    // Three samples at one place are summed up in the label by count and date range, while the
    // tooltip lists them by day, so the 15 January sample, written second, comes first.
    hover(canvas, canvas.layout().toPixel({100000, 100000}));
    EXPECT_EQ(window.Point_Label->text(),
              QStringLiteral("Foz: 3 samples from 15-01-2020 to 20-08-2020 (listed by the pointer)"));
    EXPECT_EQ(canvas.toolTip(), QStringLiteral("Foz, 15-01-2020 - TEMP: 11.500\nFoz, 12-05-2020 - TEMP: 14.000\n"
                                               "Foz, 20-08-2020 - TEMP: 19.000"));
    hover(canvas, canvas.layout().toPixel({500000, 100000}));
    EXPECT_EQ(window.Point_Label->text(), QStringLiteral("Sul, 12-05-2020 - TEMP: 17.000"));
    EXPECT_EQ(canvas.toolTip(), QStringLiteral("Sul, 12-05-2020 - TEMP: 17.000"));
    // Away from every marker the tooltip is empty.
    hover(canvas, {1, 1});
    EXPECT_TRUE(canvas.toolTip().isEmpty());
}

TEST_F(PreviewWindowTest, TheWheelKeysAndADragZoomPanAndFitTheMap)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    PreviewWindow window(writeStations(dir.path()));
    window.show();
    PreviewCanvas& canvas = *window.Canvas;
    // Pixel positions at the first view, which 0 and Home must bring back exactly.
    const QPointF foz = canvas.layout().toPixel({100000, 100000});
    const QPointF sul = canvas.layout().toPixel({500000, 100000});

    // The wheel zooms about the pointer: Foz stays under it, Sul leaves the map.
    wheel(canvas, foz, 3 * 120);
    // Three notches give three steps of 1.25.
    EXPECT_NEAR(canvas.view().zoom, std::pow(1.25, 3), 1e-9);
    EXPECT_LT(QLineF(canvas.layout().toPixel({100000, 100000}), foz).length(), 1e-6);
    // Twenty more notches about Foz push Sul outside the map area.
    wheel(canvas, foz, 20 * 120);
    EXPECT_FALSE(canvas.layout().mapArea().contains(canvas.layout().toPixel({500000, 100000})));
    const double zoomed = canvas.view().zoom;

    // + and - about the map's centre, on the canvas and through the window when another widget has the keys.
    key(canvas, Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_NEAR(canvas.view().zoom, zoomed * 1.25, 1e-9 * zoomed);
    key(window, Qt::Key_Minus, QStringLiteral("-"));
    key(window, Qt::Key_Minus, QStringLiteral("-"));
    // One plus and two minus leave one minus: zoomed * 1.25 / 1.25 / 1.25 = zoomed / 1.25.
    EXPECT_NEAR(canvas.view().zoom, zoomed / 1.25, 1e-9 * zoomed);

    // A drag moves the map with the pointer.
    const QPointF before = canvas.layout().toPixel({100000, 100000});
    mouse(canvas, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {220, 190}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {260, 170}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, {260, 170}, Qt::LeftButton, Qt::NoButton);
    // From 200,200 to 260,170 the pointer moved 60 right and 30 up, and the map moved with it.
    EXPECT_LT(QLineF(canvas.layout().toPixel({100000, 100000}), before + QPointF(60, -30)).length(), 1e-6);
    // Moving without the button pans no more.
    mouse(canvas, QEvent::MouseMove, {300, 300}, Qt::NoButton, Qt::NoButton);
    EXPECT_LT(QLineF(canvas.layout().toPixel({100000, 100000}), before + QPointF(60, -30)).length(), 1e-6);

    // 0 and Home show the whole shape again.
    for (const int fit : {int(Qt::Key_0), int(Qt::Key_Home)}) {
        // Two notches first, so each fit has a zoom to undo.
        wheel(canvas, {100, 100}, 240);
        key(canvas, fit);
        EXPECT_EQ(canvas.view().zoom, 1);
        EXPECT_EQ(canvas.layout().toPixel({500000, 100000}), sul);
        EXPECT_EQ(canvas.layout().toPixel({100000, 100000}), foz);
    }
}

// A missing shape is noted in the status bar: a box would hold a run up until OK.
TEST_F(PreviewWindowTest, ADoubleClickOrReturnOnAWrittenShapeOpensItsPreviewAndAMissingOneIsNoted)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    MainWindow& window = openMain();
    QDir().mkpath(defaults.shapeFolder);
    QListWidgetItem* item = window.List1->item(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->toolTip(), QStringLiteral("Temp.shp"));

    // Emitting the signal stands for a double-click; the file does not exist yet, so only the
    // status panel notes it and no box opens.
    emit window.List1->itemDoubleClicked(item);
    EXPECT_TRUE(previewWindows().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(window.panel(1)->text(), QStringLiteral("'Temp.shp' is not written yet."));

    QFile damaged(QDir(defaults.shapeFolder).filePath(QStringLiteral("Temp.shp")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a shapefile");
    damaged.close();
    // A file that is not a shapefile is reported in a box and opens no preview.
    emit window.List1->itemDoubleClicked(item);
    EXPECT_TRUE(previewWindows().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("Could not read the shapefile")))
        << dialogs.messages[0].text.toStdString();

    writeTemp(defaults.shapeFolder);
    emit window.List1->itemDoubleClicked(item);
    ASSERT_EQ(previewWindows().size(), 1);
    EXPECT_EQ(previewWindows()[0]->windowTitle(), QStringLiteral("Preview - Temp.shp"));
    // One preview opened so far.
    EXPECT_EQ(PreviewWindow::openCount(), 1);
    EXPECT_EQ(dialogs.messages.size(), 1);

    // Return or Enter on the list opens the current entry, and does not start a run.
    window.List1->setCurrentItem(item);
    pressKey(*window.List1, Qt::Key_Return);
    pressKey(*window.List1, Qt::Key_Enter, {}, Qt::KeypadModifier);
    // Return and keypad Enter each opened the current entry once more: 1 + 2 = 3.
    EXPECT_EQ(PreviewWindow::openCount(), 3);
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(PreviewWindowTest, TheEndOfARunWaitsForTheOpenPreviews)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    MainWindow& window = openMain();
    // With no preview open, endRequested is emitted at once.
    window.endProgram();
    EXPECT_EQ(ends, 1); // nothing open: at once

    QString why;
    // open returns null and puts the reason in why; both previews show the same file.
    PreviewWindow* first = PreviewWindow::open(writeTemp(dir.path()), why);
    PreviewWindow* second = PreviewWindow::open(dir.filePath(QStringLiteral("Temp.shp")), why);
    ASSERT_TRUE(first && second) << why.toStdString();
    window.endProgram();
    EXPECT_EQ(ends, 1);
    // The end waits, and panel 1 asks for the previews to be closed.
    EXPECT_EQ(window.panel(1)->text(), QStringLiteral("Close previews to end."));
    delete first;
    EXPECT_EQ(ends, 1);
    delete second;
    // Deleting the last open preview lets the waiting end happen.
    EXPECT_EQ(ends, 2);
}

TEST_F(PreviewWindowTest, TheSettingsChooseTheCoordinateSystemAndAnUnknownOneStopsTheRun)
{
    // Native user settings are read from the temporary folder, so the test does not touch the
    // user's own on platforms where the path applies.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    QSettings settings(QStringLiteral("Cartolin"), QStringLiteral("Cartolin"));
    // On Windows the settings are the user's registry, whatever the path: the values go again at the end,
    // so that the windows of later tests read none.
    struct Forget {
        QSettings& settings;
        ~Forget() { settings.remove(QStringLiteral("CoordinateSystems")); }
    } forget{settings};
    settings.setValue(QStringLiteral("CoordinateSystems/Military"), QStringLiteral(" EPSG:3763 "));
    settings.setValue(QStringLiteral("CoordinateSystems/Normal"), QString());
    settings.sync();
    // The value is trimmed of spaces, and the empty Normal setting is left out of the map.
    EXPECT_EQ(coordinateSystemSettings(),
              (QMap<CoordinateKind, QString>{{CoordinateKind::Military, QStringLiteral("EPSG:3763")}}));

    settings.setValue(QStringLiteral("CoordinateSystems/Normal"), QStringLiteral("EPSG:99999"));
    settings.sync();
    MainWindow& window = openMain();
    QDir().mkpath(defaults.shapeFolder);
    QDir().mkpath(defaults.templatesFolder);
    // Normal coordinates are chosen, so the run looks up the Normal setting.
    window.NormalCoordinates_OB->setChecked(true);
    window.Command1->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("The coordinate system 'EPSG:99999' is unknown: crs not found")});
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(ends, 0);
    // The unknown system stops the run before anything is written to the shape folder.
    EXPECT_TRUE(QDir(defaults.shapeFolder).isEmpty());

    // A system that cannot place points is refused as on the command line.
    settings.setValue(QStringLiteral("CoordinateSystems/Normal"), QStringLiteral("EPSG:5703"));
    settings.sync();
    window.Command1->click();
    // The second click adds one message, for the system that cannot place points.
    ASSERT_EQ(dialogs.messageTexts().size(), 2);
    EXPECT_TRUE(
        dialogs.messageTexts().last().startsWith(QStringLiteral("EPSG:5703 is 'NAVD88 height', a vertical system")))
        << dialogs.messageTexts().last().toStdString();
    EXPECT_FALSE(window.isRunning());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(QDir(defaults.shapeFolder).isEmpty());
}

} // namespace cartolin::test
