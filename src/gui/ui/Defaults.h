#pragma once

#include <QString>

namespace cartolin {

// What the windows show before the user changes anything.
struct Defaults {
    QString dataSource;
    QString shapeFolder;
    QString templatesFolder;
    // The main window stays after a completed run, for previews of its shapes, instead of ending
    // the program (--keep-open, or the setting that StartOptions reads).
    bool keepOpenAfterRun = false;
};

// On Windows the paths the program has always shown; elsewhere the bundled sample database and
// two folders under ~/Cartolin, so a new user can walk straight through and make shapes (the
// main window offers to make the folders when Create finds them missing).
Defaults platformDefaults(const QString& sampleDatabase);

} // namespace cartolin
