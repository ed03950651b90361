/*
 * Runs one statement and hands out its rows one at a time, by one of two paths chosen in the
 * constructor. When built with CARTOLIN_SQLITE_ROWS, the connection's driver handle is a sqlite3
 * pointer and every value binds plainly, the statement is prepared, bound and stepped through
 * sqlite3 into statement_. Otherwise a forward-only QSqlQuery is run and kept in query_. Whether
 * query_ is set decides the path for every later call. The typed accessors give values only on the
 * sqlite3 path; through Qt they give nothing and value() must be used.
 */
#include "core/database/RowWalk.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

#ifdef CARTOLIN_SQLITE_ROWS
#include <sqlite3.h>
#endif

namespace cartolin {

// On PostgreSQL the rows come one by one from the server: each may wait for it, and a connection
// lost on the way ends the walk with its reason, not as if the rows had run out.
bool RowWalk::nextThroughQt()
{
    if (db_->awaitServer([&] { return query_->next(); }))
        return true;
    // QSqlQuery::next() returns false both at the end of the rows and on failure; only a valid
    // lastError tells them apart.
    if (query_->lastError().isValid()) {
        db_->noteFailure(query_->lastError().text());
        throwStatementError(purpose_, *query_);
    }
    return false;
}

RowWalk::RowWalk(Database& db, const QString& text, const QVariantList& values, const QString& purpose)
    : purpose_(purpose), db_(&db), watch_(db.watch())
{
    // The direct path is tried only for these kinds, and any false from prepareOnSqlite falls back
    // to Qt.
    if ((db.kind() == Database::Kind::SQLite || db.kind() == Database::Kind::Access) &&
        prepareOnSqlite(db, text, values))
        return;
    QSqlQuery query = db.prepare(text, purpose);
    // Forward-only keeps Qt from caching rows already read.
    query.setForwardOnly(true);
    for (const QVariant& value : values)
        query.addBindValue(value);
    db.run(query, purpose);
    // query_ is set only after the statement ran, so on the Qt path every accessor sees an
    // executed query.
    query_ = std::move(query);
}

#ifdef CARTOLIN_SQLITE_ROWS

namespace {

// Whether every value binds on SQLite as Qt's driver would bind it.
bool bindsPlainly(const QVariantList& values)
{
    // A null value of any type passes. A non-null bool or QByteArray returns false, so Qt's driver
    // binds it instead.
    for (const QVariant& value : values) {
        switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            break;
        default:
            if (!value.isNull())
                return false;
        }
    }
    return true;
}

} // namespace

bool RowWalk::prepareOnSqlite(Database& db, const QString& text, const QVariantList& values)
{
    const QVariant handle = db.handle().driver()->handle();
    // The cast below is sound only once the handle's type name is checked to be sqlite3*.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !bindsPlainly(values))
        return false;
    handle_ = *static_cast<sqlite3* const*>(handle.constData());
    // A null handle also falls back to Qt rather than failing.
    if (!handle_)
        return false;
    Database::checkStatement(text);
    // The length is in bytes: a text of 10 UTF-16 units is passed as 20.
    if (sqlite3_prepare16_v2(handle_, text.utf16(), static_cast<int>(text.size() * 2), &statement_, nullptr) !=
        SQLITE_OK)
        fail("Unable to execute statement");
    // SQLite numbers parameters from 1, so the first value binds to index 1.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        int bound = SQLITE_OK;
        if (value.isNull())
            bound = sqlite3_bind_null(statement_, i + 1);
        else if (value.typeId() == QMetaType::QString) {
            const QString string = value.toString();
            // SQLITE_TRANSIENT makes SQLite copy the text, since string is destroyed at the end of
            // this block.
            bound = sqlite3_bind_text16(statement_, i + 1, string.utf16(), static_cast<int>(string.size() * 2),
                                        SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Double)
            bound = sqlite3_bind_double(statement_, i + 1, value.toDouble());
        else
            bound = sqlite3_bind_int64(statement_, i + 1, value.toLongLong());
        if (bound != SQLITE_OK)
            fail("Unable to bind parameters");
    }
    return true;
}

RowWalk::~RowWalk()
{
    sqlite3_finalize(statement_);
    if (query_)
        Database::release(*query_, watch_);
}

bool RowWalk::next()
{
    if (query_)
        return nextThroughQt();
    const int stepped = sqlite3_step(statement_);
    if (stepped == SQLITE_ROW)
        return true;
    // Any code other than SQLITE_ROW or SQLITE_DONE is an error and throws with SQLite's message.
    if (stepped != SQLITE_DONE)
        fail("Unable to fetch row");
    return false;
}

int RowWalk::indexOf(QLatin1String name) const
{
    if (query_)
        return query_->record().indexOf(name);
    const int columns = sqlite3_column_count(statement_);
    // The first column whose name matches wins.
    for (int i = 0; i < columns; ++i)
        if (QLatin1String(sqlite3_column_name(statement_, i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowWalk::value(int column) const
{
    if (query_)
        return query_->value(column);
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT:
        return QVariant(QString(static_cast<const QChar*>(sqlite3_column_text16(statement_, column)),
                                sqlite3_column_bytes16(statement_, column) / 2));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                                   sqlite3_column_bytes(statement_, column)));
    default:
        return QVariant();
    }
}

std::optional<QStringView> RowWalk::text(int column) const
{
    if (query_ || sqlite3_column_type(statement_, column) != SQLITE_TEXT)
        return std::nullopt;
    const auto* characters = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
    // The view points into SQLite's own buffer, which the next step or another conversion of this
    // column replaces.
    return QStringView(characters, sqlite3_column_bytes16(statement_, column) / 2);
}

std::optional<QByteArrayView> RowWalk::asciiText(int column) const
{
    if (query_ || sqlite3_column_type(statement_, column) != SQLITE_TEXT)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const QByteArrayView text(bytes, sqlite3_column_bytes(statement_, column));
    // A byte of 0x80 or above means a non-ASCII character, so the value is refused rather than
    // passed on as bytes.
    if (!bytes || std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    return text;
}

std::optional<double> RowWalk::realNumber(int column) const
{
    if (query_ || sqlite3_column_type(statement_, column) != SQLITE_FLOAT)
        return std::nullopt;
    return sqlite3_column_double(statement_, column);
}

std::optional<qint64> RowWalk::wholeNumber(int column) const
{
    if (query_ || sqlite3_column_type(statement_, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(statement_, column);
}

bool RowWalk::isNull(int column) const
{
    if (query_)
        return query_->isNull(column);
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

void RowWalk::fail(const char* driverText) const
{
    // SQLite's message comes first and the step that failed second, e.g. "... Unable to fetch
    // row".
    const QString reason = QString::fromUtf8(sqlite3_errmsg(handle_)) + QLatin1Char(' ') + QLatin1String(driverText);
    throw Error(QStringLiteral("The database refused a statement while %1: %2").arg(purpose_, reason));
}

#else

// Without the direct path, the constructor always sets query_ unless it throws, so the calls below
// dereference it unchecked.
bool RowWalk::prepareOnSqlite(Database&, const QString&, const QVariantList&)
{
    return false;
}

RowWalk::~RowWalk()
{
    // Rows not read yet are drained from the server, under its deadline.
    if (query_)
        Database::release(*query_, watch_);
}

bool RowWalk::next()
{
    return nextThroughQt();
}

int RowWalk::indexOf(QLatin1String name) const
{
    return query_->record().indexOf(name);
}

QVariant RowWalk::value(int column) const
{
    return query_->value(column);
}

// Nothing is read directly in this build; value() gives every column.
std::optional<QStringView> RowWalk::text(int) const
{
    return std::nullopt;
}

std::optional<QByteArrayView> RowWalk::asciiText(int) const
{
    return std::nullopt;
}

std::optional<qint64> RowWalk::wholeNumber(int) const
{
    return std::nullopt;
}

std::optional<double> RowWalk::realNumber(int) const
{
    return std::nullopt;
}

bool RowWalk::isNull(int column) const
{
    return query_->isNull(column);
}

void RowWalk::fail(const char*) const
{
    // No SQLite message exists in this build, so only the purpose is named.
    throw Error(QStringLiteral("The database refused a statement while %1.").arg(purpose_));
}

#endif

} // namespace cartolin
