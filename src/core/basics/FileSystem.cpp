/*
 * Routes every output file operation through a replaceable FileSystem: fileSystem() gives the real
 * one unless a FileSystemOverride has put another in place. Each override restores the one before
 * it when destroyed, so overrides must end in reverse order of creation. RealFileSystem opens
 * RealFile objects over an unbuffered QFile and turns each failure into the system's wording in a
 * reason string. Renames and removals go through std::filesystem, or MoveFileExW on Windows, with
 * paths in the platform's native encoding.
 */
#include "core/basics/FileSystem.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cartolin {

namespace {

// Windows takes the path as wide characters; elsewhere QFile::encodeName gives the bytes the local
// file system expects.
std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString reasonOf(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

#ifdef Q_OS_WIN
// The system's own wording of a Windows error, as the user's Windows words it.
QString windowsReason(DWORD code)
{
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate text, which LocalFree releases once
    // it has been copied into a QString.
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                                : QStringLiteral("Windows error %1").arg(code);
    LocalFree(text);
    // A sentence's full stop, which the messages that quote the reason do not want.
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}
#endif

// Unbuffered, so that every write reaches the system and its refusal is seen at that write.
class RealFile : public OutputFile {
  public:
    explicit RealFile(const QString& path) : file_(path) {}
    ~RealFile() override
    {
        if (file_.isOpen())
            file_.close();
    }

    // Create makes a missing file and empties an existing one, and Update fails on a missing file
    // because of ExistingOnly. The final return false covers a value outside the enum.
    bool open(FileSystem::Mode mode)
    {
        switch (mode) {
        case FileSystem::Mode::Create:
            return file_.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered);
        case FileSystem::Mode::Update:
            return file_.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
        case FileSystem::Mode::Read:
            return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        return false;
    }

    bool writeAt(qint64 offset, const char* data, qint64 size) override
    {
        // Only where it moves: a device (/dev/full) cannot seek at all.
        if (file_.pos() != offset && !file_.seek(offset))
            return false;
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // count of zero or less ends with false, so the loop cannot spin.
        while (size > 0) {
            const qint64 written = file_.write(data, size);
            if (written <= 0)
                return false;
            data += written;
            size -= written;
        }
        return true;
    }

    qint64 readAt(qint64 offset, char* data, qint64 size) override
    {
        if (!file_.seek(offset))
            return -1;
        // At the end of the file this gives fewer bytes than size, or 0.
        return file_.read(data, size);
    }

    qint64 size() const override { return file_.size(); }

    bool sync() override
    {
        // flush empties Qt's buffer first; only then does fsync or _commit ask the system to put
        // the bytes on the disk.
        if (!file_.flush())
            return false;
#ifdef Q_OS_WIN
        const bool synced = ::_commit(file_.handle()) == 0;
#else
        const bool synced = ::fsync(file_.handle()) == 0;
#endif
        if (!synced)
            syncError_ = QString::fromLocal8Bit(std::strerror(errno));
        return synced;
    }

    bool close() override
    {
        // The flush result is taken before close, which would otherwise hide a last write that
        // failed.
        const bool flushed = file_.flush();
        file_.close();
        return flushed && file_.error() == QFileDevice::NoError;
    }

    QString error() const override
    {
        return syncError_.isEmpty() ? file_.errorString() : syncError_;
    }

  private:
    QFile file_;
    QString syncError_;
};

class RealFileSystem : public FileSystem {
  public:
    std::unique_ptr<OutputFile> open(const QString& path, Mode mode, QString& reason) override
    {
        auto file = std::make_unique<RealFile>(path);
        if (!file->open(mode)) {
            // On failure the RealFile is destroyed on return, and only QFile's reason is passed
            // back.
            reason = file->error();
            return nullptr;
        }
        return file;
    }

    bool rename(const QString& from, const QString& to, QString& reason) override
    {
#ifdef Q_OS_WIN
        // Windows has no rename over an open file; this replaces a closed one in one step, and
        // returns only once the move is on the disk, as the staged files' order relies on.
        const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
        const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        reason = windowsReason(GetLastError());
        return false;
#else
        std::error_code error;
        // The error_code overload reports failure through error instead of throwing.
        std::filesystem::rename(fsPath(from), fsPath(to), error);
        if (error)
            reason = reasonOf(error);
        return !error;
#endif
    }

    bool remove(const QString& path, QString& reason) override
    {
        std::error_code error;
        // For a missing path, remove returns false without setting error, so a missing file counts
        // as removed.
        std::filesystem::remove(fsPath(path), error);
        if (error)
            reason = reasonOf(error);
        return !error;
    }

    bool exists(const QString& path) override
    {
        std::error_code error;
        // symlink_status makes a dangling link count as existing. On an error the status it
        // returns makes exists() false.
        return std::filesystem::exists(std::filesystem::symlink_status(fsPath(path), error));
    }

    QStringList files(const QString& folder) override
    {
        // Only files are listed, hidden and system ones included; subfolders and the . and ..
        // entries are left out.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// Null means the real file system; a FileSystemOverride sets it.
FileSystem* current = nullptr;

} // namespace

FileSystem& realFileSystem()
{
    // Created on first use and shared by every caller.
    static RealFileSystem real;
    return real;
}

FileSystem& fileSystem()
{
    return current ? *current : realFileSystem();
}

// The previous file system is kept, so nested overrides unwind one by one.
FileSystemOverride::FileSystemOverride(FileSystem& fs) : previous_(current)
{
    current = &fs;
}

FileSystemOverride::~FileSystemOverride()
{
    current = previous_;
}

} // namespace cartolin
