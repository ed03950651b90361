/*
 * Points the process's standard error descriptor at an anonymous temporary file while a
 * LibraryWarnings lives, so text written there can be read back with take. The constructor keeps
 * the real stream in savedStream_. take reads from taken_ to the file's end and advances taken_.
 * The destructor restores the stream and forwards any text not taken. Pause restores the real
 * stream while it lives. A negative savedStream_ marks a failed setup, in which every member does
 * nothing.
 */
#include "core/database/LibraryWarnings.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define cartolin_dup _dup
#define cartolin_dup2 _dup2
#define cartolin_close _close
#define cartolin_fileno _fileno
#else
#include <unistd.h>
#define cartolin_dup ::dup
#define cartolin_dup2 ::dup2
#define cartolin_close ::close
#define cartolin_fileno ::fileno
#endif

namespace cartolin {

namespace {
constexpr int kStandardError = 2;

// Seeking to the end moves the shared position there and returns the file's size, or -1 on
// failure, which readFrom treats as nothing to read.
long long currentEnd(int file)
{
#ifdef _WIN32
    return _lseeki64(file, 0, SEEK_END);
#else
    return static_cast<long long>(::lseek(file, 0, SEEK_END));
#endif
}
} // namespace

LibraryWarnings::LibraryWarnings()
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return;
    // The FILE only made the file; a descriptor of our own keeps it, and the file is gone from
    // the disk once both are closed.
    captureFile_ = cartolin_dup(cartolin_fileno(file));
    std::fclose(file);
    if (captureFile_ < 0)
        return;
    // Flushing first sends text already buffered by stdio to the real stream, not into the file.
    std::fflush(stderr);
    savedStream_ = cartolin_dup(kStandardError);
    if (savedStream_ < 0) {
        cartolin_close(captureFile_);
        captureFile_ = -1;
        return;
    }
    redirect(true);
}

LibraryWarnings::~LibraryWarnings()
{
    if (savedStream_ < 0)
        return;
    std::fflush(stderr);
    redirect(false);
    // Read after restoring the stream, so nothing written later can reach the file.
    const QByteArray untaken = readFrom(taken_);
    cartolin_close(savedStream_);
    cartolin_close(captureFile_);
    if (!untaken.isEmpty()) {
        std::fwrite(untaken.constData(), 1, static_cast<std::size_t>(untaken.size()), stderr);
        std::fflush(stderr);
    }
}

void LibraryWarnings::redirect(bool toFile)
{
    // stdio keeps writing to descriptor 2, so every caller flushes stderr before switching.
    cartolin_dup2(toFile ? captureFile_ : savedStream_, kStandardError);
}

QByteArray LibraryWarnings::readFrom(long long offset)
{
    // The file's end is where the stream writes next (the file is only ever appended to, and
    // the descriptors share one position), so reading puts the position back there.
    const long long end = currentEnd(captureFile_);
    QByteArray text;
    if (end <= offset)
        return text;
    text.resize(static_cast<qsizetype>(end - offset));
    qsizetype got = 0;
#ifdef _WIN32
    _lseeki64(captureFile_, offset, SEEK_SET);
    while (got < text.size()) {
        const int n = _read(captureFile_, text.data() + got, static_cast<unsigned>(text.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    // Returning the position to the end keeps later writes appending after all the text.
    _lseeki64(captureFile_, end, SEEK_SET);
#else
    while (got < text.size()) {
        const ssize_t n = ::pread(captureFile_, text.data() + got, static_cast<std::size_t>(text.size() - got),
                                  static_cast<off_t>(offset + got));
        if (n <= 0)
            break;
        got += n;
    }
#endif
    text.truncate(got);
    return text;
}

QString LibraryWarnings::take()
{
    if (savedStream_ < 0)
        return {};
    std::fflush(stderr);
    const QByteArray text = readFrom(taken_);
    taken_ += text.size();
    // Surrounding spaces and blank lines are dropped: '  a\n\n  b  \n' gives 'a\nb'.
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

LibraryWarnings::Pause::Pause(LibraryWarnings& warnings) : warnings_(warnings)
{
    if (warnings_.savedStream_ >= 0) {
        std::fflush(stderr);
        warnings_.redirect(false);
    }
}

LibraryWarnings::Pause::~Pause()
{
    if (warnings_.savedStream_ >= 0) {
        std::fflush(stderr);
        warnings_.redirect(true);
    }
}

} // namespace cartolin
