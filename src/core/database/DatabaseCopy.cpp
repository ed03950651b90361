/*
 * Copies every row of the tables that table::all() lists from one open Database into another, and
 * builds a whole new SQLite or PostgreSQL database from a source path or URI. convertDatabase
 * checks the target and opens the source. It then either builds an SQLite file through
 * buildSqliteDatabase or creates the PostgreSQL schema in convertIntoPostgres. Both paths end in
 * copyBrinestoreTables, inside one transaction on the target that is rolled back on any exception.
 * copyBrinestoreTables counts all rows first so that progress has a total, then runs copyTable per
 * table. copyTable adds missing columns to the target, turns each value into a portable form with
 * targetValue and inserts the rows in batches.
 */
#include "core/database/DatabaseCopy.h"

#include "core/basics/Error.h"
#include "core/database/Backends.h"
#include "core/database/Database.h"
#include "core/database/PostgresConnection.h"
#include "core/database/Schema.h"
#include "core/database/SchemaSetup.h"
#include "core/database/SqlScript.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <vector>

namespace cartolin {

namespace {

// What a column holds, as far as choosing its type in another kind of database goes.
enum class ValueClass { Integer, Real, Text, Date, Time, DateTime, Blob };

bool isSqlite(Database& db)
{
    // The backend is told by the Qt SQL driver name of the connection, so any other driver counts
    // as neither backend.
    return db.handle().driverName() == QLatin1String("QSQLITE");
}

bool isPostgres(Database& db)
{
    return db.handle().driverName() == QLatin1String("QPSQL");
}

QString quoted(const QString& identifier)
{
    // Doubles each embedded double quote and wraps the result in double quotes: a"b becomes
    // "a""b".
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A column name as a statement on target names it: PostgreSQL keeps the names of our schema in
// lower case (they were created unquoted), so a quoted name must be lower case to match.
QString columnName(Database& target, const QString& name)
{
    return quoted(isPostgres(target) ? name.toLower() : name);
}

// SQLite's rules for a declared type, plus the date and time names our schema uses.
ValueClass classOfDeclared(const QString& declared)
{
    const QString type = declared.trimmed().toUpper();
    if (type == QLatin1String("DATE"))
        return ValueClass::Date;
    if (type == QLatin1String("TIME"))
        return ValueClass::Time;
    if (type == QLatin1String("DATETIME") || type.startsWith(QLatin1String("TIMESTAMP")))
        return ValueClass::DateTime;
    // INT is tested before the text names, so 'BIGINT' and 'INTEGER' give Integer, 'VARCHAR(20)'
    // falls to Text, and 'DOUBLE' or 'NUMERIC' reach Real at the end.
    if (type.contains(QLatin1String("INT")))
        return ValueClass::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return ValueClass::Text;
    // A column declared with no type can hold anything, so it is carried as a blob, which is the
    // affinity SQLite gives it.
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return ValueClass::Blob;
    return ValueClass::Real;
}

ValueClass classOfField(const QSqlField& field)
{
    // Used for sources other than SQLite, where the driver reports a Qt type per column. Bool maps
    // to Integer because targetValue writes booleans as 1 or 0, and any type not listed, strings
    // included, becomes Text.
    switch (field.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ValueClass::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueClass::Real;
    case QMetaType::QDate:
        return ValueClass::Date;
    case QMetaType::QTime:
        return ValueClass::Time;
    case QMetaType::QDateTime:
        return ValueClass::DateTime;
    case QMetaType::QByteArray:
        return ValueClass::Blob;
    default:
        return ValueClass::Text;
    }
}

QString typeFor(Database& target, ValueClass value)
{
    const bool pg = isPostgres(target);
    // On SQLite each name maps back through classOfDeclared to the same class (REAL reaches its
    // final Real case). On PostgreSQL, BIGINT lets 64-bit integers fit.
    switch (value) {
    case ValueClass::Integer:
        return pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    case ValueClass::Real:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ValueClass::Date:
        return QStringLiteral("DATE");
    case ValueClass::Time:
        return QStringLiteral("TIME");
    case ValueClass::DateTime:
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    case ValueClass::Blob:
        return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    case ValueClass::Text:
        break;
    }
    return QStringLiteral("TEXT");
}

// One source column: its name as the source reports it, and the class that picks its type if the
// target must add it.
struct SourceColumn {
    QString name;
    ValueClass value;
};

// The columns of a table in source, in order, with what they hold.
std::vector<SourceColumn> sourceColumns(Database& source, const QString& table)
{
    std::vector<SourceColumn> columns;
    if (isSqlite(source)) {
        QSqlQuery query(source.handle());
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
            throwStatementError(QStringLiteral("reading the columns of %1").arg(table), query);
        while (query.next())
            columns.push_back({query.value(1).toString(), classOfDeclared(query.value(2).toString())});
        return columns;
    }
    // A query matching no row still carries the result's record, so names and Qt types are read
    // without fetching data.
    QSqlQuery query(source.handle());
    if (!source.awaitServer([&] { return query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)); }))
        throwStatementError(QStringLiteral("reading the columns of %1").arg(table), query);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        columns.push_back({record.fieldName(i), classOfField(record.field(i))});
    return columns;
}

// Names only, as the target reports them. PostgreSQL reports unquoted names in lower case, so
// copyTable compares them case-insensitively.
QStringList targetColumnNames(Database& target, const QString& table)
{
    QSqlQuery query(target.handle());
    if (!target.awaitServer([&] { return query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)); }))
        throwStatementError(QStringLiteral("reading the columns of %1").arg(table), query);
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// A value as the target stores it. Days and times go as the texts every backend reads the same
// way ('YYYY-MM-DD', 'HH:MM:SS', 'YYYY-MM-DD HH:MM:SS'): a bound QTime or QDateTime would carry
// milliseconds into SQLite, and a time zone into PostgreSQL.
QVariant targetValue(const QVariant& value)
{
    // A null of any type stays a plain null, so the target stores NULL, not an empty text or a
    // zero date.
    if (value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        // Milliseconds are written only when present: 08:30:00.250 gives '08:30:00.250', and 08:30
        // gives '08:30:00'.
        return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.toString(moment.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                    : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
        // Booleans become 1 or 0, matching the Integer class that classOfField gives them.
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

qint64 rowCount(Database& source, const QString& table)
{
    // When scalar yields no value, the table counts as 0 rows in the progress total.
    return source
        .scalar({QStringLiteral("SELECT COUNT(*) FROM %1").arg(table),
                 {},
                 QStringLiteral("counting the rows of %1").arg(table)})
        .value_or(0)
        .toLongLong();
}

void copyTable(Database& source, Database& target, const QString& table, qint64& done, qint64 total,
               const CopyProgress& progress)
{
    // done runs across all tables, so progress counts rows of the whole copy, not of one table.
    const QString purpose = QStringLiteral("copying the table %1 into '%2'").arg(table, target.displayName());
    const std::vector<SourceColumn> columns = sourceColumns(source, table);
    const QStringList present = targetColumnNames(target, table);
    QStringList names;
    QStringList marks;
    // Each source column is matched to the target case-insensitively. One the target lacks is
    // added with a type picked from its class, so every source column lands somewhere. names keeps
    // source order, which the positional read below depends on.
    for (const SourceColumn& column : columns) {
        const bool known = std::any_of(present.begin(), present.end(), [&](const QString& name) {
            return name.compare(column.name, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            QSqlQuery add(target.handle());
            if (!add.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                              .arg(table, columnName(target, column.name), typeFor(target, column.value))))
                throwStatementError(purpose, add);
        }
        names << columnName(target, column.name);
        marks << QStringLiteral("?");
    }
    // With no source columns there is nothing to insert, and no INSERT with an empty column list
    // is built.
    if (columns.empty())
        return;

    const int count = static_cast<int>(columns.size());
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Builds one INSERT with rowsAtOnce placeholder groups: 3 columns and 2 rows give VALUES (?,
    // ?, ?), (?, ?, ?).
    auto insertOf = [&](int rowsAtOnce) {
        QStringList values;
        for (int i = 0; i < rowsAtOnce; ++i)
            values << row;
        return target.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                  .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                              purpose);
    };
    // A server is a round trip away: rows go to it in batches. SQLite takes them one by one.
    const int batch = isPostgres(target) ? std::clamp(4000 / count, 1, 200) : 1;
    // batch keeps each statement near 4000 bound values: 30 columns give 133 rows, 10 columns give
    // 400 clamped to 200, and over 4000 columns give 1. single serves SQLite and the leftover
    // rows; many exists only when batch exceeds 1.
    QSqlQuery single = insertOf(1);
    QSqlQuery many = batch > 1 ? insertOf(batch) : QSqlQuery();
    QVariantList pending;
    pending.reserve(batch * count);
    // pending holds the values of whole rows, in order. flush(false) sends only full batches,
    // while flush(true) also drains the rest row by row through single. For example, 450 rows at
    // batch 200 go as two batch statements and 50 single inserts.
    auto flush = [&](bool all) {
        while (pending.size() >= qsizetype(batch) * count || (all && !pending.isEmpty())) {
            const bool whole = batch > 1 && pending.size() >= qsizetype(batch) * count;
            QSqlQuery& insert = whole ? many : single;
            const int values = whole ? batch * count : count;
            for (int i = 0; i < values; ++i)
                insert.bindValue(i, pending.at(i));
            target.run(insert, purpose);
            // values is always a multiple of count, so removing from the front keeps pending
            // starting at a row boundary.
            pending.remove(0, values);
        }
    };

    // Read by position: SELECT * gives the columns in the order their names were read.
    QSqlQuery rows(source.handle());
    rows.setForwardOnly(true);
    if (!source.awaitServer([&] { return rows.exec(QStringLiteral("SELECT * FROM %1").arg(table)); }))
        throwStatementError(QStringLiteral("reading the table %1 of '%2'").arg(table, source.displayName()), rows);
    const QString phase = QStringLiteral("copying %1").arg(table);
    // The loop ends both after the last row and on a read error. The lastError check after the
    // final flush tells these apart, so rows read before an error are inserted and then the whole
    // transaction is undone by the caller.
    while (source.awaitServer([&] { return rows.next(); })) {
        for (int i = 0; i < count; ++i)
            pending << targetValue(rows.value(i));
        flush(false);
        ++done;
        // Reported every 200 rows counted over all tables.
        if (progress && done % 200 == 0)
            progress(done, total, phase);
    }
    flush(true);
    if (rows.lastError().isValid())
        throwStatementError(QStringLiteral("reading the table %1 of '%2'").arg(table, source.displayName()), rows);
}

// The next Shape_ID PostgreSQL gives follows the largest one copied.
void moveShapeSequence(Database& target)
{
    // The third argument to setval is false when Shapes is empty, so the next number is 1.
    // Otherwise the next number is the largest plus one: a largest of 57 gives 58.
    target.execute({QStringLiteral("SELECT setval(pg_get_serial_sequence('shapes', 'shape_id'), "
                                   "COALESCE(MAX(Shape_ID), 1), MAX(Shape_ID) IS NOT NULL) FROM Shapes"),
                    {},
                    QStringLiteral("setting the next shape number")});
}

// Compares in lower case, as PostgreSQL lists unquoted names, and returns the names as
// table::all() spells them, in its order.
QStringList brinestoreTablesIn(Database& db)
{
    QStringList present;
    for (const QString& name : db.handle().tables())
        present << name.toLower();
    QStringList found;
    for (const QString& name : table::all())
        if (present.contains(name.toLower()))
            found << name;
    return found;
}

void convertIntoPostgres(Database& source, const QString& targetUri, const CopyProgress& progress, qint64& copied)
{
    Database target;
    connectPostgres(target, targetUri);
    const QStringList existing = brinestoreTablesIn(target);
    // Any schema table already present stops the conversion before anything is written, and the
    // error names every one found.
    if (!existing.isEmpty())
        throw Error(QStringLiteral("The PostgreSQL database '%1' already holds Brinestore tables (%2): convert into an "
                                   "empty database.")
                        .arg(target.displayName(), existing.join(QStringLiteral(", "))));
    // Tables and rows in one transaction: a failure leaves the database empty, as it was.
    target.beginTransaction();
    try {
        // The schema script is run one statement at a time, each checked, before any row is
        // copied. copyTable then finds every table and adds only the columns the schema lacks.
        for (const QString& statement : splitSqlScript(schemaScript(Database::Kind::PostgreSQL))) {
            QSqlQuery query(target.handle());
            if (!target.awaitServer([&] { return query.exec(statement); }))
                throwStatementError(QStringLiteral("creating the Brinestore tables in '%1'").arg(target.displayName()),
                                    query);
        }
        copied = copyBrinestoreTables(source, target, progress);
        target.commit();
    } catch (...) {
        // On PostgreSQL, creating tables is transactional, so this rollback removes the created
        // tables as well as the rows. The exception is then passed on unchanged.
        target.rollback();
        throw;
    }
}

} // namespace

qint64 copyBrinestoreTables(Database& source, Database& target, const CopyProgress& progress)
{
    // One COUNT per table up front gives progress a fixed total from the first report.
    qint64 total = 0;
    for (const QString& table : table::all())
        total += rowCount(source, table);
    qint64 done = 0;
    if (progress)
        progress(0, total, QStringLiteral("copying"));
    for (const QString& table : table::all())
        copyTable(source, target, table, done, total, progress);
    // The copy writes Shape_ID values explicitly, which does not advance PostgreSQL's serial
    // sequence.
    if (isPostgres(target))
        moveShapeSequence(target);
    if (progress)
        progress(done, total, QStringLiteral("copied"));
    // done is the number of rows read and inserted, since any failure throws before this line.
    return done;
}

qint64 convertDatabase(const QString& source, const QString& target, const CopyProgress& progress)
{
    // Checks run before the source is opened: a blank target, then, for targets that are not URIs,
    // a file that looksLikeAccessFile accepts, then any existing file.
    if (target.trimmed().isEmpty())
        throw Error(QStringLiteral("No target database was given."));
    const bool intoPostgres = isPostgresUri(target);
    if (!intoPostgres && looksLikeAccessFile(target))
        throw Error(QStringLiteral("Cannot convert into '%1': Access files are only read. Name a new SQLite file or "
                                   "a postgresql:// URI.")
                        .arg(QDir::toNativeSeparators(target)));
    if (!intoPostgres && QFileInfo::exists(target))
        throw Error(
            QStringLiteral("Cannot convert into '%1': the file exists already.").arg(QDir::toNativeSeparators(target)));

    Database from;
    // The source's open reports int counts, which are passed on under a fixed phase name.
    from.open(source, [&](int done, int total) {
        if (progress)
            progress(done, total, QStringLiteral("reading the Access file"));
    });

    qint64 copied = 0;
    if (intoPostgres) {
        convertIntoPostgres(from, target, progress, copied);
    } else {
        // buildSqliteDatabase hands the new database to this callback, where the copy runs in one
        // transaction that is rolled back and rethrown on failure.
        buildSqliteDatabase(target, [&](Database& into) {
            into.beginTransaction();
            try {
                copied = copyBrinestoreTables(from, into, progress);
                into.commit();
            } catch (...) {
                into.rollback();
                throw;
            }
        });
    }
    // Closed here only when the copy succeeded; an exception skips this line.
    from.close();
    return copied;
}

} // namespace cartolin
