/*
 * Exercises the Database class against real SQLite files: bound parameters, reading rows by name
 * and by position, scalar lookups, transactions, closing, and the messages thrown when a statement
 * or an open is refused. The DatabaseOnFile fixture gives each test a fresh schema in its own
 * temporary folder, so tests share no rows. Failures are caught as text through test::errorOf and
 * checked for the purpose or path they must name. The open tests build bad files case by case, and
 * on Unix also pipes, links, devices and sockets, with a helper thread so that a blocking read
 * cannot hang the run.
 */
#include "TestDatabases.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/SchemaSetup.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace cartolin;

namespace {

// A new, empty Brinestore database on a temporary SQLite file, open.
class DatabaseOnFile : public ::testing::Test {
  protected:
    // Each test gets a new folder, so the path is unique and the database starts with the schema
    // but no rows. A fatal ASSERT here skips the test body, so no file is made in an unusable
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("brinestore.sqlite"));
        // The schema is made before opening because open refuses a file that lacks the expected
        // tables, as the DatabaseOpen cases show.
        createSqliteDatabase(path);
        db.open(path);
    }

    // The id and name are bound as parameters, so quotes in a name reach the table unchanged. The
    // third field is the purpose that a refusal message will name.
    void insertPromoter(int id, const QString& name)
    {
        db.execute({QStringLiteral("INSERT INTO Promotores (Promotor_ID, Nome) VALUES (?, ?)"),
                    {id, name},
                    QStringLiteral("adding a promoter")});
    }

    // Declared before db, so it is destroyed after it: members are destroyed in reverse order, and
    // the folder and its file outlive the Database object.
    QTemporaryDir dir;
    QString path;
    Database db;
};

} // namespace

TEST_F(DatabaseOnFile, EmptyFieldsComeBackAsNullAndFilledOnesAsTheirValues)
{
    // An empty QVariant is bound for Unidades; the read below expects it back as an invalid
    // QVariant.
    db.execute({QStringLiteral("INSERT INTO Parametros (Parametro_ID, Nome, Unidades) VALUES (?, ?, ?)"),
                {QStringLiteral("pH"), QStringLiteral("pH"), QVariant()},
                QStringLiteral("adding a parameter")});
    db.execute({QStringLiteral("INSERT INTO Pontos (Ponto_ID, Nome, Latitude, ProfundidadeMaxima) VALUES (?, ?, ?, ?)"),
                {7, QStringLiteral("Açude"), 40.125, QVariant()},
                QStringLiteral("adding a point")});

    // A string parameter binds like the integer one below. The inserted rows are read back on the
    // same connection.
    Result parameter = db.execute({QStringLiteral("SELECT * FROM Parametros WHERE Parametro_ID = ?"),
                                   {QStringLiteral("pH")},
                                   QStringLiteral("reading a parameter")});
    ASSERT_FALSE(parameter.eof());
    EXPECT_EQ(parameter.field(QStringLiteral("Nome")).toString(), QStringLiteral("pH"));
    // A NULL column reads back as an invalid QVariant, not as an empty string.
    EXPECT_FALSE(parameter.field(QStringLiteral("Unidades")).isValid());

    Result point =
        db.execute({QStringLiteral("SELECT * FROM Pontos WHERE Ponto_ID = ?"), {7}, QStringLiteral("reading a point")});
    ASSERT_FALSE(point.eof());
    EXPECT_DOUBLE_EQ(point.field(QStringLiteral("Latitude")).toDouble(), 40.125);
    EXPECT_FALSE(point.field(QStringLiteral("ProfundidadeMaxima")).isValid());
    // Not an error, so LatitudeMilitar is a column of Pontos; the insert left it out, and it reads
    // as invalid.
    EXPECT_FALSE(point.field(QStringLiteral("LatitudeMilitar")).isValid());
}

TEST_F(DatabaseOnFile, CountIsReadByPositionAndQuotedNamesAreStoredAndFoundAsTheyAre)
{
    const QString quoted = QStringLiteral("Câmara d'Água");
    insertPromoter(1, quoted);
    insertPromoter(2, QStringLiteral("UMEK"));
    insertPromoter(3, QStringLiteral("Câmara d''Água")); // a doubled quote is another name

    // Seen by the next statement on the same connection, with no commit in between.
    Result count = db.execute({QStringLiteral("SELECT COUNT(*) AS CountTotalRecords FROM Promotores WHERE Nome = ?"),
                               {quoted},
                               QStringLiteral("counting promoters")});
    ASSERT_FALSE(count.eof());
    // COUNT(*) is read at position 0 despite its alias. Only the name with a single quote matches,
    // so the count is 1, not 2.
    EXPECT_EQ(count.column(0).toInt(), 1);

    Result row = db.execute(
        {QStringLiteral("SELECT * FROM Promotores WHERE Nome = ?"), {quoted}, QStringLiteral("reading a promoter")});
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.field(QStringLiteral("Promotor_ID")).toInt(), 1);
    EXPECT_EQ(row.field(QStringLiteral("Nome")).toString(), quoted);
    // Only one row matches, so a single moveNext reaches the end.
    row.moveNext();
    EXPECT_TRUE(row.eof());
}

TEST_F(DatabaseOnFile, AScalarTellsNoRowFromANullField)
{
    insertPromoter(1, QStringLiteral("UMEK"));
    db.execute({QStringLiteral("INSERT INTO Promotores (Promotor_ID, Nome) VALUES (?, ?)"),
                {2, QVariant()},
                QStringLiteral("adding a promoter without a name")});
    // scalar returns an optional. It is empty when no row comes back, and present but invalid when
    // the row's field is NULL.
    const auto nameOf = [this](int id) {
        return db.scalar(
            {QStringLiteral("SELECT Nome FROM Promotores WHERE Promotor_ID = ?"), {id}, QStringLiteral("reading")});
    };
    EXPECT_EQ(nameOf(1), QVariant(QStringLiteral("UMEK")));
    ASSERT_TRUE(nameOf(2).has_value());
    EXPECT_FALSE(nameOf(2)->isValid());
    EXPECT_EQ(nameOf(3), std::nullopt);
    // value_or(0) would apply only with no row. COUNT always yields one row, here 2.
    EXPECT_EQ(db.scalar({QStringLiteral("SELECT COUNT(*) FROM Promotores"), {}, QStringLiteral("counting")})
                  .value_or(0)
                  .toInt(),
              2);
    // A refused statement fails with its purpose, as execute() does.
    EXPECT_TRUE(test::errorOf([this] {
                    db.scalar({QStringLiteral("SELECT COUNT(*) FROM Nowhere"), {}, QStringLiteral("counting nothing")});
                }).contains(QStringLiteral("counting nothing")));
}

TEST_F(DatabaseOnFile, ReadingPastTheEndOrAnUnknownColumnIsAnError)
{
    insertPromoter(1, QStringLiteral("UMEK"));
    Result none = db.execute({QStringLiteral("SELECT * FROM Promotores WHERE Nome = ?"),
                              {QStringLiteral("PELVA")},
                              QStringLiteral("reading a promoter")});
    // No promoter is named PELVA, so eof holds at once. Reading a field or a column then throws,
    // and the field's message names it.
    EXPECT_TRUE(none.eof());
    EXPECT_TRUE(
        test::errorOf([&] { none.field(QStringLiteral("Promotor_ID")); }).contains(QStringLiteral("Promotor_ID")));
    EXPECT_FALSE(test::errorOf([&] { none.column(0); }).isEmpty());

    Result one = db.execute({QStringLiteral("SELECT * FROM Promotores"), {}, QStringLiteral("reading promoters")});
    // With a row present, a name the table lacks is an error naming it, unlike the NULL column
    // read as invalid above.
    EXPECT_TRUE(
        test::errorOf([&] { one.field(QStringLiteral("Sistema_Nome")); }).contains(QStringLiteral("Sistema_Nome")));
}

TEST_F(DatabaseOnFile, RefusedStatementsNameTheirPurpose)
{
    insertPromoter(1, QStringLiteral("UMEK"));
    const QString purpose = QStringLiteral("reading the tide tables");

    // Refused when prepared (no such table), and when run (a key that is taken).
    EXPECT_TRUE(test::errorOf([&] {
                    // Fails when prepared, because the table does not exist.
                    db.execute({QStringLiteral("SELECT * FROM Mares"), {}, purpose});
                }).contains(purpose));
    EXPECT_TRUE(test::errorOf([&] {
                    // Split into prepare, bind and run so that the failure comes at run, on
                    // Promotor_ID 1, which is already taken.
                    QSqlQuery query =
                        db.prepare(QStringLiteral("INSERT INTO Promotores (Promotor_ID, Nome) VALUES (?, ?)"), purpose);
                    query.addBindValue(1);
                    query.addBindValue(QStringLiteral("PELVA"));
                    db.run(query, purpose);
                }).contains(purpose));

    // The refused insert left nothing behind and the connection goes on working.
    Result count = db.execute({QStringLiteral("SELECT COUNT(*) FROM Promotores"), {}, QStringLiteral("counting")});
    // Still 1: the refused insert added no row, and the connection answers after two refusals.
    EXPECT_EQ(count.column(0).toInt(), 1);
}

TEST_F(DatabaseOnFile, RolledBackChangesAreGoneAndCommittedOnesStay)
{
    db.beginTransaction();
    insertPromoter(1, QStringLiteral("UMEK"));
    db.rollback();
    db.beginTransaction();
    insertPromoter(2, QStringLiteral("PELVA"));
    db.commit();
    // Closing and reopening reads from the file, so only what was committed can show.
    db.close();

    db.open(path);
    // ORDER BY puts ids in order, so a leftover UMEK with id 1 would come before PELVA.
    Result rows = db.execute(
        {QStringLiteral("SELECT Nome FROM Promotores ORDER BY Promotor_ID"), {}, QStringLiteral("reading promoters")});
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.field(QStringLiteral("Nome")).toString(), QStringLiteral("PELVA"));
    rows.moveNext();
    EXPECT_TRUE(rows.eof());
}

TEST_F(DatabaseOnFile, ClosedDatabaseRefusesStatements)
{
    db.close();
    // After close, execute throws with the statement's purpose instead of running.
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(test::errorOf([&] {
                    db.execute({QStringLiteral("SELECT * FROM Promotores"), {}, QStringLiteral("reading promoters")});
                }).contains(QStringLiteral("reading promoters")));
}

TEST(DatabaseOpen, FailuresNameTheFileAndWhatIsWrong)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // Each case makes a path that open must refuse, and the text its message must hold beside the
    // path.
    struct Case {
        const char* name;
        std::function<QString()> make; // makes the file, returns its path
        QString expected;              // besides the path, the message must hold this
    };
    const Case cases[] = {
        {"missing file", [&] { return dir.filePath(QStringLiteral("nowhere.sqlite")); },
         QStringLiteral("no such file")},
        {"text file",
         [&] {
             const QString path = dir.filePath(QStringLiteral("notes.txt"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Amostras de Janeiro\n");
             return path;
         },
         QStringLiteral("not an SQLite")},
        {"folder", [&] { return dir.path(); }, QStringLiteral("folder")},
        {"damaged SQLite file",
         [&] {
             const QString path = dir.filePath(QStringLiteral("damaged.sqlite"));
             createSqliteDatabase(path);
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(100); // past the header, into the list of tables
             // 2,000 bytes of one repeated value overwrite the table list but leave the header, so
             // the message must say malformed.
             file.write(QByteArray(2000, '\x5a'));
             return path;
         },
         QStringLiteral("malformed")},
        {"SQLite file lacking one table",
         [&] {
             const QString path = dir.filePath(QStringLiteral("partial.sqlite"));
             createSqliteDatabase(path);
             // Every table is in place but one, so the message must name the missing table.
             test::runSql(path, QStringLiteral("DROP TABLE ShapesCampanhas"));
             return path;
         },
         QStringLiteral("ShapesCampanhas")},
        {"SQLite file of another program",
         [&] {
             const QString path = dir.filePath(QStringLiteral("other.sqlite"));
             // A valid SQLite file without this program's tables. The message must name Amostras,
             // one of the tables looked for.
             test::runSql(path, QStringLiteral("CREATE TABLE Receitas (Nome TEXT)"));
             return path;
         },
         QStringLiteral("Amostras")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Database per case, so one failed open leaves no state for the next. After every
        // refusal it must not be open.
        const QString path = c.make();
        Database db;
        const QString message = test::errorOf([&] { db.open(path); });
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        EXPECT_FALSE(db.isOpen());
    }
}

#ifdef Q_OS_UNIX
// A pipe, a device or a socket is refused before it is read: a pipe that no one writes to would
// block the reading for ever.
TEST(DatabaseOpen, OnlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.sqlite"));
    const QString accessFifo = dir.filePath(QStringLiteral("fifo.mdb"));
    const QString link = dir.filePath(QStringLiteral("link.sqlite"));
    // The second FIFO's name ends in .mdb, so a refusal must come for more than one file ending.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(accessFifo).constData(), 0600), 0);
    // The link's target is a FIFO, so the link must be refused too.
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString socketPath = dir.filePath(QStringLiteral("socket.sqlite"));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // sun_path must hold the name and a terminating zero. address was zero-filled, so the copy
    // without the terminator still ends in one.
    ASSERT_LT(static_cast<std::size_t>(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), static_cast<std::size_t>(socketName.size()));
    // Binding creates the socket file at the path.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // Should the refusal fail, a writer comes after a while, so the test fails instead of hanging.
    std::atomic<bool> done = false;
    // Waits up to 100 tenths, ten seconds, or until done. It then opens each FIFO for writing
    // without blocking, which frees a reader stuck in open, and closes it at once so the reader
    // sees end of file.
    std::thread unblocker([&] {
        for (int tenths = 0; tenths < 100 && !done; ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const QString& path : {fifo, accessFifo})
            if (const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    });
    for (const QString& path : {fifo, accessFifo, link, QStringLiteral("/dev/null"), socketPath}) {
        SCOPED_TRACE(path.toStdString());
        Database db;
        // The message must match exactly, with the path, for every kind of non-regular file.
        EXPECT_EQ(test::errorOf([&] { db.open(path); }).toStdString(),
                  QStringLiteral("Cannot open the database '%1': it is not a regular file but a pipe, a device or a "
                                 "socket.")
                      .arg(path)
                      .toStdString());
    }
    // Ends the waiting loop early, so join returns within a tenth of a second once every open has
    // been refused.
    done = true;
    unblocker.join();
    ::close(socketFd);
}
#endif
