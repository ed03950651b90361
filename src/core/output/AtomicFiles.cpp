#include "output/AtomicFiles.h"

#include "choices/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace cartolin {

namespace {

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool removeFileIfPresent(const QString& path)
{
    std::error_code error;
    std::filesystem::remove(fsPath(path), error);
    return !error;
}

void checkWritableFolder(const QString& folder, const QString& what)
{
    if (folder.isEmpty())
        throw Error(QStringLiteral("No %1 was given.").arg(what));
    const QFileInfo info(folder);
    if (!info.exists())
        throw Error(QStringLiteral("The %1 '%2' does not exist.").arg(what, nativePath(folder)));
    if (!info.isDir())
        throw Error(QStringLiteral("The %1 '%2' is not a folder.").arg(what, nativePath(folder)));
    // Permission bits do not tell (ACLs, read-only mounts, root): try to make a file there.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".cartolin-probe-XXXXXX")));
    if (!probe.open())
        throw Error(QStringLiteral("The %1 '%2' cannot be written.").arg(what, nativePath(folder)));
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Could not write the file '%1': %2").arg(nativePath(path), file.errorString()));
}

StagedFiles::StagedFiles(const QString& folder, const QString& baseName) : folder_(folder), baseName_(baseName)
{
    const QDir dir(folder);
    temporaryBase_ = dir.filePath(
        QStringLiteral(".%1-%2").arg(baseName).arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

StagedFiles::~StagedFiles()
{
    for (const Part& part : parts_)
        if (!part.temporary.isEmpty())
            removeFileIfPresent(part.temporary);
}

QString StagedFiles::stage(const QString& extension)
{
    Part part{nativePath(temporaryBase_ + extension), finalPath(extension)};
    parts_.append(part);
    return part.temporary;
}

QString StagedFiles::finalPath(const QString& extension) const
{
    return nativePath(QDir(folder_).filePath(baseName_ + extension));
}

void StagedFiles::commit()
{
    for (Part& part : parts_) {
        std::error_code error;
        std::filesystem::rename(fsPath(part.temporary), fsPath(part.final), error);
        if (error)
            throw Error(QStringLiteral("Could not put the file '%1' in place: %2")
                            .arg(part.final, QString::fromLocal8Bit(error.message())));
        part.temporary.clear();
    }
}

} // namespace cartolin
