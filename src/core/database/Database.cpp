#include "core/database/Database.h"

#include "core/basics/Error.h"
#include "core/database/Backends.h"
#include "core/database/IntactFiles.h"
#include "core/database/PageCheck.h"
#include "core/database/Schema.h"
#include "core/database/ServerWatch.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace cartolin {

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("cartolin-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool hasSqliteHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}
} // namespace

void throwStatementError(const QString& purpose, const QSqlQuery& query)
{
    const QString reason = query.lastError().text().trimmed();
    throw Error(QStringLiteral("The database refused a statement while %1: %2")
                    .arg(purpose.isEmpty() ? QStringLiteral("working") : purpose,
                         reason.isEmpty() ? QStringLiteral("unknown error") : reason));
}

// ---- Result ----

Result::Result(QSqlQuery query, const Database& db) : query_(std::move(query)), watch_(db.watch()) {}

Result::~Result()
{
    Database::release(query_, watch_);
}

bool Result::eof() const
{
    return !query_.isValid();
}

void Result::moveNext()
{
    query_.next();
}

int Result::indexOf(const QString& name) const
{
    return query_.record().indexOf(name);
}

QVariant Result::field(const QString& name) const
{
    if (eof())
        throw Error(QStringLiteral("No row to read the column '%1' from.").arg(name));
    const int position = indexOf(name);
    if (position < 0)
        throw Error(QStringLiteral("The result has no column '%1'.").arg(name));
    return column(position);
}

QVariant Result::column(int position) const
{
    if (eof())
        throw Error(QStringLiteral("No row to read from."));
    const QVariant value = query_.value(position);
    return value.isNull() ? QVariant() : value;
}

// ---- Database ----

Database::Database() : connectionName_(nextConnectionName()) {}

Database::~Database()
{
    close();
}

QStringList Database::requiredTables()
{
    return table::all();
}

void Database::open(const QString& source, const std::function<void(int, int)>& progress)
{
    close();
    // A pipe or a device would be opened and read like a file, and a pipe with no writer blocks
    // that for ever: only regular files (or links to them) are data sources.
    if (const QFileInfo info(source);
        !isPostgresUri(source) && !source.isEmpty() && info.exists() && !info.isDir() && !info.isFile())
        throw Error(QStringLiteral("Cannot open the database '%1': it is not a regular file but a pipe, a device or "
                                   "a socket.")
                        .arg(source));
    if (isPostgresUri(source))
        openPostgres(*this, source);
    else if (looksLikeAccessFile(source))
        openAccessCopy(*this, source, progress);
    else
        openSqlite(source, progress);

    const QStringList missing = missingTables();
    if (!missing.isEmpty()) {
        const QString name = displayName_;
        close();
        throw Error(QStringLiteral("'%1' is not a Brinestore database: it has no table %2.")
                        .arg(name, missing.join(QStringLiteral(", "))));
    }
}

void Database::openSqlite(const QString& path, const std::function<void(int, int)>& progress)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir())
        throw Error(QStringLiteral("Cannot open the database '%1': it is a folder, not a file.").arg(path));
    if (path.isEmpty() || !info.isFile())
        throw Error(QStringLiteral("Cannot open the database '%1': no such file.").arg(path));
    if (!hasSqliteHeader(path))
        throw Error(QStringLiteral("Cannot open the database '%1': it is not an SQLite, Access or PostgreSQL database.")
                        .arg(path));

    // Taken before the connection opens: opening may make the write-ahead log, which closing removes.
    const QString stamp = sqliteFileStamp(path);
    IntactFiles intact;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path);
    // Wait for a short lock rather than fail at once when another program is writing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw Error(QStringLiteral("Cannot open the database '%1': %2").arg(path, reason));
    }
    // SQLite reads the file only when asked: read its list of tables now, so that a damaged file
    // is reported as damaged and not as a database that lacks the Brinestore tables.
    QString damage;
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
            damage = probe.lastError().text().trimmed();
            if (damage.isEmpty())
                damage = QStringLiteral("the file cannot be read");
        }
    }
    // A damaged page is not always met by the statements of a run, and some damage reads as
    // fewer rows rather than as an error: every page is checked, here (about a fifth of a second
    // for 12 MB, seconds for gigabytes, with progress told meanwhile), unless this very file was
    // found intact before and has not changed since.
    if (damage.isEmpty() && !intact.known(path, stamp)) {
        damage = checkEveryPage(path, progress);
        if (damage.isEmpty())
            intact.remember(path, stamp);
    }
    if (!damage.isEmpty()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw Error(QStringLiteral("Cannot open the database '%1': %2").arg(path, damage));
    }
    adopt(db, Kind::SQLite, false, path);
}

void Database::adopt(QSqlDatabase db, Kind kind, bool readOnly, const QString& displayName)
{
    db_ = std::move(db);
    kind_ = kind;
    readOnly_ = readOnly;
    readOnlyNote_.clear();
    displayName_ = displayName;
    lostReason_.clear();
}

void Database::watchServer(std::unique_ptr<ServerWatch> watch)
{
    watch_ = std::move(watch);
}

bool Database::awaitServer(const std::function<bool()>& call)
{
    if (kind_ == Kind::PostgreSQL && !db_.isOpen())
        throw Error(notOpenMessage());
    if (!watch_)
        return call();
    try {
        return watch_->await(call);
    } catch (const Error& e) {
        noteFailure(e.message());
        throw;
    }
}

void Database::release(QSqlQuery& query, const std::weak_ptr<ServerWatch>& watch)
{
    const std::shared_ptr<ServerWatch> current = watch.lock();
    if (!current)
        return;
    try {
        current->await([&] {
            query = QSqlQuery();
            return true;
        });
    } catch (const Error&) {
    }
}

void Database::noteFailure(const QString& reason)
{
    if (kind_ != Kind::None && !db_.isOpen() && lostReason_.isEmpty())
        lostReason_ = reason.simplified();
}

QString Database::notOpenMessage() const
{
    if (kind_ == Kind::None)
        return QStringLiteral("The database is not open.");
    // The server's reason stays with the connection, also when the driver met it while
    // dropping a statement and said nothing.
    if (watch_ && watch_->gaveUp())
        return watch_->timeoutMessage();
    QString reason = lostReason_;
    if (reason.isEmpty() && watch_)
        reason = watch_->connectionError().simplified();
    if (reason.isEmpty())
        reason = QStringLiteral("the server ended the connection");
    return QStringLiteral("The connection to the database '%1' was lost: %2").arg(displayName_, reason);
}

bool Database::isOpen() const
{
    return kind_ != Kind::None && (kind_ == Kind::PostgreSQL ? db_.isValid() : db_.isOpen());
}

void Database::close()
{
    watch_.reset();
    lostReason_.clear();
    if (db_.isValid()) {
        const QString name = db_.connectionName();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    kind_ = Kind::None;
    readOnly_ = false;
    readOnlyNote_.clear();
}

QStringList Database::missingTables()
{
    QStringList present;
    for (const QString& name : db_.tables())
        present << name.toLower();
    QStringList missing;
    for (const QString& name : requiredTables())
        if (!present.contains(name.toLower()))
            missing << name;
    return missing;
}

Result Database::execute(const Statement& statement)
{
    QSqlQuery query = prepare(statement.text, statement.purpose);
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    run(query, statement.purpose);
    query.next();
    return Result(std::move(query), *this);
}

std::optional<QVariant> Database::scalar(const Statement& statement)
{
    const Result result = execute(statement);
    if (result.eof())
        return std::nullopt;
    return result.column(0);
}

QSqlQuery Database::prepare(const QString& text, const QString& purpose)
{
    if (!isOpen())
        throw Error(lostReason_.isEmpty() ? QStringLiteral("The database is not open (%1).").arg(purpose)
                                          : notOpenMessage());
    QSqlQuery query(db_);
    // On PostgreSQL a forward-only query fetches row by row, and any other statement on the
    // connection drops the rows not yet read; a buffered result keeps them.
    query.setForwardOnly(kind_ != Kind::PostgreSQL);
    if (!awaitServer([&] { return query.prepare(text); })) {
        noteFailure(query.lastError().text());
        throwStatementError(purpose, query);
    }
    return query;
}

namespace {
Database::FaultCheck& faultCheck()
{
    static Database::FaultCheck check;
    return check;
}
} // namespace

void Database::setFaultCheck(FaultCheck check)
{
    faultCheck() = std::move(check);
}

void Database::checkStatement(const QString& text)
{
    if (faultCheck())
        faultCheck()(text);
}

void Database::run(QSqlQuery& query, const QString& purpose)
{
    checkStatement(query.lastQuery());
    if (!awaitServer([&] { return query.exec(); })) {
        noteFailure(query.lastError().text());
        throwStatementError(purpose, query);
    }
}

void Database::beginTransaction()
{
    if (faultCheck())
        faultCheck()(QStringLiteral("BEGIN"));
    if (!awaitServer([&] { return db_.transaction(); })) {
        noteFailure(db_.lastError().text());
        throw Error(QStringLiteral("Cannot start a transaction on '%1': %2").arg(displayName_, db_.lastError().text()));
    }
}

void Database::commit()
{
    if (faultCheck())
        faultCheck()(QStringLiteral("COMMIT"));
    if (!awaitServer([&] { return db_.commit(); })) {
        noteFailure(db_.lastError().text());
        throw Error(QStringLiteral("Cannot commit to '%1': %2").arg(displayName_, db_.lastError().text()));
    }
}

void Database::rollback()
{
    try {
        awaitServer([&] { return db_.rollback(); });
    } catch (const Error&) {
    }
}

} // namespace cartolin
