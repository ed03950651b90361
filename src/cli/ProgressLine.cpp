#include "cli/ProgressLine.h"

#include "cli/ConsoleText.h"

#include <algorithm>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cartolin::cli {

namespace {

constexpr qint64 kRedrawMilliseconds = 100;

#ifdef _WIN32

HANDLE consoleOf(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// A console that understands the escape sequences the line is drawn with (Windows 10 and later,
// once asked to).
bool drawsInPlace(std::FILE* stream)
{
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
    constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif
    DWORD mode = 0;
    return _isatty(_fileno(stream)) != 0 && GetConsoleMode(consoleOf(stream), &mode) &&
           SetConsoleMode(consoleOf(stream), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

int terminalColumns(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(consoleOf(stream), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

#else

bool drawsInPlace(std::FILE* stream)
{
    return isatty(fileno(stream)) == 1;
}

int terminalColumns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

#endif

} // namespace

ProgressLine::ProgressLine(std::FILE* stream, bool wanted) : stream_(stream), enabled_(wanted && drawsInPlace(stream))
{
}

bool ProgressLine::due() const
{
    return enabled_ && (!sinceDrawn_.isValid() || sinceDrawn_.elapsed() >= kRedrawMilliseconds);
}

void ProgressLine::show(const QString& text)
{
    if (!enabled_)
        return;
    sinceDrawn_.start();
    // One column short of the width: a full line would move the cursor to the next one.
    const QString line = text.left(std::max(terminalColumns(stream_) - 1, 0));
    // Carriage return, the line, then erase what an earlier, longer line left.
    printText(stream_, u'\r' + line + QStringLiteral("\033[K"));
    shown_ = true;
}

void ProgressLine::clear()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
    shown_ = false;
}

} // namespace cartolin::cli
