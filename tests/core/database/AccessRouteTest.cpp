#include "core/basics/Error.h"
#include "core/database/Backends.h"
#include "core/database/Database.h"

#include "TestDatabases.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace cartolin {
namespace {

const QString kAccessDriver = QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");
const QString kJetDriver = QStringLiteral("Microsoft Access Driver (*.mdb)");

struct RouteCase {
    const char* name;
    QString path;
    QStringList qtDrivers;
    QStringList odbcDrivers;
    bool workingCopyBuilt;
    AccessRoute::Kind kind;
    QString driverOrReason; // the ODBC driver chosen, or a piece of the reason
};

class AccessRouteChoice : public testing::TestWithParam<RouteCase> {};

TEST_P(AccessRouteChoice, FollowsTheDriversTheSystemHas)
{
    const RouteCase& c = GetParam();
    const AccessRoute route = chooseAccessRoute(c.path, c.qtDrivers, c.odbcDrivers, c.workingCopyBuilt);
    EXPECT_EQ(route.kind, c.kind);
    if (c.kind == AccessRoute::Kind::Odbc) {
        EXPECT_EQ(route.odbcDriver, c.driverOrReason);
    } else if (c.kind == AccessRoute::Kind::None) {
        EXPECT_TRUE(route.reason.contains(c.driverOrReason)) << route.reason.toStdString();
    }
}

const QStringList kQt = {QStringLiteral("QSQLITE"), QStringLiteral("QODBC")};
const QStringList kQtWithoutOdbc = {QStringLiteral("QSQLITE")};
const QStringList kSystem = {QStringLiteral("SQL Server"), kAccessDriver};

INSTANTIATE_TEST_SUITE_P(
    Drivers, AccessRouteChoice,
    testing::Values(
        RouteCase{"AccessEngine", "a.accdb", kQt, kSystem, false, AccessRoute::Kind::Odbc, kAccessDriver},
        RouteCase{"EngineBeforeWorkingCopy", "a.mdb", kQt, kSystem, true, AccessRoute::Kind::Odbc, kAccessDriver},
        RouteCase{"JetForMdb", "a.MDB", kQt, {kJetDriver}, false, AccessRoute::Kind::Odbc, kJetDriver},
        RouteCase{"JetCannotReadAccdb",
                  "a.accdb",
                  kQt,
                  {kJetDriver},
                  false,
                  AccessRoute::Kind::None,
                  "no Access ODBC driver"},
        RouteCase{"DriverNamesInAnyCase",
                  "a.mdb",
                  kQt,
                  {kAccessDriver.toUpper()},
                  false,
                  AccessRoute::Kind::Odbc,
                  kAccessDriver},
        RouteCase{"NoSystemDriverWorkingCopy", "a.mdb", kQt, {}, true, AccessRoute::Kind::WorkingCopy, {}},
        RouteCase{"NoSystemDriverNoCopy",
                  "C:/data/a.mdb",
                  kQt,
                  {QStringLiteral("SQL Server")},
                  false,
                  AccessRoute::Kind::None,
                  "no Access ODBC driver"},
        RouteCase{"NoQtPluginWorkingCopy", "a.mdb", kQtWithoutOdbc, kSystem, true, AccessRoute::Kind::WorkingCopy, {}},
        RouteCase{"NoQtPluginNoCopy", "a.mdb", kQtWithoutOdbc, kSystem, false, AccessRoute::Kind::None, "qsqlodbc"}),
    [](const testing::TestParamInfo<RouteCase>& routeCase) { return std::string(routeCase.param.name); });

// Only a driver of the other bitness (on 64-bit Windows, a 32-bit one that came with 32-bit Office):
// the program cannot use it, and the message says which bitness it would need.
struct OtherBitnessCase {
    const char* name;
    QString path;
    QStringList qtDrivers;
    QStringList ownDrivers;
    QStringList otherDrivers;
    bool workingCopyBuilt;
    AccessRoute::Kind kind;
    QString told; // a piece of the reason (None) or of the note (WorkingCopy); empty: neither names a bitness
};

class AccessRouteOtherBitness : public testing::TestWithParam<OtherBitnessCase> {};

TEST_P(AccessRouteOtherBitness, NamesTheBitnessOnlyWhenThatIsTheObstacle)
{
    static_assert(sizeof(void*) == 8, "the cases are written for a 64-bit program");
    const OtherBitnessCase& c = GetParam();
    const AccessRoute route = chooseAccessRoute(c.path, c.qtDrivers, c.ownDrivers, c.workingCopyBuilt, c.otherDrivers);
    ASSERT_EQ(route.kind, c.kind);
    const QString said = c.kind == AccessRoute::Kind::WorkingCopy ? route.note : route.reason;
    if (c.told.isEmpty()) {
        EXPECT_FALSE(said.contains(QStringLiteral("-bit"))) << said.toStdString();
    } else {
        EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("this 64-bit program"))) << said.toStdString();
    }
    if (c.kind != AccessRoute::Kind::WorkingCopy) {
        EXPECT_TRUE(route.note.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, AccessRouteOtherBitness,
    testing::Values(
        OtherBitnessCase{"EngineOfOtherBitnessNoCopy",
                         "a.accdb",
                         kQt,
                         {QStringLiteral("SQL Server")},
                         kSystem,
                         false,
                         AccessRoute::Kind::None,
                         "only a 32-bit Access ODBC driver ('" + kAccessDriver + "')"},
        OtherBitnessCase{"JetOfOtherBitnessWorkingCopy",
                         "a.mdb",
                         kQt,
                         {},
                         {kJetDriver},
                         true,
                         AccessRoute::Kind::WorkingCopy,
                         "only a 32-bit Access ODBC driver ('" + kJetDriver + "')"},
        OtherBitnessCase{
            "JetOfOtherBitnessCannotReadAccdb", "a.accdb", kQt, {}, {kJetDriver}, false, AccessRoute::Kind::None, {}},
        OtherBitnessCase{
            "OwnDriverWins", "a.mdb", kQt, {kAccessDriver}, {kAccessDriver}, true, AccessRoute::Kind::Odbc, {}},
        OtherBitnessCase{"OwnDriverWithoutQtPlugin",
                         "a.mdb",
                         kQtWithoutOdbc,
                         {kAccessDriver},
                         {kAccessDriver},
                         false,
                         AccessRoute::Kind::None,
                         {}},
        OtherBitnessCase{
            "NoDriverAnywhereWorkingCopy", "a.mdb", kQt, {}, {}, true, AccessRoute::Kind::WorkingCopy, {}}),
    [](const testing::TestParamInfo<OtherBitnessCase>& c) { return std::string(c.param.name); });

// This build's real route for the small Access fixture: the working copy where libmdb is built in;
// elsewhere (Windows without an Access driver, as under Wine) a message that says why.
TEST(AccessRoute, TheFixtureOpensOrTheRefusalSaysWhy)
{
    Database database;
    const QString path = test::testDataPath(QStringLiteral("brinestore-small.mdb"));
    const AccessRoute route = chooseAccessRoute(path, QSqlDatabase::drivers(), installedOdbcDrivers(),
#ifdef CARTOLIN_ACCESS_WORKING_COPY
                                                true
#else
                                                false
#endif
    );
    if (route.kind == AccessRoute::Kind::None) {
        try {
            database.open(path);
            FAIL() << "the Access file was opened without a route";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), route.reason);
        }
    } else {
        database.open(path);
        EXPECT_TRUE(database.isOpen());
    }
}

} // namespace
} // namespace cartolin
