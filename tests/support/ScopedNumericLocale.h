#pragma once

#include <clocale>
#include <string>

namespace cartolin::test {

// The decimal-comma locale scripts/install-deps.sh generates; tests that need one fail without it
// rather than pass unseen.
inline constexpr const char* kDecimalCommaLocale = "pt_PT.UTF-8";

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
