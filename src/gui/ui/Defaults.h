#pragma once

#include <QString>

namespace cartolin {

// What the windows show before the user changes anything.
struct Defaults {
    QString dataSource;
    QString shapeFolder;
    QString templatesFolder;
    // True where the folders are our own suggestion under the user's home: a run makes them when
    // they do not exist yet. A folder the user typed is never made; its absence is reported.
    bool createFoldersOnRun = false;
};

// On Windows the paths the program has always shown; elsewhere the bundled sample database and
// two folders under ~/Cartolin, so a new user can walk straight through and make shapes.
Defaults platformDefaults(const QString& sampleDatabase);

} // namespace cartolin
