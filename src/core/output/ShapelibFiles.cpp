#include "core/output/ShapelibFiles.h"

#include "core/basics/FileSystem.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace cartolin {

namespace {

thread_local ShapelibFiles* currentFiles = nullptr;

constexpr std::size_t kBlockSize = 1 << 20;

// A file whose writes are gathered in memory while they follow one another, whatever seeks
// shapelib makes between them.
class BufferedFile {
  public:
    // A null file is one that could not be opened, for the reason given: every step fails.
    BufferedFile(std::unique_ptr<OutputFile> file, const QString& shown, const QString& openFailure)
        : file_(std::move(file)), shown_(shown), openFailure_(openFailure)
    {
        if (file_) {
            size_ = static_cast<std::size_t>(std::max<qint64>(0, file_->size()));
            pending_.reserve(kBlockSize);
        }
    }

    std::size_t write(const void* data, std::size_t bytes)
    {
        if (!file_)
            return 0;
        const std::size_t pendingEnd = pendingStart_ + pending_.size();
        // shapelib rewrites the end-of-file mark it has just written when it adds the next
        // record, so writes that land inside the pending block stay in memory too.
        const bool joins = position_ >= pendingStart_ && position_ <= pendingEnd;
        if (!joins || position_ - pendingStart_ + bytes > kBlockSize) {
            if (!flushPending())
                return 0;
            pendingStart_ = position_;
        }
        if (bytes > kBlockSize) {
            if (!file_->writeAt(static_cast<qint64>(position_), static_cast<const char*>(data),
                                static_cast<qint64>(bytes)))
                return 0;
        } else {
            const std::size_t at = position_ - pendingStart_;
            const auto* from = static_cast<const char*>(data);
            if (at == pending_.size()) { // the common case: the next bytes of the file
                pending_.insert(pending_.end(), from, from + bytes);
            } else {
                if (pending_.size() < at + bytes)
                    pending_.resize(at + bytes);
                std::memcpy(pending_.data() + at, from, bytes);
            }
        }
        position_ += bytes;
        size_ = std::max(size_, position_);
        return bytes;
    }

    std::size_t read(void* data, std::size_t bytes)
    {
        if (!file_ || !flushPending())
            return 0;
        const qint64 got =
            file_->readAt(static_cast<qint64>(position_), static_cast<char*>(data), static_cast<qint64>(bytes));
        if (got <= 0)
            return 0;
        position_ += static_cast<std::size_t>(got);
        return static_cast<std::size_t>(got);
    }

    int seek(long long offset, int whence)
    {
        long long base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<long long>(position_);
        else if (whence == SEEK_END)
            base = static_cast<long long>(size_);
        if (base + offset < 0)
            return -1;
        position_ = static_cast<std::size_t>(base + offset);
        return 0;
    }

    std::size_t tell() const { return position_; }

    bool flush() { return file_ && flushPending(); }

    // Writes what is pending, pushes the file to the disk and closes it; false when any of it
    // failed. Every file written here is new output, so each is synced before it may be put in place.
    bool close()
    {
        if (!file_)
            return false;
        const bool flushed = flushPending();
        const bool synced = flushed && (!written_ || file_->sync());
        const bool closed = file_->close();
        return flushed && synced && closed;
    }

    QString error() const { return file_ ? file_->error() : openFailure_; }
    const QString& shown() const { return shown_; }

  private:
    bool flushPending()
    {
        if (pending_.empty())
            return true;
        written_ = true;
        const bool written =
            file_->writeAt(static_cast<qint64>(pendingStart_), pending_.data(), static_cast<qint64>(pending_.size()));
        pending_.clear();
        // Whichever call of shapelib's brought the block here, its loss must stop the shape.
        if (!written)
            ShapelibFiles::noteFailure(shown_, file_->error());
        return written;
    }

    std::unique_ptr<OutputFile> file_;
    QString shown_; // the final name, for messages
    QString openFailure_;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    std::size_t pendingStart_ = 0;
    std::vector<char> pending_;
    bool written_ = false;
};

BufferedFile* fileOf(SAFile handle)
{
    return reinterpret_cast<BufferedFile*>(handle);
}

SAFile openFile(const char* name, const char* access)
{
    ShapelibFiles* files = ShapelibFiles::current();
    const QString path = files ? files->stagedPathOf(name) : QString();
    // shapelib also probes for files that need not exist (an old .cpg, ".SHP" in capitals): only
    // the files of the set being written are ever opened, and a probe for another is no failure.
    if (path.isEmpty())
        return nullptr;
    FileSystem::Mode mode = FileSystem::Mode::Read;
    if (access[0] == 'w')
        mode = FileSystem::Mode::Create;
    else if (std::strchr(access, '+'))
        mode = FileSystem::Mode::Update;
    QString reason;
    std::unique_ptr<OutputFile> file = fileSystem().open(path, mode, reason);
    if (!file) {
        ShapelibFiles::noteFailure(QFile::decodeName(name), reason);
        // shapelib writes a .cpg without looking at the handle it got: give it one that fails
        // every step rather than none, and let the noted failure stop the shape.
        return reinterpret_cast<SAFile>(new BufferedFile(nullptr, QFile::decodeName(name), reason));
    }
    return reinterpret_cast<SAFile>(new BufferedFile(std::move(file), QFile::decodeName(name), {}));
}

SAOffset readFile(void* data, SAOffset size, SAOffset count, SAFile handle)
{
    if (size == 0)
        return 0;
    return fileOf(handle)->read(data, size * count) / size;
}

SAOffset writeFile(void* data, SAOffset size, SAOffset count, SAFile handle)
{
    if (size == 0 || count == 0)
        return count;
    const std::size_t written = fileOf(handle)->write(data, size * count);
    if (written != size * count)
        ShapelibFiles::noteFailure(fileOf(handle)->shown(), fileOf(handle)->error());
    return written / size;
}

SAOffset seekFile(SAFile handle, SAOffset offset, int whence)
{
    return static_cast<SAOffset>(fileOf(handle)->seek(static_cast<long long>(offset), whence));
}

SAOffset tellFile(SAFile handle)
{
    return static_cast<SAOffset>(fileOf(handle)->tell());
}

int flushFile(SAFile handle)
{
    if (fileOf(handle)->flush())
        return 0;
    ShapelibFiles::noteFailure(fileOf(handle)->shown(), fileOf(handle)->error());
    return EOF;
}

int closeFile(SAFile handle)
{
    BufferedFile* file = fileOf(handle);
    const bool closed = file->close();
    if (!closed)
        ShapelibFiles::noteFailure(file->shown(), file->error());
    delete file;
    return closed ? 0 : EOF;
}

int removeFile(const char* name)
{
    ShapelibFiles* files = ShapelibFiles::current();
    const QString path = files ? files->stagedPathOf(name) : QString();
    QString reason;
    return !path.isEmpty() && fileSystem().remove(path, reason) ? 0 : -1;
}

void reportError(const char* message)
{
    ShapelibFiles::noteFailure({}, QString::fromLocal8Bit(message));
}

} // namespace

ShapelibFiles::ShapelibFiles() : previous_(currentFiles)
{
    SASetupDefaultHooks(&hooks_);
    hooks_.FOpen = openFile;
    hooks_.FRead = readFile;
    hooks_.FWrite = writeFile;
    hooks_.FSeek = seekFile;
    hooks_.FTell = tellFile;
    hooks_.FFlush = flushFile;
    hooks_.FClose = closeFile;
    hooks_.Remove = removeFile;
    hooks_.Error = reportError;
    currentFiles = this;
}

ShapelibFiles::~ShapelibFiles()
{
    currentFiles = previous_;
}

ShapelibFiles* ShapelibFiles::current()
{
    return currentFiles;
}

void ShapelibFiles::mapFile(const QString& requested, const QString& staged)
{
    names_.insert(QFile::encodeName(requested), staged);
}

QString ShapelibFiles::stagedPathOf(const char* requested) const
{
    return names_.value(QByteArray(requested));
}

void ShapelibFiles::noteFailure(const QString& file, const QString& what)
{
    ShapelibFiles* current = currentFiles;
    if (!current)
        return;
    if (!current->failed_) {
        current->failure_ = what;
        current->failedFile_ = file;
    }
    current->failed_ = true;
}

} // namespace cartolin
