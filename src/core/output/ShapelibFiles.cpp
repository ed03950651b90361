#include "output/ShapelibFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cartolin {

namespace {

thread_local ShapelibFiles* current = nullptr;

constexpr std::size_t kBlockSize = 1 << 20;

// A file whose writes are gathered in memory while they follow one another, whatever seeks
// shapelib makes between them.
class BufferedFile {
  public:
    explicit BufferedFile(std::FILE* file) : file_(file)
    {
        // The blocks are gathered here; the C library's own buffer would only add reads.
        std::setvbuf(file_, nullptr, _IONBF, 0);
        pending_.reserve(kBlockSize);
    }

    std::size_t write(const void* data, std::size_t bytes)
    {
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
            if (!writeAt(position_, data, bytes))
                return 0;
        } else {
            const std::size_t at = position_ - pendingStart_;
            if (pending_.size() < at + bytes)
                pending_.resize(at + bytes);
            std::memcpy(pending_.data() + at, data, bytes);
        }
        position_ += bytes;
        size_ = std::max(size_, position_);
        return bytes;
    }

    std::size_t read(void* data, std::size_t bytes)
    {
        if (!flushPending() || !seekTo(position_))
            return 0;
        const std::size_t got = std::fread(data, 1, bytes, file_);
        position_ += got;
        return got;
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

    bool flush() { return flushPending() && std::fflush(file_) == 0; }

    // Closes the file; false when anything could not be written.
    bool close()
    {
        const bool flushed = flushPending();
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return flushed && closed;
    }

    // The size of an existing file opened for update.
    void learnSize()
    {
        if (std::fseek(file_, 0, SEEK_END) == 0) {
            const long end = std::ftell(file_);
            size_ = end > 0 ? static_cast<std::size_t>(end) : 0;
        }
    }

  private:
    bool seekTo(std::size_t offset) { return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0; }

    bool writeAt(std::size_t offset, const void* data, std::size_t bytes)
    {
        return seekTo(offset) && std::fwrite(data, 1, bytes, file_) == bytes;
    }

    bool flushPending()
    {
        if (pending_.empty())
            return true;
        const bool written = writeAt(pendingStart_, pending_.data(), pending_.size());
        pending_.clear();
        return written;
    }

    std::FILE* file_;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    std::size_t pendingStart_ = 0;
    std::vector<char> pending_;
};

BufferedFile* fileOf(SAFile handle)
{
    return reinterpret_cast<BufferedFile*>(handle);
}

SAFile openFile(const char* name, const char* access)
{
    std::FILE* file = std::fopen(name, access);
    if (!file) {
        // shapelib also probes for files that need not exist (an old .cpg); that is no failure.
        return nullptr;
    }
    auto* buffered = new BufferedFile(file);
    if (access[0] != 'w')
        buffered->learnSize();
    return reinterpret_cast<SAFile>(buffered);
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
        ShapelibFiles::noteFailure(
            QStringLiteral("the disk refused the data (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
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
    ShapelibFiles::noteFailure(
        QStringLiteral("the data could not be written (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return EOF;
}

int closeFile(SAFile handle)
{
    BufferedFile* file = fileOf(handle);
    const bool closed = file->close();
    delete file;
    if (closed)
        return 0;
    ShapelibFiles::noteFailure(
        QStringLiteral("the data could not be written (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return EOF;
}

int removeFile(const char* name)
{
    return std::remove(name);
}

void reportError(const char* message)
{
    ShapelibFiles::noteFailure(QString::fromLocal8Bit(message));
}

} // namespace

ShapelibFiles::ShapelibFiles() : previous_(current)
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
    current = this;
}

ShapelibFiles::~ShapelibFiles()
{
    current = previous_;
}

void ShapelibFiles::noteFailure(const QString& what)
{
    if (!current)
        return;
    if (!current->failed_)
        current->failure_ = what;
    current->failed_ = true;
}

} // namespace cartolin
