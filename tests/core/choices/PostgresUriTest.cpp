#include "choices/Error.h"
#include "choices/PostgresAdmin.h"
#include "choices/PostgresConnection.h"

#include <gtest/gtest.h>

using namespace cartolin;

TEST(PostgresUri, RedactingDropsThePasswordWhereverItStands)
{
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://ana:s3cret@db.example.org:5433/brinestore", "postgresql://ana@db.example.org:5433/brinestore"},
        {"postgresql://ana@db.example.org/brinestore", "postgresql://ana@db.example.org/brinestore"},
        {"postgresql://db.example.org/brinestore", "postgresql://db.example.org/brinestore"},
        {"postgres://ana:p%40ss@host/db?sslmode=require", "postgres://ana@host/db?sslmode=require"},
        // A password holding an unescaped '@' or '/' is still all removed.
        {"postgresql://ana:pa@ss/wd@host:5432/db", "postgresql://ana@host:5432/db"},
        {"postgresql://ana@host/db?password=s3cret&sslmode=disable", "postgresql://ana@host/db?sslmode=disable"},
        {"postgresql://ana@host/db?PASSWORD=s3cret", "postgresql://ana@host/db"},
        {"postgresql://ana:s3cret@", "postgresql://ana@"},
        {"/home/ana/brinestore.sqlite", "/home/ana/brinestore.sqlite"},
    };
    for (const auto& [uri, shown] : cases)
        EXPECT_EQ(redactUri(QString::fromUtf8(uri)), QString::fromUtf8(shown)) << uri;
}

TEST(PostgresUri, PartsAreReadAndUnescaped)
{
    const PostgresUri full =
        parsePostgresUri(QStringLiteral("postgresql://ana%20m:p%40ss%3Aword@db.example.org:6543/brine%20store"
                                        "?sslmode=require&connect_timeout=3"));
    EXPECT_EQ(full.user, QStringLiteral("ana m"));
    EXPECT_EQ(full.password, QStringLiteral("p@ss:word"));
    EXPECT_EQ(full.host, QStringLiteral("db.example.org"));
    EXPECT_EQ(full.port, 6543);
    EXPECT_EQ(full.databaseName, QStringLiteral("brine store"));
    ASSERT_EQ(full.options.size(), 2);
    EXPECT_EQ(full.options[0], std::make_pair(QStringLiteral("sslmode"), QStringLiteral("require")));
    EXPECT_EQ(full.options[1], std::make_pair(QStringLiteral("connect_timeout"), QStringLiteral("3")));

    const PostgresUri bare = parsePostgresUri(QStringLiteral("postgresql:///brinestore"));
    EXPECT_TRUE(bare.user.isEmpty());
    EXPECT_TRUE(bare.password.isEmpty());
    EXPECT_TRUE(bare.host.isEmpty());
    EXPECT_EQ(bare.port, -1);
    EXPECT_EQ(bare.databaseName, QStringLiteral("brinestore"));

    const PostgresUri v6 = parsePostgresUri(QStringLiteral("postgresql://[::1]:5432/db?password=x%26y"));
    EXPECT_EQ(v6.host, QStringLiteral("::1"));
    EXPECT_EQ(v6.port, 5432);
    EXPECT_EQ(v6.password, QStringLiteral("x&y"));
    EXPECT_TRUE(v6.options.isEmpty());
}

TEST(PostgresUri, MalformedUrisAreRefusedWithoutShowingThePassword)
{
    const char* const cases[] = {
        "postgresql://ana:s3cret@host:99999/db",     "postgresql://ana:s3cret@host:port/db",
        "postgresql://ana:s3cret@[::1/db",           "postgresql://ana:s3cret@h1:5432,h2:5432/db",
        "postgresql://ana:s3cret@host/db?bad-key=1", "postgresql://ana:s3cret@host/db?application_name=a;b",
    };
    for (const char* uri : cases) {
        try {
            parsePostgresUri(QString::fromUtf8(uri));
            ADD_FAILURE() << "accepted " << uri;
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().contains(QStringLiteral("s3cret"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("postgresql://ana@"))) << e.message().toStdString();
        }
    }
}

TEST(PostgresUri, AnotherDatabaseOnTheSameServer)
{
    EXPECT_EQ(uriWithDatabase(QStringLiteral("postgresql://ana@127.0.0.1:5999/main?sslmode=disable"),
                              QStringLiteral("other")),
              QStringLiteral("postgresql://ana@127.0.0.1:5999/other?sslmode=disable"));
    EXPECT_EQ(uriWithDatabase(QStringLiteral("postgresql://ana:pa/ss@host"), QStringLiteral("other")),
              QStringLiteral("postgresql://ana:pa/ss@host/other"));
}
