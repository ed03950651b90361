#pragma once

#include <QString>
#include <optional>

namespace cartolin {

// The bundled sample database, found from the folder of the running program: beside an installed
// program in <prefix>/bin it is in <prefix>/share/cartolin/, beside the desktop program of a build
// tree it is in the build's sample/ folder. Only relative steps are kept, so an installation or a
// build tree moved as a whole still finds it.
struct BundledSample {
    QString path;
    bool installed = false; // else in a build tree
};
std::optional<BundledSample> findBundledSample(const QString& programFolder);

// The sample database the desktop program offers first. An installed sample is read-only and a
// run may record its shapes in it, so each user gets a copy of their own in userDataFolder, made
// when it is not there yet and kept afterwards. A build tree's sample is offered as it is. Empty
// when there is no sample; the installed file itself when no copy can be made.
QString sampleDatabaseToOffer(const QString& programFolder, const QString& userDataFolder);

} // namespace cartolin
