/*
 * Builds a database from the SQL script fixture, then checks that it opens and holds the expected
 * count of Analises rows.
 */
#include "TestDatabases.h"

#include "core/database/Database.h"

#include <gtest/gtest.h>

using namespace cartolin;

TEST(FixtureLoad, SqlTwinOpensAsBrinestoreDatabase)
{
    QTemporaryDir dir;
    Database db;
    db.open(test::makeSqliteFromScript(dir));
    Result count = db.execute({QStringLiteral("SELECT COUNT(*) AS n FROM Analises"), {}, QStringLiteral("counting")});
    EXPECT_EQ(count.column(0).toInt(), 384);
}
