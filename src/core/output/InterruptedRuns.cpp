#include "core/output/InterruptedRuns.h"

#include "core/basics/Error.h"
#include "core/basics/FileSystem.h"
#include "core/output/AtomicFiles.h"
#include "core/output/FolderLock.h"
#include "core/output/HtmlTemplates.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <algorithm>

namespace cartolin {

namespace {

// Every suffix a shape's file may have (the parts a run writes, and the spatial indexes it retires).
const QStringList& shapeSuffixes()
{
    static const QStringList suffixes{".shp", ".shx", ".dbf", ".cpg",         ".prj",       ".map",
                                      ".qix", ".sbn", ".sbx", "_Header.html", "_body.html", kQueryPageSuffix};
    return suffixes;
}

struct Leftover {
    QString path;
    QString finalPath;
    QString shape;
    bool key = false;
};

// The files of folder under a ~ (writing) or # (aside) name, each with its shape and final name.
void findLeftovers(const QString& folder, QList<Leftover>& writing, QMap<QString, QList<Leftover>>& aside)
{
    const QDir dir(folder);
    for (const QString& file : fileSystem().files(folder)) {
        for (const QString& suffix : shapeSuffixes()) {
            const qsizetype nameLength = file.size() - suffix.size();
            if (nameLength < 1 || !file.endsWith(suffix.mid(1)))
                continue;
            const QString shape = file.left(nameLength);
            const QChar mark = file[nameLength];
            if (file != StagedOutput::temporaryName(shape, suffix) && file != StagedOutput::asideName(shape, suffix))
                continue;
            const Leftover leftover{nativePath(dir.filePath(file)), nativePath(dir.filePath(shape + suffix)), shape,
                                    suffix == QLatin1String(".shp")};
            if (mark == u'~')
                writing << leftover;
            else
                aside[shape] << leftover;
            break;
        }
    }
}

void removeLeftover(const QString& path)
{
    QString reason;
    if (!fileSystem().remove(path, reason))
        throw Error(QStringLiteral("Could not remove the leftover file '%1': %2").arg(path, reason));
}

bool sameFolder(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA.compare(QFileInfo(b).canonicalFilePath(), pathNameCase()) == 0;
}

} // namespace

void recoverInterruptedRuns(const QString& shapeFolder, const QString& templatesFolder)
{
    QList<Leftover> writing;
    QMap<QString, QList<Leftover>> aside; // by shape
    findLeftovers(shapeFolder, writing, aside);
    if (!sameFolder(shapeFolder, templatesFolder))
        findLeftovers(templatesFolder, writing, aside);

    for (const Leftover& leftover : writing)
        removeLeftover(leftover.path);

    for (auto shape = aside.cbegin(); shape != aside.cend(); ++shape) {
        const QString shp = nativePath(QDir(shapeFolder).filePath(shape.key() + QStringLiteral(".shp")));
        if (fileSystem().exists(shp)) {
            // The new set is whole in place; the earlier one had been left to be removed.
            for (const Leftover& leftover : shape.value())
                removeLeftover(leftover.path);
            continue;
        }
        QList<Leftover> parts = shape.value();
        std::stable_partition(parts.begin(), parts.end(), [](const Leftover& part) { return !part.key; });
        for (const Leftover& part : parts) { // the .shp last
            QString reason;
            if (!fileSystem().rename(part.path, part.finalPath, reason))
                throw Error(QStringLiteral("Could not put back the earlier file '%1' that an interrupted run "
                                           "left as '%2': %3")
                                .arg(part.finalPath, part.path, reason));
        }
    }
}

void recoverFoldersIfFree(const QString& shapeFolder, const QString& templatesFolder)
{
    if (!QFileInfo(shapeFolder).isDir() || !QFileInfo(templatesFolder).isDir())
        return;
    try {
        FolderLocks locks;
        locks.lock(
            {{shapeFolder, QStringLiteral("shape folder")}, {templatesFolder, QStringLiteral("templates folder")}},
            false);
        recoverInterruptedRuns(shapeFolder, templatesFolder);
    } catch (const Error&) {
        // Held by a run, or a file that will not move: the next run into the folder tries again.
    }
}

} // namespace cartolin
