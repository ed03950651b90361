#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace cartolin {

// What the desktop program is started to do, from its command line and the user's settings.
struct StartOptions {
    // A shapefile to show in a preview window alone, without the wizard (--preview FILE, or a
    // lone file argument as a desktop's "open with" passes it).
    QString previewFile;
    // The main window stays after a completed run, for previews of its shapes, until Close.
    bool keepOpenAfterRun = false;
    bool stringFunctionsSelfTest = false;
    // Why the command line was refused; empty when it was understood.
    QString error;
};

// The settings key that keeps the main window open after a run when the command line does not.
QString keepOpenSettingKey();

// arguments as QCoreApplication::arguments() gives them, the program's name first.
StartOptions parseStartOptions(const QStringList& arguments, const QSettings& settings);

} // namespace cartolin
