#include "core/database/ReadSnapshot.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace cartolin {

namespace {

enum class Engine { SQLite, PostgreSQL, Other };

Engine engineOf(Database& db)
{
    const QString driver = db.handle().driverName();
    if (driver == QLatin1String("QSQLITE"))
        return Engine::SQLite;
    if (driver == QLatin1String("QPSQL"))
        return Engine::PostgreSQL;
    return Engine::Other;
}

QString reasonOf(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

// Runs one of the snapshot's own statements; an empty text when it worked, else why not.
QString runStatement(Database& db, const QString& text)
{
    QSqlQuery query(db.handle());
    if (!db.awaitServer([&] { return query.exec(text); }))
        return reasonOf(query.lastError());
    return {};
}

} // namespace

ReadSnapshot::ReadSnapshot(Database& db) : db_(db)
{
    QString failure;
    switch (engineOf(db)) {
    case Engine::SQLite:
        // A deferred transaction takes no lock until it reads: the first read fixes the view.
        failure = runStatement(db, QStringLiteral("BEGIN DEFERRED TRANSACTION"));
        if (failure.isEmpty()) {
            open_ = true;
            failure = runStatement(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        }
        break;
    case Engine::PostgreSQL:
        failure = runStatement(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        open_ = failure.isEmpty();
        break;
    case Engine::Other:
        // A driver of its own (Access through ODBC): the best it offers is a transaction.
        if (!db.handle().transaction())
            failure = reasonOf(db.handle().lastError());
        open_ = failure.isEmpty();
        break;
    }
    if (!failure.isEmpty()) {
        if (open_)
            runStatement(db, QStringLiteral("ROLLBACK"));
        open_ = false;
        throw Error(
            QStringLiteral("Cannot read a consistent view of the database '%1': %2").arg(db.displayName(), failure));
    }
}

ReadSnapshot::~ReadSnapshot()
{
    if (!open_ || !db_.isOpen())
        return;
    // Nothing was written: ending it either way releases the view and its locks. A server that
    // does not answer ends it itself (the connection is shut); nothing is left to report.
    try {
        if (engineOf(db_) == Engine::Other)
            db_.handle().rollback();
        else
            runStatement(db_, QStringLiteral("ROLLBACK"));
    } catch (const Error&) {
    }
}

} // namespace cartolin
