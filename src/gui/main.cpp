// The desktop program: the splash window, then the wizard, then the main window and its run.
// "cartolin --sf-test" runs the string functions' interactive self-test instead.
#include "core/install/ProgramFiles.h"
#include "core/output/InterruptedRuns.h"
#include "gui/ui/Defaults.h"
#include "gui/ui/Dialogs.h"
#include "gui/ui/Placement.h"
#include "gui/ui/SfTest.h"
#include "gui/ui/SplashWindow.h"
#include "gui/wizard/Wizard.h"

#include <QApplication>
#include <QIcon>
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
    if (QApplication::arguments().contains(QStringLiteral("--sf-test"))) {
        cartolin::SF_Test(dialogs);
        return 0;
    }

    // The program ends when the wizard says so, not when a window happens to be the last one shown.
    QApplication::setQuitOnLastWindowClosed(false);
    // The sample database beside this program, wherever it now is; an installed one as the user's copy.
    const QString sample = cartolin::sampleDatabaseToOffer(
        QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const cartolin::Defaults defaults = cartolin::platformDefaults(sample);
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
