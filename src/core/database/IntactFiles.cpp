#include "core/database/IntactFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace cartolin {

namespace {

// Identity, size and times of one file, as finely as the system keeps them; "-" when it is absent.
QString fileStamp(const QString& path)
{
#ifndef _WIN32
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(status.st_dev)
        .arg(status.st_ino)
        .arg(status.st_size)
        .arg(status.st_mtim.tv_sec)
        .arg(status.st_mtim.tv_nsec)
        .arg(status.st_ctim.tv_sec)
        .arg(status.st_ctim.tv_nsec);
#else
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                      FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return QStringLiteral("-");
    BY_HANDLE_FILE_INFORMATION identity{};
    FILE_BASIC_INFO times{};
    const bool read = GetFileInformationByHandle(handle, &identity) &&
                      GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times);
    CloseHandle(handle);
    if (!read)
        return QStringLiteral("?");
    return QStringLiteral("%1:%2.%3:%4.%5:%6:%7")
        .arg(identity.dwVolumeSerialNumber)
        .arg(identity.nFileIndexHigh)
        .arg(identity.nFileIndexLow)
        .arg(identity.nFileSizeHigh)
        .arg(identity.nFileSizeLow)
        .arg(times.LastWriteTime.QuadPart)
        .arg(times.ChangeTime.QuadPart);
#endif
}

// The header's file change counter and the version it is valid for (bytes 24 and 92).
QString headerCounters(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return {};
    return QString::fromLatin1(header.mid(24, 4).toHex() + header.mid(92, 4).toHex());
}

} // namespace

QString sqliteFileStamp(const QString& path)
{
    const QString counters = headerCounters(path);
    if (counters.isEmpty())
        return {};
    return fileStamp(path) + QLatin1Char('|') + fileStamp(path + QStringLiteral("-wal")) + QLatin1Char('|') + counters;
}

IntactFiles::IntactFiles(QString storePath) : store_(std::move(storePath)) {}

QString IntactFiles::defaultStore()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Cartolin/intact-databases");
}

// One line per file: "stamp<TAB>absolute path", the latest last.
bool IntactFiles::known(const QString& path, const QString& stamp) const
{
    if (stamp.isEmpty() || store_.isEmpty())
        return false;
    QFile file(store_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString line = stamp + QLatin1Char('\t') + QFileInfo(path).absoluteFilePath();
    while (!file.atEnd())
        if (QString::fromUtf8(file.readLine()).chopped(1) == line)
            return true;
    return false;
}

namespace {

// A file written in the last moments is not remembered: the file system's clock moves in steps of
// some milliseconds, so a write in the same step as the stamp could leave the stamp unchanged.
bool settled(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || info.lastModified().secsTo(QDateTime::currentDateTime()) >= IntactFiles::kSettledSeconds;
}

} // namespace

void IntactFiles::remember(const QString& path, const QString& stamp)
{
    if (stamp.isEmpty() || store_.isEmpty() || !settled(path) || !settled(path + QStringLiteral("-wal")))
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList lines;
    QFile old(store_);
    if (old.open(QIODevice::ReadOnly | QIODevice::Text))
        while (!old.atEnd()) {
            QString line = QString::fromUtf8(old.readLine()).chopped(1);
            if (line.section(QLatin1Char('\t'), 1) != absolute)
                lines << line;
        }
    old.close();
    lines << stamp + QLatin1Char('\t') + absolute;
    while (lines.size() > kMostFiles)
        lines.removeFirst();
    QDir().mkpath(QFileInfo(store_).absolutePath());
    QSaveFile file(store_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    file.commit(); // a failure only means the next open checks again
}

} // namespace cartolin
