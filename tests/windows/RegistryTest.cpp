// The desktop program's registry reading against the system's own registry (Windows builds only).
#include "gui/ui/Registry.h"

#include <QString>
#include <gtest/gtest.h>
#include <windows.h>

namespace cartolin {
namespace {

// Tests the desktop program's registry reader against the real Windows registry. SetUp creates a
// scratch key under the current user and fails the test if it cannot. Each test writes values with
// raw Win32 calls, reads them back through systemRegistry() and GetKeyValue, and TearDown deletes
// the scratch tree.
const QString kKey = QStringLiteral("Software\\Cartolin Tests\\Registry");

class SystemRegistry : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(kKey), 0, nullptr, 0, KEY_WRITE, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegCloseKey(key_);
        // Deleting the parent removes the Registry subkey and anything under it; the handle is
        // closed first.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Cartolin Tests");
    }

    static LPCWSTR wide(const QString& text) { return reinterpret_cast<LPCWSTR>(text.utf16()); }

    void setString(const QString& name, const QString& value)
    {
        // The byte count includes the terminating null: "abc" gives (3 + 1) * 2 = 8 bytes, and an
        // empty string still gives 2.
        ASSERT_EQ(RegSetValueExW(key_, wide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.utf16()),
                                 DWORD((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
};

TEST_F(SystemRegistry, ReadsStringValuesAndNothingElse)
{
    setString(QStringLiteral("PATH"), QStringLiteral("C:\\Programas\\Informação\\MSINFO32.EXE"));
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExW(key_, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);

    const std::unique_ptr<Registry> registry = systemRegistry();
    QString value;
    EXPECT_TRUE(GetKeyValue(*registry, RegistryRoot::CurrentUser, kKey, QStringLiteral("PATH"), value));
    EXPECT_EQ(value, QStringLiteral("C:\\Programas\\Informação\\MSINFO32.EXE"));
    // A REG_DWORD value is refused as a string, and the check below shows the earlier PATH text is
    // cleared from value rather than left there.
    EXPECT_FALSE(GetKeyValue(*registry, RegistryRoot::CurrentUser, kKey, QStringLiteral("Number"), value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(GetKeyValue(*registry, RegistryRoot::CurrentUser, kKey, QStringLiteral("Missing"), value));
    EXPECT_FALSE(
        registry->readString(RegistryRoot::CurrentUser, kKey + QStringLiteral("\\None"), QStringLiteral("PATH")));
    // The machine's own key, read without asking for write access.
    EXPECT_TRUE(registry->readString(RegistryRoot::LocalMachine,
                                     QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                                     QStringLiteral("CurrentVersion")));
}

TEST_F(SystemRegistry, AnEmptyStringIsReadAsEmptyNotMissing)
{
    setString(QStringLiteral("Empty"), QString());
    // Prefilled so that an empty result shows the read overwrote it.
    QString value = QStringLiteral("before");
    EXPECT_TRUE(GetKeyValue(*systemRegistry(), RegistryRoot::CurrentUser, kKey, QStringLiteral("Empty"), value));
    EXPECT_TRUE(value.isEmpty());
}

} // namespace
} // namespace cartolin
