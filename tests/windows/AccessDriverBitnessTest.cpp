// The Access route against the system's own ODBC driver lists (Windows builds only): a driver
// listed only for 32-bit programs, as 32-bit Office installs it, is named in the refusal.
#include "core/basics/Error.h"
#include "core/database/Backends.h"
#include "core/database/Database.h"

#include "TestDatabases.h"

#include <QString>
#include <gtest/gtest.h>
#include <windows.h>

namespace cartolin {
namespace {

const wchar_t* const kDriversKey = L"SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";

// One driver listed in one registry view (KEY_WOW64_32KEY: what 32-bit programs see), removed again.
class ListedDriver {
  public:
    ListedDriver(const QString& name, REGSAM view) : name_(name), view_(view)
    {
        status_ =
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriversKey, 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key_, nullptr);
        if (status_ == ERROR_SUCCESS)
            status_ = RegSetValueExW(key_, wide(name_), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Installed"),
                                     DWORD(sizeof L"Installed"));
    }
    ~ListedDriver()
    {
        if (key_) {
            RegDeleteValueW(key_, wide(name_));
            RegCloseKey(key_);
        }
    }
    ListedDriver(const ListedDriver&) = delete;
    ListedDriver& operator=(const ListedDriver&) = delete;
    LSTATUS status() const { return status_; }

  private:
    static LPCWSTR wide(const QString& text) { return reinterpret_cast<LPCWSTR>(text.utf16()); }
    QString name_;
    REGSAM view_;
    HKEY key_ = nullptr;
    LSTATUS status_ = ERROR_SUCCESS;
};

const QString kAccessDriver = QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");

TEST(AccessDriverBitness, ADriverForThirtyTwoBitProgramsOnlyIsNamedInTheRefusal)
{
    ASSERT_FALSE(installedOdbcDrivers().contains(kAccessDriver)) << "this system has a usable Access driver";
    const ListedDriver driver(kAccessDriver, KEY_WOW64_32KEY);
    if (driver.status() == ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "listing a driver needs an administrator";
    ASSERT_EQ(driver.status(), ERROR_SUCCESS);

    EXPECT_TRUE(installedOtherBitnessOdbcDrivers().contains(kAccessDriver));
    EXPECT_FALSE(installedOdbcDrivers().contains(kAccessDriver));
    // Without libmdb the file is refused, saying why; with it, the working copy tells the same.
    Database database;
    QString told;
    try {
        database.open(test::testDataPath(QStringLiteral("brinestore-small.mdb")));
        EXPECT_TRUE(database.isReadOnly());
        told = database.readOnlyNote();
    } catch (const Error& error) {
        told = error.message();
    }
    EXPECT_TRUE(told.contains(QStringLiteral("only a 32-bit Access ODBC driver ('") + kAccessDriver))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("this 64-bit program"))) << told.toStdString();
}

TEST(AccessDriverBitness, WithoutAnyAccessDriverTheRefusalNamesNoBitness)
{
#ifdef CARTOLIN_ACCESS_WORKING_COPY
    GTEST_SKIP() << "this build reads Access files as a working copy";
#endif
    Database database;
    try {
        database.open(test::testDataPath(QStringLiteral("brinestore-small.mdb")));
        FAIL() << "the Access file was opened without a driver";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("no Access ODBC driver"))) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QStringLiteral("-bit"))) << error.message().toStdString();
    }
}

} // namespace
} // namespace cartolin
