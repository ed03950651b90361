#include "core/basics/Error.h"
#include "core/database/PostgresAdmin.h"
#include "core/database/PostgresConnection.h"

#include "TestHelpers.h"

#include "core/database/Database.h"

#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace cartolin;

TEST(PostgresUri, ShowingKeepsOnlyUserServerPortAndDatabase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://ana:s3cret@db.example.org:5433/brinestore", "postgresql://ana@db.example.org:5433/brinestore"},
        {"postgresql://ana@db.example.org/brinestore", "postgresql://ana@db.example.org/brinestore"},
        {"postgresql://db.example.org/brinestore", "postgresql://db.example.org/brinestore"},
        {"postgres://ana:p%40ss@host/db?sslmode=require", "postgresql://ana@host/db"},
        // A password holding an unescaped '@' or '/' is still all removed.
        {"postgresql://ana:pa@ss/wd@host:5432/db", "postgresql://ana@host:5432/db"},
        {"postgresql://ana@host/db?password=s3cret&sslmode=disable", "postgresql://ana@host/db"},
        {"postgresql://ana@host/db?PASSWORD=s3cret", "postgresql://ana@host/db"},
        {"postgresql://ana:s3cret@", "postgresql://ana@"},
        // An unescaped '?' in the password (which cannot be read), and a password key written
        // with an escape.
        {"postgresql://ana:S3CR?ET@host/db", "postgresql://ana@..."},
        {"postgresql://ana@host/db?pass%77ord=s3cret&sslmode=disable", "postgresql://ana@host/db"},
        {"postgresql://ana@host/db?sslmode=disable&%70assword=s3cret", "postgresql://ana@host/db"},
        // Only user, server, port and database show, made from the parts.
        {"postgresql://ana@host:5432/db?application_name=x", "postgresql://ana@host:5432/db"},
        {"postgresql://ana%20m@[::1]:5432/brine%20store", "postgresql://ana m@[::1]:5432/brine store"},
        {"postgresql://ana@host/db?password=s3?cret&sslmode=disable", "postgresql://ana@host/db"},
        // What cannot be read shows its user at most.
        {"postgresql://ana@host/db?password=S3@CR", "postgresql://ana@..."},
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

// Whatever is wrong with a URI, the message shows no piece of its password. Each password
// here is made of pieces that appear nowhere else.
TEST(PostgresUri, MalformedUrisAreRefusedWithoutShowingThePassword)
{
    struct Case {
        const char* uri;
        QStringList pieces; // of the password
    };
    const Case cases[] = {
        {"postgresql://ana:Zq7K?Wx9M@host/db", {"Zq7K", "Wx9M"}},
        {"postgresql://ana:Zq7K?sslmode=Wx9M@host/db", {"Zq7K", "Wx9M"}},
        {"postgresql://ana:5432?sslmode=Wx9M@host/db", {"Wx9M"}},
        {"postgresql://ana:Zq7K@Wx9M?Yv3P@host/db", {"Zq7K", "Wx9M", "Yv3P"}},
        {"postgresql://ana:Zq7K/Wx9M?Yv3P@host/db", {"Zq7K", "Wx9M", "Yv3P"}},
        {"postgresql://ana:Zq7K@host:99999/db", {"Zq7K"}},
        {"postgresql://ana:Zq7K@host:port/db", {"Zq7K"}},
        {"postgresql://ana:Zq7K@[::1/db", {"Zq7K"}},
        {"postgresql://ana:Zq7K@h1:5432,h2:5432/db", {"Zq7K"}},
        {"postgresql://ana:Zq7K@host/db?bad-key=1", {"Zq7K"}},
        {"postgresql://ana:Zq7K@host/db?application_name=a;b", {"Zq7K"}},
        {"postgresql://ana@host/db?pass%77ord=Zq7K&bad-key=1", {"Zq7K"}},
        {"postgresql://ana@host/db?pass%77ord=Zq7K;Wx9M&x-y=1", {"Zq7K", "Wx9M"}},
        {"postgresql://ana@host:Zq7K/db?password=Wx9M", {"Wx9M"}},
        {"postgresql://ana@host/db?%20password%20=Zq7K&bad-key=1", {"Zq7K"}},
        {"postgresql://ana@host/db?password=Zq7K@Wx9M", {"Zq7K", "Wx9M"}},
        {"postgresql://ana@host/db?password=Zq7K&sslmode=Wx9M@x", {"Zq7K"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const QString uri = QString::fromUtf8(c.uri);
        EXPECT_TRUE(uriHoldsPassword(uri));
        try {
            parsePostgresUri(uri);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open the PostgreSQL database 'postgresql://ana")))
                << e.message().toStdString();
            for (const QString& piece : c.pieces)
                EXPECT_FALSE(e.message().contains(piece)) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(uriHoldsPassword(QStringLiteral("postgresql://ana@host:5432/db?sslmode=disable")));
    EXPECT_FALSE(uriHoldsPassword(QStringLiteral("/home/ana:x@y/brinestore.sqlite")));
}

TEST(PostgresUri, TimeoutsAndKeepalivesUnlessTheUriSetsThem)
{
    const QStringList defaults = connectionOptions(parsePostgresUri(QStringLiteral("postgresql://ana@host/db")));
    for (const char* option : {"connect_timeout=10", "keepalives=1", "keepalives_idle=30", "keepalives_interval=10",
                               "keepalives_count=3", "tcp_user_timeout=60000", "application_name=cartolin"})
        EXPECT_TRUE(defaults.contains(QString::fromUtf8(option))) << option;

    const QStringList own = connectionOptions(
        parsePostgresUri(QStringLiteral("postgresql://ana@host/db?connect_timeout=3&keepalives_idle=5")));
    EXPECT_TRUE(own.contains(QStringLiteral("connect_timeout='3'")));
    EXPECT_TRUE(own.contains(QStringLiteral("keepalives_idle='5'")));
    EXPECT_FALSE(own.contains(QStringLiteral("connect_timeout=10")));
    EXPECT_FALSE(own.contains(QStringLiteral("keepalives_idle=30")));
    EXPECT_TRUE(own.contains(QStringLiteral("keepalives_count=3")));
}

// A hang ends with a message within a minute unless the URI sets a longer limit; the limit is
// the program's own and never reaches libpq.
TEST(PostgresUri, TheAnswerLimitEndsAHangWithinAMinuteUnlessTheUriSetsIt)
{
    EXPECT_LE(defaultAnswerTimeoutSeconds + cancelGraceSeconds, 60);
    EXPECT_EQ(parsePostgresUri(QStringLiteral("postgresql://ana@host/db")).answerTimeoutSeconds,
              defaultAnswerTimeoutSeconds);
    const PostgresUri own =
        parsePostgresUri(QStringLiteral("postgresql://ana@host/db?answer_timeout=5&sslmode=disable"));
    EXPECT_EQ(own.answerTimeoutSeconds, 5);
    EXPECT_FALSE(connectionOptions(own).join(QLatin1Char(' ')).contains(QLatin1String("answer_timeout")));
    for (const char* bad : {"0", "-3", "ten", "", "86401"}) {
        const QString message = test::errorOf([&] {
            parsePostgresUri(QStringLiteral("postgresql://ana@host/db?answer_timeout=%1").arg(QLatin1String(bad)));
        });
        EXPECT_TRUE(message.contains(QLatin1String("answer_timeout must be a whole number of seconds")))
            << bad << ": " << message.toStdString();
    }
}

// Every shape a password can take in a URI, against a server that refuses the connection and,
// when the test server runs, a database that does not exist on it: no three characters in a row
// of the password, as written or as decoded, show in the message, which names user, server, port
// and database whenever the URI can be read.
TEST(PostgresFailures, NoPieceOfAPasswordShowsWhateverTheUriLooksLike)
{
    struct Case {
        const char* userInfo; // before the '@'
        const char* query;    // after the database name
        QStringList secrets;  // as written in the URI
        bool readable;
    };
    const Case cases[] = {
        {"ana:Zq7K;Wx9M", "", {"Zq7K;Wx9M"}, true},
        {"ana:Zq7K#Wx9M", "", {"Zq7K#Wx9M"}, true},
        {"ana:Zq7K Wx9M", "", {"Zq7K Wx9M"}, true},
        {"ana:Zq7K/Wx9M", "", {"Zq7K/Wx9M"}, true},
        {"ana:Zq7K%3FWx9M%26Yv3P%25", "", {"Zq7K%3FWx9M%26Yv3P%25"}, true},
        {"ana:Zq7K?Wx9M", "", {"Zq7K?Wx9M"}, false},
        {"ana:Zq7K@Wx9M?Yv3P", "", {"Zq7K@Wx9M?Yv3P"}, false},
        {"ana", "?password=Zq7K?Wx9M", {"Zq7K?Wx9M"}, true},
        {"ana", "?password=Zq7K??ETpw", {"Zq7K??ETpw"}, true},
        {"ana", "?password=Zq7K&WxqM", {"Zq7K&WxqM"}, true},
        {"ana", "?password=Zq7K&Wx9M", {"Zq7K&Wx9M"}, false},
        {"ana", "?password=Zq7K&Wx9M=Yv3P", {"Zq7K&Wx9M=Yv3P"}, false},
        {"ana", "?password=Zq7K&sslmode=WxqMv", {"Zq7K&sslmode=WxqMv"}, true},
        {"ana", "?password=Zq7K%Wx9M", {"Zq7K%Wx9M"}, true},
        {"ana", "?password=Zq7K=Wx9M", {"Zq7K=Wx9M"}, true},
        {"ana", "?password=Zq7K#Wx9M", {"Zq7K#Wx9M"}, true},
        {"ana", "?password=Zq7K Wx9M", {"Zq7K Wx9M"}, true},
        {"ana", "?password=Zq7K%26Wx9M%3FYv3P", {"Zq7K%26Wx9M%3FYv3P"}, true},
        {"ana", "?password=Zq7K@Wx9M", {"Zq7K@Wx9M"}, false},
        {"ana", "?sslmode=disable&password=Zq7K?Wx9M&connect_timeout=3", {"Zq7K?Wx9M"}, true},
        {"ana:Zq7K", "?password=Wx9M", {"Zq7K", "Wx9M"}, true},
        {"ana", "&password=Zq7K", {"Zq7K"}, false},
    };
    QList<std::pair<QString, int>> servers = {{QStringLiteral("127.0.0.1"), 1}};
    if (const QString server = qEnvironmentVariable("CARTOLIN_TEST_PG_URI"); !server.isEmpty()) {
        const PostgresUri parts = parsePostgresUri(server);
        servers.append(
            {parts.host.isEmpty() ? QStringLiteral("127.0.0.1") : parts.host, parts.port > 0 ? parts.port : 5432});
    }
    for (const auto& [host, port] : servers)
        for (const Case& c : cases) {
            const QString uri = QStringLiteral("postgresql://%1@%2:%3/no_such_db%4")
                                    .arg(QString::fromUtf8(c.userInfo), host)
                                    .arg(port)
                                    .arg(QString::fromUtf8(c.query));
            SCOPED_TRACE(uri.toStdString());
            Database db;
            const QString message = test::errorOf([&] { db.open(uri); });
            for (const QString& shown : {message, redactUri(uri)})
                for (const QString& secret : c.secrets)
                    for (const QString& written : {secret, QUrl::fromPercentEncoding(secret.toUtf8())})
                        for (qsizetype i = 0; i + 3 <= written.size(); ++i)
                            EXPECT_FALSE(shown.contains(written.mid(i, 3)))
                                << written.mid(i, 3).toStdString() << " in " << shown.toStdString();
            EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open the PostgreSQL database 'postgresql://ana")))
                << message.toStdString();
            if (c.readable) {
                EXPECT_TRUE(message.contains(QStringLiteral("'postgresql://ana@%1:%2/no_such_db'").arg(host).arg(port)))
                    << message.toStdString();
            }
        }
}

#ifdef Q_OS_UNIX
// A server that takes the connection but never answers: the open fails after the connect
// timeout, with a message, instead of waiting for ever.
TEST(PostgresUri, AServerThatNeverAnswersFailsAfterTheTimeout)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0); // the system completes connections; no one reads them
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);

    const QString uri =
        QStringLiteral("postgresql://ana:Zq7K@127.0.0.1:%1/db?connect_timeout=2").arg(ntohs(address.sin_port));
    QElapsedTimer waited;
    waited.start();
    Database db;
    const QString message = test::errorOf([&] { db.open(uri); });
    EXPECT_LT(waited.elapsed(), 30000);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open the PostgreSQL database 'postgresql://ana@127.0.0.1:")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("timeout"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Zq7K")));
    ::close(listener);
}
#endif

TEST(PostgresUri, AnotherDatabaseOnTheSameServer)
{
    EXPECT_EQ(uriWithDatabase(QStringLiteral("postgresql://ana@127.0.0.1:5999/main?sslmode=disable"),
                              QStringLiteral("other")),
              QStringLiteral("postgresql://ana@127.0.0.1:5999/other?sslmode=disable"));
    EXPECT_EQ(uriWithDatabase(QStringLiteral("postgresql://ana:pa/ss@host"), QStringLiteral("other")),
              QStringLiteral("postgresql://ana:pa/ss@host/other"));
}
