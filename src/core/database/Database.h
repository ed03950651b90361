#pragma once

#include "core/database/Statement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace cartolin {

class Database;
class ServerWatch;

// A forward-reading result, positioned on its first row when it is returned.
class Result {
  public:
    Result(QSqlQuery query, const Database& db);
    // Ending a statement on PostgreSQL is a request to the server too (its prepared form is
    // dropped there), made under the connection's deadline.
    ~Result();
    Result(const Result&) = default;
    Result& operator=(const Result&) = delete;

    bool eof() const;
    void moveNext();

    // The value of a named column in the current row; a Null (invalid) QVariant for an empty field.
    // Throws Error when the result is past its end or has no such column.
    QVariant field(const QString& name) const;
    // A column by its position (0 is the first); counts are read this way.
    QVariant column(int position) const;
    // Position of a named column, for loops that read many rows; -1 when there is none.
    int indexOf(const QString& name) const;

  private:
    QSqlQuery query_;
    std::weak_ptr<ServerWatch> watch_; // expired once the database is closed
};

// The one connection to a Brinestore database. Created empty, opened on a data source, closed at
// the end. Which kind of database a data source names is decided in one place, open().
class Database {
  public:
    enum class Kind { None, SQLite, Access, PostgreSQL };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens a data source: a postgresql:// URI, an Access file (.mdb/.accdb), or an SQLite file.
    // Fails with an Error naming the source (never a password) and what is wrong, including a
    // database that lacks one of the tables the program reads.
    // progress, when given, is told (done, total) while a long open (an Access copy, the check of
    // every page of an SQLite file) runs; a total of 0 when how far it is cannot be told.
    void open(const QString& source, const std::function<void(int, int)>& progress = {});
    // True from open() to close(). A connection the server ended stays open in this sense: its
    // next statement fails with the server's reason (see notOpenMessage()).
    bool isOpen() const;
    void close();
    // What to tell the user when the database is not open: the server's own reason when a
    // connection to it was lost (ended by the server, or given up when it stopped answering).
    QString notOpenMessage() const;

    Kind kind() const { return kind_; }
    // True for a working copy (an Access file read into memory): nothing can be recorded in it.
    bool isReadOnly() const { return readOnly_; }
    // Why a read-only database was not opened for writing, when the user can change that (a driver
    // of the wrong bitness); empty otherwise. Told with the message that shapes cannot be recorded.
    QString readOnlyNote() const { return readOnlyNote_; }
    void setReadOnlyNote(const QString& note) { readOnlyNote_ = note; }
    // The data source as it may be shown to the user: a URI without its password.
    QString displayName() const { return displayName_; }

    // Runs a statement. A query's result is positioned on its first row.
    Result execute(const Statement& statement);
    // The first column of the first row of a query (a Null QVariant for an empty field); none when
    // the query gives no row. The result is read and dropped at once, so no statement stays open
    // (across a commit, for one).
    std::optional<QVariant> scalar(const Statement& statement);
    // Prepares a statement text for a loop that binds and runs it many times.
    QSqlQuery prepare(const QString& text, const QString& purpose);
    // Runs a prepared query, turning a failure into an Error naming the purpose.
    void run(QSqlQuery& query, const QString& purpose);

    void beginTransaction();
    void commit();
    // Best effort: a failure is not reported (the caller is usually failing already).
    void rollback();

    // Runs one request to the server, call, and returns what it returns. On PostgreSQL the
    // request has a deadline: an Error says so when the server does not answer in time. Every
    // statement run on the connection goes through here.
    bool awaitServer(const std::function<bool()>& call);
    // Keeps the reason of a failed request that left the connection closed, for notOpenMessage().
    void noteFailure(const QString& reason);
    // The deadline of the connection's requests, for results and walks that end their statement
    // when they go (possibly after the database); none when the connection has none.
    std::weak_ptr<ServerWatch> watch() const { return watch_; }
    // Drops a query (on PostgreSQL, a request to the server) under watch, when it is still there;
    // never throws.
    static void release(QSqlQuery& query, const std::weak_ptr<ServerWatch>& watch);
    // Puts the requests of a PostgreSQL connection under a deadline (see ServerWatch).
    void watchServer(std::unique_ptr<ServerWatch> watch);

    QSqlDatabase& handle() { return db_; }

    // The tables every Brinestore database must hold.
    static QStringList requiredTables();
    // The names of required tables that the open database lacks (case-insensitive match).
    QStringList missingTables();

    // A check run before every statement, the start of a transaction ("BEGIN") and a commit
    // ("COMMIT") with its text; an Error it throws fails that step as the database would. Tests
    // set it to make a chosen step fail; the program never does.
    using FaultCheck = std::function<void(const QString& text)>;
    static void setFaultCheck(FaultCheck check);
    // Runs that check for a statement run other than through run() (see RowWalk).
    static void checkStatement(const QString& text);

    // Used by the backends that fill the connection themselves (Access copy, PostgreSQL).
    void adopt(QSqlDatabase db, Kind kind, bool readOnly, const QString& displayName);

  private:
    void openSqlite(const QString& path, const std::function<void(int, int)>& progress);

    QString connectionName_;
    QSqlDatabase db_;
    Kind kind_ = Kind::None;
    bool readOnly_ = false;
    QString readOnlyNote_;
    QString displayName_;
    QString lostReason_;
    std::shared_ptr<ServerWatch> watch_;
};

// Fails with an Error saying what went wrong with a statement.
[[noreturn]] void throwStatementError(const QString& purpose, const QSqlQuery& query);

} // namespace cartolin
