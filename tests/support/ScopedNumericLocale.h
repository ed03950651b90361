#pragma once

#include <clocale>
#include <string>

namespace cartolin::test {

// Portuguese (Portugal), a locale that writes numbers with a decimal comma, by the C library's name
// for it on this system: scripts/install-deps.sh generates it on Linux, Windows has it built in.
// Tests that need it fail without it rather than pass unseen.
#ifdef _WIN32
inline constexpr const char* kDecimalCommaLocale = "Portuguese_Portugal.1252";
#else
inline constexpr const char* kDecimalCommaLocale = "pt_PT.UTF-8";
#endif
// The same locale by Qt's name.
inline constexpr const char* kDecimalCommaQtLocale = "pt_PT";

// Sets the C library's LC_NUMERIC for a scope and puts the previous one back, even when an
// assertion leaves the test early.
class ScopedNumericLocale {
  public:
    explicit ScopedNumericLocale(const char* name)
    {
        if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
            saved_ = current;
        set_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    ScopedNumericLocale(const ScopedNumericLocale&) = delete;
    ScopedNumericLocale& operator=(const ScopedNumericLocale&) = delete;

    // False when the locale is not installed (LC_NUMERIC is then unchanged).
    bool isSet() const { return set_; }
    // The decimal point the C library now formats and reads numbers with.
    static std::string decimalPoint() { return std::localeconv()->decimal_point; }

  private:
    std::string saved_ = "C";
    bool set_ = false;
};

} // namespace cartolin::test
