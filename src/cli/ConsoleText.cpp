#include "cli/ConsoleText.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace cartolin::cli {

#ifdef _WIN32
namespace {

HANDLE consoleOf(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

} // namespace
#endif

void printText(std::FILE* stream, const QString& text)
{
#ifdef _WIN32
    const HANDLE handle = consoleOf(stream);
    if (isConsole(handle)) {
        std::fflush(stream); // what the C library still holds comes first
        DWORD written = 0;
        if (WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.utf16()), static_cast<DWORD>(text.size()),
                          &written, nullptr))
            return;
    }
#endif
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace cartolin::cli
