#include "core/install/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Both set by the build from the install layout and the build tree's layout.
#ifndef CARTOLIN_SAMPLE_FROM_INSTALLED_PROGRAM
#error "CARTOLIN_SAMPLE_FROM_INSTALLED_PROGRAM is not set"
#endif
#ifndef CARTOLIN_SAMPLE_FROM_BUILT_PROGRAM
#error "CARTOLIN_SAMPLE_FROM_BUILT_PROGRAM is not set"
#endif

namespace cartolin {

std::optional<BundledSample> findBundledSample(const QString& programFolder)
{
    const QDir folder(programFolder);
    const struct {
        const char* relative;
        bool installed;
    } places[] = {{CARTOLIN_SAMPLE_FROM_INSTALLED_PROGRAM, true}, {CARTOLIN_SAMPLE_FROM_BUILT_PROGRAM, false}};
    for (const auto& place : places) {
        const QString path = QDir::cleanPath(folder.filePath(QString::fromUtf8(place.relative)));
        if (QFileInfo(path).isFile())
            return BundledSample{path, place.installed};
    }
    return std::nullopt;
}

QString sampleDatabaseToOffer(const QString& programFolder, const QString& userDataFolder)
{
    const std::optional<BundledSample> sample = findBundledSample(programFolder);
    if (!sample)
        return {};
    if (!sample->installed || userDataFolder.isEmpty())
        return sample->path;
    const QString copy = QDir(userDataFolder).filePath(QFileInfo(sample->path).fileName());
    if (QFileInfo::exists(copy))
        return copy; // the user's own, with whatever their runs recorded in it
    // Copied under a temporary name first, so that a failed copy never stands as the user's sample.
    const QString partial = copy + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QDir().mkpath(userDataFolder) || !QFile::copy(sample->path, partial) ||
        !QFile::setPermissions(partial, QFile::permissions(partial) | QFile::WriteOwner | QFile::ReadOwner) ||
        !QFile::rename(partial, copy)) {
        QFile::remove(partial);
        return sample->path; // still fine for making shapes; recording them will say why it cannot
    }
    return copy;
}

} // namespace cartolin
