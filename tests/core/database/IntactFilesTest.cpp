#include "core/database/IntactFiles.h"
#include "TestDatabases.h"
#include "TestHelpers.h"
#include "core/database/Database.h"
#include "core/database/PageCheck.h"
#include "core/database/SchemaSetup.h"

#include "core/basics/Error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace cartolin;

namespace {

// A database with a table of 2,000 notes; as if written a minute ago, so it may be remembered.
QString makeSettledDatabase(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    createSqliteDatabase(path);
    test::runSql(path, QStringLiteral("CREATE TABLE Notas (Texto TEXT); "
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                      "INSERT INTO Notas SELECT printf('nota %d', i) FROM n;"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    return path;
}

// Zeroes the file's last page, a page of the notes: the list of tables still reads, only a check of
// every page finds the damage.
void zeroLastPage(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray header = file.read(100);
    const int pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(file.seek(file.size() - pageSize));
    ASSERT_EQ(file.write(QByteArray(pageSize, '\0')), pageSize);
    file.flush();
    // Damage that keeps the file's time: only its change time and identity tell.
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
}

} // namespace

TEST(IntactFiles, AFileUnchangedSinceItsCheckIsKnownAndAnyChangeMakesItUnknown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IntactFiles memory(dir.filePath(QStringLiteral("cache/intact-databases")));
    struct Change {
        const char* name;
        std::function<void(const QString&)> apply;
    };
    const Change changes[] = {
        {"a row added",
         [](const QString& path) { test::runSql(path, QStringLiteral("DELETE FROM Notas WHERE rowid = 7")); }},
        {"a page damaged, the time kept", zeroLastPage},
        {"replaced by a copy of itself",
         [](const QString& path) {
             ASSERT_TRUE(QFile::copy(path, path + QStringLiteral(".copy")));
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + QStringLiteral(".copy"), path));
         }},
        {"a write-ahead log beside it",
         [](const QString& path) {
             QFile wal(path + QStringLiteral("-wal"));
             ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
             wal.write(QByteArray(32, '\1'));
         }},
    };
    int n = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const QString path = makeSettledDatabase(dir, QStringLiteral("db%1.sqlite").arg(++n));
        const QString stamp = sqliteFileStamp(path);
        ASSERT_FALSE(stamp.isEmpty());
        EXPECT_FALSE(memory.known(path, stamp));
        memory.remember(path, stamp);
        EXPECT_TRUE(memory.known(path, sqliteFileStamp(path)));
        change.apply(path);
        EXPECT_FALSE(memory.known(path, sqliteFileStamp(path)));
    }

    // A file written a moment ago is not remembered yet; neither is a file that is not SQLite's.
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    createSqliteDatabase(fresh);
    memory.remember(fresh, sqliteFileStamp(fresh));
    EXPECT_FALSE(memory.known(fresh, sqliteFileStamp(fresh)));
    EXPECT_TRUE(sqliteFileStamp(dir.filePath(QStringLiteral("nowhere.sqlite"))).isEmpty());

    // A memory that cannot be written is only a loss of time.
    IntactFiles nowhere(dir.filePath(QStringLiteral("fresh.sqlite/cannot/be")));
    const QString settled = makeSettledDatabase(dir, QStringLiteral("settled.sqlite"));
    nowhere.remember(settled, sqliteFileStamp(settled));
    EXPECT_FALSE(nowhere.known(settled, sqliteFileStamp(settled)));
}

#ifdef Q_OS_UNIX
// Opening checks every page of a file it has not found intact before, and only of such a file.
TEST(IntactFiles, OpeningChecksEveryPageUnlessTheVeryFileWasFoundIntact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    IntactFiles memory;

    // An intact file is remembered by its first open.
    const QString intact = makeSettledDatabase(dir, QStringLiteral("intact.sqlite"));
    {
        Database db;
        db.open(intact);
    }
    EXPECT_TRUE(memory.known(intact, sqliteFileStamp(intact)));

    // A damaged one is refused, and not remembered.
    const QString damaged = makeSettledDatabase(dir, QStringLiteral("damaged.sqlite"));
    zeroLastPage(damaged);
    EXPECT_TRUE(test::errorOf([&] { Database().open(damaged); }).contains(QStringLiteral("damaged")));
    EXPECT_FALSE(memory.known(damaged, sqliteFileStamp(damaged)));

    // The damage of a remembered file whose stamp is unchanged goes unseen: that is the saving, and
    // why the stamp holds everything a change moves. Once the file is written, it is checked again.
    const QString remembered = makeSettledDatabase(dir, QStringLiteral("remembered.sqlite"));
    zeroLastPage(remembered);
    memory.remember(remembered, sqliteFileStamp(remembered));
    EXPECT_NO_THROW(Database().open(remembered));
    {
        QFile file(remembered);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(0);
        file.write(file.peek(1));
    }
    EXPECT_TRUE(test::errorOf([&] { Database().open(remembered); }).contains(QStringLiteral("damaged")));

    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}
#endif

// The check of every page runs beside the caller, which is told how far it is while it waits:
// the pages of the file in all where they can be counted, never more read than there are. What
// the check finds, or a failure of its statement, refuses the file, which is then not remembered.
TEST(PageCheck, TellsProgressWhileItRunsAndRefusesWhatItFinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    IntactFiles memory;
    struct Case {
        const char* name;
        std::function<void(const QString&)> harm; // done to the file before it is opened
        bool refuseStatement;                     // the check fails as the database would
        QString expected;                         // in the message; empty: the file opens
    };
    const Case cases[] = {
        {"intact", [](const QString&) {}, false, {}},
        {"a page zeroed", zeroLastPage, false, QStringLiteral("the file is damaged")},
        {"the check refused", [](const QString&) {}, true, QStringLiteral("disk I/O error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeSettledDatabase(dir, QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        c.harm(path);
        // The check is slowed, as on a large file, so that the caller waits for it.
        setBeforePageCheck([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (c.refuseStatement)
                throw Error(QStringLiteral("disk I/O error"));
        });
        const int pages = static_cast<int>(QFileInfo(path).size() / 4096);
        int told = 0;
        bool withinPages = true;
        QString message;
        try {
            Database().open(path, [&](int done, int total) {
                ++told;
                withinPages = withinPages && done >= 0 && done <= total && (total == pages || total == 0);
            });
        } catch (const Error& error) {
            message = error.message();
        }
        setBeforePageCheck({});
        EXPECT_GE(told, 3);
        EXPECT_TRUE(withinPages);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_TRUE(memory.known(path, sqliteFileStamp(path)));
        } else {
            EXPECT_TRUE(message.contains(path) && message.contains(c.expected)) << message.toStdString();
            EXPECT_FALSE(memory.known(path, sqliteFileStamp(path)));
        }
    }
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}
