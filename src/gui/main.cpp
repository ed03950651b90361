// The desktop program: the splash window, then the wizard, then the main window and its run.
// "cartolin --sf-test" runs the string functions' interactive self-test instead;
// "cartolin --preview FILE.shp" (or "cartolin FILE.shp") shows that shapefile's preview alone;
// "--keep-open" keeps the main window after a completed run, for previews of its shapes.
#include "core/basics/ShapeKinds.h"
#include "core/install/ProgramFiles.h"
#include "core/output/InterruptedRuns.h"
#include "gui/run/PreviewWindow.h"
#include "gui/ui/Defaults.h"
#include "gui/ui/Dialogs.h"
#include "gui/ui/Placement.h"
#include "gui/ui/SfTest.h"
#include "gui/ui/SplashWindow.h"
#include "gui/ui/StartOptions.h"
#include "gui/wizard/Wizard.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cartolin"));
    QApplication::setApplicationVersion(QStringLiteral(CARTOLIN_VERSION));
    // The title bars show the program's own icon, and desktops match its windows to its menu entry.
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/cartolin-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("cartolin"));

    cartolin::QtDialogs dialogs;
    const cartolin::StartOptions options = cartolin::parseStartOptions(
        QApplication::arguments(), QSettings(QStringLiteral("Cartolin"), QStringLiteral("Cartolin")));
    if (!options.error.isEmpty()) {
        dialogs.inform(nullptr, options.error, cartolin::applicationTitle());
        return 2;
    }
    if (options.stringFunctionsSelfTest) {
        cartolin::SF_Test(dialogs);
        return 0;
    }
    if (!options.previewFile.isEmpty()) {
        // The preview alone: the program ends when its window closes.
        QString why;
        if (!cartolin::PreviewWindow::open(options.previewFile, why)) {
            dialogs.inform(nullptr, why, cartolin::applicationTitle());
            return 1;
        }
        return QApplication::exec();
    }

    // The program ends when the wizard says so, not when a window happens to be the last one shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // The sample database beside this program, wherever it now is; an installed one as the user's copy.
    const QString sample = cartolin::sampleDatabaseToOffer(
        QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    cartolin::Defaults defaults = cartolin::platformDefaults(sample);
    defaults.keepOpenAfterRun = options.keepOpenAfterRun;
    // Shapes that a killed run left aside come back in the folders the last window starts with.
    cartolin::recoverFoldersIfFree(defaults.shapeFolder, defaults.templatesFolder);
    cartolin::Wizard wizard(dialogs, defaults, [] { QCoreApplication::exit(0); });
    auto* splash = new cartolin::SplashWindow;
    QObject::connect(splash, &cartolin::SplashWindow::finished, &wizard, &cartolin::Wizard::start);
    cartolin::centerOnScreen(*splash);
    splash->show();
    splash->activateWindow();
    return QApplication::exec();
}
