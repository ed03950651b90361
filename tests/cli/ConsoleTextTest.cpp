// Text for a person reaches a pipe or file in the system's 8-bit code page, and a Windows console
// as the letters themselves, whatever code page the console shows bytes in.
#include "cli/ConsoleText.h"

#include <QString>
#include <cstdio>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const QString kPlace = QStringLiteral("Ria de S\u00e3o Tom\u00e9");

TEST(ConsoleText, AFileGetsTheSystemsCodePage)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    cartolin::cli::printText(file, kPlace);
    std::rewind(file);
    char buffer[64] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    EXPECT_EQ(QByteArray(buffer, qsizetype(n)), kPlace.toLocal8Bit());
}

#ifdef _WIN32
// A console of its own for the test; the test program's own output stays where it went.
class OwnConsole {
  public:
    OwnConsole()
    {
        for (DWORD id : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
            saved_.push_back({id, GetStdHandle(id)});
        FreeConsole();
        allocated_ = AllocConsole();
    }
    ~OwnConsole()
    {
        FreeConsole();
        for (const auto& [id, handle] : saved_)
            SetStdHandle(id, handle);
    }
    bool allocated() const { return allocated_; }

  private:
    std::vector<std::pair<DWORD, HANDLE>> saved_;
    bool allocated_ = false;
};

TEST(ConsoleText, AConsoleShowsEveryLetterWhateverItsCodePage)
{
    OwnConsole console;
    ASSERT_TRUE(console.allocated()) << GetLastError();
    // The code page a Portuguese console starts in: bytes of the 8-bit page would show other letters.
    SetConsoleOutputCP(850);
    // Opened for reading too, as a console program's stdout is: the console's mode is read then.
    std::FILE* stream = _wfopen(L"CONOUT$", L"w+");
    ASSERT_NE(stream, nullptr);
    cartolin::cli::printText(stream, kPlace);
    std::fclose(stream);

    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) {
        CloseHandle(screen);
        GTEST_SKIP() << "the console made has no screen to read back (Wine without a display: run under xvfb-run)";
    }
    wchar_t shown[32] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, shown, DWORD(kPlace.size()), COORD{0, 0}, &read)) << GetLastError();
    EXPECT_EQ(QString::fromWCharArray(shown, int(read)), kPlace);
}
#endif

} // namespace
