#include "core/output/FolderLock.h"

#include "core/basics/Error.h"
#include "core/output/AtomicFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <algorithm>

namespace cartolin {

namespace {

// "cartolin-cli (process 4711 on host1, since 2026-12-13 23:41:07)", as far as the lock file tells;
// empty when it tells nothing.
QString holderOf(const QLockFile& lock, const QString& lockPath)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program))
        return {};
    QStringList details{QStringLiteral("process %1").arg(pid)};
    if (!host.isEmpty())
        details.last() += QStringLiteral(" on ") + host;
    const QDateTime since = QFileInfo(lockPath).lastModified();
    if (since.isValid())
        details << QStringLiteral("since ") + since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral("%1 (%2)").arg(program.isEmpty() ? QStringLiteral("another run") : program,
                                         details.join(QStringLiteral(", ")));
}

QString lockProblem(const QLockFile& lock, const QString& lockPath)
{
    switch (lock.error()) {
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied while making '%1'").arg(nativePath(lockPath));
    default:
        return QStringLiteral("the lock file '%1' could not be made").arg(nativePath(lockPath));
    }
}

} // namespace

FolderLocks::FolderLocks() = default;
FolderLocks::~FolderLocks() = default;

QString FolderLocks::lockFileName()
{
    return QStringLiteral(".cartolin-folder-lock");
}

void FolderLocks::lock(const QList<Folder>& folders, bool wait, const std::function<void(const QString&)>& waiting)
{
    // One entry per folder, by the name the system resolves it to, in that name's order.
    QList<Folder> unique;
    for (const Folder& folder : folders) {
        const QString canonical = QFileInfo(folder.path).canonicalFilePath();
        const QString key = canonical.isEmpty() ? QDir(folder.path).absolutePath() : canonical;
        const bool seen = std::any_of(unique.cbegin(), unique.cend(), [&](const Folder& other) {
            return other.path.compare(key, pathNameCase()) == 0;
        });
        if (!seen)
            unique.append({key, folder.what});
    }
    std::sort(unique.begin(), unique.end(),
              [](const Folder& a, const Folder& b) { return a.path.compare(b.path, pathNameCase()) < 0; });

    try {
        takeEach(unique, wait, waiting);
    } catch (...) {
        locks_.clear();
        throw;
    }
}

void FolderLocks::takeEach(const QList<Folder>& unique, bool wait, const std::function<void(const QString&)>& waiting)
{
    bool toldWaiting = false;
    for (const Folder& folder : unique) {
        const QString lockPath = QDir(folder.path).filePath(lockFileName());
        auto lock = std::make_unique<QLockFile>(lockPath);
        // Only a run that is gone makes a lock stale, however long a run takes.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() != QLockFile::LockFailedError)
                throw Error(QStringLiteral("Could not lock the %1 '%2': %3")
                                .arg(folder.what, nativePath(folder.path), lockProblem(*lock, lockPath)));
            // A holder that has just made the lock file has not yet written who it is, and one that
            // is leaving has removed it: look again for a moment before naming "another run".
            QString holder = holderOf(*lock, lockPath);
            for (int k = 0; k < 20 && holder.isEmpty() && !lock->tryLock(0); ++k) {
                QThread::msleep(25);
                holder = holderOf(*lock, lockPath);
            }
            if (lock->isLocked()) {
                locks_.push_back(std::move(lock));
                continue;
            }
            const QString inUse = QStringLiteral("The %1 '%2' is in use by another run: %3")
                                      .arg(folder.what, nativePath(folder.path),
                                           holder.isEmpty() ? QStringLiteral("another run") : holder);
            if (!wait)
                throw Error(inUse + QStringLiteral("; nothing was written. Run again once it has ended."));
            if (waiting && !toldWaiting)
                waiting(inUse + QStringLiteral("; waiting until it ends."));
            toldWaiting = true;
            // Looked at again every fifth of a second, so that the run goes on soon after the holder ends.
            while (!lock->tryLock(0)) {
                if (lock->error() != QLockFile::LockFailedError)
                    throw Error(QStringLiteral("Could not lock the %1 '%2': %3")
                                    .arg(folder.what, nativePath(folder.path), lockProblem(*lock, lockPath)));
                QThread::msleep(200);
            }
        }
        locks_.push_back(std::move(lock));
    }
}

} // namespace cartolin
