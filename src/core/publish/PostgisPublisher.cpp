/*
 * Publishes a finished shapefile to PostGIS over one reused libpq connection. connect() builds a
 * connection string from the parsed URI, checks for PostGIS and creates the schema when it is
 * absent. publish() connects if needed and reads the .shp and .dbf through shapelib with custom
 * file hooks. It streams every record as binary COPY into a table with a digest-based temporary
 * name, which in the same transaction gets a spatial index and replaces any earlier table, so a
 * failure rolls everything back. Without CARTOLIN_PUBLISH_POSTGIS, both calls only throw.
 */
#include "core/publish/PostgisPublisher.h"

#include "core/basics/Error.h"
#include "core/database/PostgresConnection.h"
#include "core/publish/CopyRows.h"
#include "core/strings/Windows1252.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#ifdef CARTOLIN_PUBLISH_POSTGIS
#include <cstdio>
#include <libpq-fe.h>
#include <shapefil.h>
#endif

namespace cartolin {

namespace {

// A value of a libpq connection string, between single quotes.
QString conninfoValue(const QString& value)
{
    QString text = value;
    // Backslashes are doubled before quotes are escaped; in the other order, the backslash added
    // before each quote would be doubled too. For example, it's becomes 'it\'s'.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The connection's own parameters (server, port, database, user), without a password.
QStringList serverParameters(const PostgresUri& parts)
{
    QStringList parameters;
    // An empty part, or a port of 0, is left out entirely, so libpq falls back to its own defaults
    // for it.
    if (!parts.host.isEmpty())
        parameters << QStringLiteral("host=") + conninfoValue(parts.host);
    if (parts.port > 0)
        parameters << QStringLiteral("port=%1").arg(parts.port);
    if (!parts.databaseName.isEmpty())
        parameters << QStringLiteral("dbname=") + conninfoValue(parts.databaseName);
    if (!parts.user.isEmpty())
        parameters << QStringLiteral("user=") + conninfoValue(parts.user);
    return parameters;
}

} // namespace

QString PostgisPublisher::target() const
{
    return QStringLiteral("%1 schema %2").arg(redactUri(uri_), schema_);
}

QString PostgisPublisher::passwordlessConnection() const
{
    // The URI's extra options follow the server parameters, each quoted the same way; the password
    // is never added.
    const PostgresUri parts = parsePostgresUri(uri_);
    QStringList parameters = serverParameters(parts);
    for (const auto& [key, value] : parts.options)
        parameters << key + QLatin1Char('=') + conninfoValue(value);
    return parameters.join(QLatin1Char(' '));
}

#ifdef CARTOLIN_PUBLISH_POSTGIS

namespace {

// Names of the objects of one published table. PostgreSQL cuts names at 63 bytes, so a name that
// would be cut is made from a digest of the shape's name instead, alike for every run.
struct TableNames {
    QString table, pkey, index;
};

QString digestOf(const QString& name)
{
    // The first 16 hex digits of the name's SHA-1, so the same shape name yields the same digest
    // in every run.
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString objectName(const QString& base, const QString& suffix, const QString& digest)
{
    const QString whole = base + suffix;
    // The limit is in bytes, so the UTF-8 size is tested: a 60-byte name plus '_pkey' (65 bytes)
    // becomes 'cartolin_', 16 hex digits and '_pkey', which is 30 bytes.
    return whole.toUtf8().size() <= 63 ? whole : QStringLiteral("cartolin_") + digest + suffix;
}

TableNames finalNames(const QString& name)
{
    const QString digest = digestOf(name);
    return {name, objectName(name, QStringLiteral("_pkey"), digest),
            objectName(name, QStringLiteral("_geom_idx"), digest)};
}

TableNames temporaryNames(const QString& name)
{
    // Temporary names always use the digest, so they are at most 38 bytes, and a table left by a
    // failed run of the same shape has the same name and can be dropped first.
    const QString base = QStringLiteral("cartolin_new_") + digestOf(name);
    return {base, base + QStringLiteral("_pkey"), base + QStringLiteral("_geom_idx")};
}

// Every result is cleared when its holder goes out of scope, including when run() or publish()
// throws.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ShpCloser {
    void operator()(SHPInfo* shp) const { SHPClose(shp); }
};
struct DbfCloser {
    void operator()(DBFInfo* dbf) const { DBFClose(dbf); }
};
struct ObjectDeleter {
    void operator()(SHPObject* object) const { SHPDestroyObject(object); }
};

// Bytes sent to the server at once: large enough that a record costs no call of its own.
constexpr qsizetype kCopyChunk = 256 * 1024;

// shapelib seeks before every record it reads, and the C library makes each seek a system call.
// Read in order, the seek goes nowhere: these hooks note where shapelib wants to read and seek only
// when that is not where the file already is, reading through a large buffer.
struct SequentialFile {
    FILE* file = nullptr;
    // wanted follows every seek shapelib asks for, while at moves only with real reads and seeks;
    // a read seeks only when the two differ.
    SAOffset wanted = 0; // where shapelib reads next
    SAOffset at = 0;     // where the file is
};

SequentialFile* sequential(SAFile file)
{
    return reinterpret_cast<SequentialFile*>(file);
}

// shapelib hands on the name it was given: UTF-8, which Windows' C library opens only through its
// wide-character call.
FILE* openUtf8(const char* name, const char* access)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(QString::fromUtf8(name).utf16()),
                   reinterpret_cast<const wchar_t*>(QString::fromLatin1(access).utf16()));
#else
    return std::fopen(name, access);
#endif
}

// Seeks and tells that reach past 2 GB where long has 32 bits (Windows).
int seekTo(FILE* file, SAOffset offset, int whence)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), whence);
#else
    return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

SAOffset positionOf(FILE* file)
{
#ifdef _WIN32
    return static_cast<SAOffset>(_ftelli64(file));
#else
    return static_cast<SAOffset>(ftello(file));
#endif
}

SAFile openSequential(const char* name, const char* access)
{
    FILE* file = openUtf8(name, access);
    if (!file)
        return nullptr;
    // A 1 MiB buffer is set right after opening, as setvbuf requires, so sequential reads reach
    // the system in large blocks.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    return reinterpret_cast<SAFile>(new SequentialFile{file, 0, 0});
}

SAOffset readSequential(void* buffer, SAOffset size, SAOffset count, SAFile handle)
{
    SequentialFile* f = sequential(handle);
    if (f->wanted != f->at) {
        if (seekTo(f->file, f->wanted, SEEK_SET) != 0)
            return 0;
        f->at = f->wanted;
    }
    const SAOffset read = std::fread(buffer, size, count, f->file);
    f->at += read * size;
    f->wanted = f->at;
    // After a short read, the element count says nothing about a partial element consumed, so both
    // positions are taken from the stream itself.
    if (read != count)
        f->wanted = f->at = positionOf(f->file);
    return read;
}

SAOffset seekSequential(SAFile handle, SAOffset offset, int whence)
{
    SequentialFile* f = sequential(handle);
    // An absolute seek is only noted; the real seek waits for the next read and is skipped when
    // the file is already there.
    if (whence == SEEK_SET) {
        f->wanted = offset;
        return 0;
    }
    // A relative seek counts from wanted, since the stream may stand elsewhere; it and SEEK_END
    // are done at once and both positions are resynced.
    if (seekTo(f->file, whence == SEEK_CUR ? f->wanted + offset : offset, whence == SEEK_CUR ? SEEK_SET : whence) != 0)
        return static_cast<SAOffset>(-1);
    f->wanted = f->at = positionOf(f->file);
    return 0;
}

SAOffset tellSequential(SAFile handle)
{
    return sequential(handle)->wanted;
}

int closeSequential(SAFile handle)
{
    SequentialFile* f = sequential(handle);
    const int closed = std::fclose(f->file);
    delete f;
    return closed;
}

SAHooks sequentialHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openSequential;
    hooks.FRead = readSequential;
    hooks.FSeek = seekSequential;
    hooks.FTell = tellSequential;
    hooks.FClose = closeSequential;
    // Files opened to be read are never written.
    hooks.FWrite = [](void*, SAOffset, SAOffset, SAFile) -> SAOffset { return 0; };
    hooks.FFlush = [](SAFile) { return 0; };
    return hooks;
}

} // namespace

struct PostgisPublisher::Connection {
    PGconn* pg = nullptr;
    QString password; // kept out of every message
    ~Connection()
    {
        if (pg)
            PQfinish(pg);
    }

    // The password is masked before whitespace is folded, and an empty reason still yields some
    // text, so a message never shows a blank cause.
    QString clean(QString reason) const
    {
        if (!password.isEmpty())
            reason.replace(password, QStringLiteral("***"));
        reason = reason.simplified();
        return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    }
    QString connectionReason() const { return clean(QString::fromUtf8(PQerrorMessage(pg))); }
    QString resultReason(PGresult* result) const
    {
        // The server's primary message is preferred; the connection's message is used when the
        // result is null or carries none.
        const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        return primary ? clean(QString::fromUtf8(primary)) : connectionReason();
    }
    bool broken() const { return !pg || PQstatus(pg) != CONNECTION_OK; }

    // Runs a statement with its values bound; throws Error with the server's reason.
    Result run(const QString& sql, const QStringList& values = {}, ExecStatusType expected = PGRES_COMMAND_OK)
    {
        QList<QByteArray> utf8;
        QList<const char*> pointers;
        for (const QString& value : values)
            utf8 << value.toUtf8();
        // Pointers are taken only once every value is converted, and utf8 lives until PQexecParams
        // returns, so each pointer stays valid for the call.
        for (const QByteArray& value : utf8)
            pointers << value.constData();
        // All values go as text, with their types left for the server to infer, and the result
        // comes back in text form.
        Result result(PQexecParams(pg, sql.toUtf8().constData(), static_cast<int>(pointers.size()), nullptr,
                                   pointers.isEmpty() ? nullptr : pointers.constData(), nullptr, nullptr, 0));
        // A null result or any status other than the expected one throws, so SELECT and COPY
        // callers pass PGRES_TUPLES_OK or PGRES_COPY_IN.
        if (!result || PQresultStatus(result.get()) != expected)
            throw Error(resultReason(result.get()));
        return result;
    }
    QString identifier(const QString& name) const
    {
        const QByteArray utf8 = name.toUtf8();
        // libpq quotes the name for this connection's encoding, so any .dbf field or schema name
        // can serve as an identifier; the copy it allocates is freed here.
        char* quoted = PQescapeIdentifier(pg, utf8.constData(), static_cast<size_t>(utf8.size()));
        if (!quoted)
            throw Error(connectionReason());
        const QString text = QString::fromUtf8(quoted);
        PQfreemem(quoted);
        return text;
    }
    void sendCopyData(const QByteArray& bytes)
    {
        // PQputCopyData returns 1 once the data is queued; any other value is treated as a
        // failure.
        if (PQputCopyData(pg, bytes.constData(), static_cast<int>(bytes.size())) != 1)
            throw Error(connectionReason());
    }
};

PostgisPublisher::PostgisPublisher(const QString& uri, const QString& schema)
    : uri_(uri), schema_(schema.isEmpty() ? QStringLiteral("cartolin") : schema)
{
}

PostgisPublisher::~PostgisPublisher() = default;

void PostgisPublisher::connect()
{
    // A healthy connection is reused; a broken one is dropped before a new one is tried.
    if (connection_ && !connection_->broken())
        return;
    connection_.reset();
    const PostgresUri parts = parsePostgresUri(uri_);
    QStringList parameters = serverParameters(parts);
    // The password is named only when the URI has one; otherwise libpq looks in PGPASSWORD and the
    // password file itself.
    if (!parts.password.isEmpty())
        parameters << QStringLiteral("password=") + conninfoValue(parts.password);
    parameters << connectionOptions(parts);
    auto connection = std::make_unique<Connection>();
    connection->password = parts.password;
    connection->pg = PQconnectdb(parameters.join(QLatin1Char(' ')).toUtf8().constData());
    // The server's notices ("does not exist, skipping") are not for the user.
    if (connection->pg)
        PQsetNoticeProcessor(
            connection->pg, [](void*, const char*) {}, nullptr);
    const auto fail = [&](const QString& reason) {
        return Error(QStringLiteral("Cannot publish to %1: %2").arg(target(), reason));
    };
    if (!connection->pg || PQstatus(connection->pg) != CONNECTION_OK) {
        QString reason = connection->pg ? connection->connectionReason() : QStringLiteral("out of memory");
        if (reason.contains(QLatin1String("no password supplied")))
            reason +=
                QStringLiteral(" (give it in PGPASSWORD, in the password file " CARTOLIN_PGPASS_FILE " or in the URI)");
        throw fail(reason);
    }
    try {
        // run() sends every statement and value as UTF-8, so the session is told so before
        // anything else.
        connection->run(QStringLiteral("SET client_encoding TO 'UTF8'"));
        const Result postgis = connection->run(
            QStringLiteral("SELECT extversion FROM pg_extension WHERE extname = 'postgis'"), {}, PGRES_TUPLES_OK);
        if (PQntuples(postgis.get()) == 0)
            throw Error(QStringLiteral("the database has no PostGIS extension; a superuser (or the database's owner) "
                                       "adds it with CREATE EXTENSION postgis;"));
        const Result schema = connection->run(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"),
                                              {schema_}, PGRES_TUPLES_OK);
        if (PQntuples(schema.get()) == 0)
            connection->run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(connection->identifier(schema_)));
    } catch (const Error& error) {
        throw fail(error.message());
    }
    // The connection is kept only after every check has passed; a failed connect leaves
    // connection_ empty, and the next call starts over.
    connection_ = std::move(connection);
}

void PostgisPublisher::publish(const QString& name, const QString& shpPath, const QString& dbfPath, int srid)
{
    const auto fail = [&](const QString& reason) {
        return Error(QStringLiteral("Cannot publish '%1' to %2: %3").arg(name, target(), reason));
    };
    // PostgreSQL identifiers hold at most 63 bytes, and the final table keeps the shape's name
    // unchanged, so a longer name is refused before connecting.
    if (name.isEmpty() || name.toUtf8().size() > 63)
        throw fail(QStringLiteral("a table name must have 1 to 63 bytes"));
    connect();
    Connection& c = *connection_;

    SAHooks hooks = sequentialHooks();
    std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpenLL(shpPath.toUtf8().constData(), "rb", &hooks));
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL(dbfPath.toUtf8().constData(), "rb", &hooks));
    if (!shp || !dbf)
        throw fail(QStringLiteral("the shapefile '%1' cannot be read").arg(shp ? dbfPath : shpPath));
    int records = 0;
    SHPGetInfo(shp.get(), &records, nullptr, nullptr, nullptr);
    // Records are paired by number across the two files, so the counts must agree before anything
    // is sent.
    if (records != DBFGetRecordCount(dbf.get()))
        throw fail(QStringLiteral("the .shp and .dbf of the shapefile hold different numbers of records"));

    QList<TableColumn> columns;
    for (int f = 0; f < DBFGetFieldCount(dbf.get()); ++f) {
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf.get(), f, fieldName, &width, &decimals);
        // The table's names are Windows-1252, as GDAL reads them too (the .cpg says so).
        columns.append(
            {decodeWindows1252(QByteArray(fieldName)), DBFGetNativeFieldType(dbf.get(), f), width, decimals});
    }

    const TableNames temporary = temporaryNames(name);
    const TableNames lasting = finalNames(name);
    // True only while the server is in COPY mode, so the error path knows it must end the COPY
    // before rolling back.
    bool copying = false;
    try {
        const QString schema = c.identifier(schema_);
        const auto qualified = [&](const QString& object) { return schema + QLatin1Char('.') + c.identifier(object); };
        QStringList definitions{
            QStringLiteral("gid integer CONSTRAINT %1 PRIMARY KEY").arg(c.identifier(temporary.pkey)),
            QStringLiteral("geom geometry(Point, %1)").arg(srid)};
        // gid is the record's number from 0, as GDAL numbers a shapefile's features (the shapefile's
        // map gives them as ids), so both maps give each feature the same id; no sequence to draw from.
        QStringList copied{QStringLiteral("gid"), QStringLiteral("geom")};
        for (const TableColumn& column : columns) {
            definitions << c.identifier(column.name) + QLatin1Char(' ') + column.sqlType();
            copied << c.identifier(column.name);
        }
        c.run(QStringLiteral("BEGIN"));
        // A temporary table left by an earlier failed run of the same shape is dropped; this
        // happens inside the transaction, so it is gone only if this run commits.
        c.run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(qualified(temporary.table)));
        c.run(QStringLiteral("CREATE TABLE %1 (%2)")
                  .arg(qualified(temporary.table), definitions.join(QStringLiteral(", "))));
        // Frozen as written: the table is this transaction's own, so later readers need not mark the rows.
        c.run(QStringLiteral("COPY %1 (%2) FROM STDIN (FORMAT binary, FREEZE true)")
                  .arg(qualified(temporary.table), copied.join(QStringLiteral(", "))),
              {}, PGRES_COPY_IN);
        copying = true;

        BinaryCopyRows rows;
        const int fieldCount = static_cast<int>(columns.size()) + 2;
        for (int record = 0; record < records; ++record) {
            rows.beginRow(fieldCount);
            rows.addInteger(record);
            const std::unique_ptr<SHPObject, ObjectDeleter> point(SHPReadObject(shp.get(), record));
            // A record without vertices gets a NULL geometry; otherwise the first vertex is the
            // point.
            if (point && point->nVertices >= 1)
                rows.addPoint(point->padfX[0], point->padfY[0], srid);
            else
                rows.addNull();
            // The record as the .dbf holds it: a deletion flag, then each field's bytes.
            const char* tuple = DBFReadTuple(dbf.get(), record);
            if (!tuple)
                throw Error(QStringLiteral("record %1 of the .dbf cannot be read").arg(record + 1));
            // Field values lie end to end after the one-byte deletion flag, so each offset is 1
            // plus the widths before it: widths 10 and 8 put the second field at byte 11.
            for (qsizetype f = 0, offset = 1; f < columns.size(); offset += columns.at(f).width, ++f) {
                try {
                    rows.addValue(columns.at(f), QByteArrayView(tuple + offset, columns.at(f).width));
                } catch (const Error& error) {
                    throw Error(QStringLiteral("record %1, field %2: %3")
                                    .arg(record + 1)
                                    .arg(columns.at(f).name, error.message()));
                }
            }
            // Once 256 KiB are buffered, they go to the server and the buffer empties, so memory
            // stays bounded for any number of records.
            if (rows.bytes().size() >= kCopyChunk)
                c.sendCopyData(rows.take());
            if (recordObserver_)
                recordObserver_(record + 1);
        }
        rows.finish();
        c.sendCopyData(rows.take());
        // Cleared before ending the COPY, so a failure from here on is not treated as a COPY still
        // in progress.
        copying = false;
        if (PQputCopyEnd(c.pg, nullptr) != 1)
            throw Error(c.connectionReason());
        // Results are drained until libpq returns null; any result other than success throws with
        // the server's reason.
        for (Result result(PQgetResult(c.pg)); result; result.reset(PQgetResult(c.pg)))
            if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
                throw Error(c.resultReason(result.get()));

        // The spatial index is built once over all copied rows.
        c.run(QStringLiteral("CREATE INDEX %1 ON %2 USING gist (geom)")
                  .arg(c.identifier(temporary.index), qualified(temporary.table)));
        // The swap: readers of the earlier table are waited for, within a limit.
        c.run(QStringLiteral("SET LOCAL lock_timeout = %1").arg(lockWaitMilliseconds_));
        const Result earlier =
            c.run(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {qualified(lasting.table)}, PGRES_TUPLES_OK);
        // The boolean comes back as the text 't' or 'f'; only an existing table is locked and
        // dropped.
        if (QByteArray(PQgetvalue(earlier.get(), 0, 0)) == "t") {
            // The exclusive lock waits for current readers up to lock_timeout; past it the
            // statement fails, and the rollback leaves the old table untouched.
            c.run(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(qualified(lasting.table)));
            c.run(QStringLiteral("DROP TABLE %1").arg(qualified(lasting.table)));
        }
        c.run(
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qualified(temporary.table), c.identifier(lasting.table)));
        // The primary key's index and the spatial index are renamed too, so the final table's
        // objects carry the names finalNames gives.
        c.run(QStringLiteral("ALTER INDEX %1 RENAME TO %2").arg(qualified(temporary.pkey), c.identifier(lasting.pkey)));
        c.run(
            QStringLiteral("ALTER INDEX %1 RENAME TO %2").arg(qualified(temporary.index), c.identifier(lasting.index)));
        c.run(QStringLiteral("COMMIT"));
    } catch (const Error& error) {
        QString reason = error.message();
        // A lock timeout is explained as another session holding the table, named by the schema
        // and shape name as given.
        if (reason.contains(QLatin1String("lock timeout")))
            reason += QStringLiteral(" (another session holds the table \"%1\".\"%2\"; it was left as it was)")
                          .arg(schema_, name);
        // Nothing of the shape stays: the transaction takes the new table with it.
        if (!c.broken()) {
            if (copying)
                PQputCopyEnd(c.pg, "the shape could not be read");
            for (Result result(PQgetResult(c.pg)); result; result.reset(PQgetResult(c.pg))) {
            }
            Result rollback(PQexec(c.pg, "ROLLBACK"));
        }
        // A connection that broke is dropped, so the next publish() reconnects instead of reusing
        // it.
        if (c.broken())
            connection_.reset();
        throw fail(reason);
    }
    // The table's statistics are left to the server's autovacuum, which analyses a table this new.
}

#else

struct PostgisPublisher::Connection {};

PostgisPublisher::PostgisPublisher(const QString& uri, const QString& schema)
    : uri_(uri), schema_(schema.isEmpty() ? QStringLiteral("cartolin") : schema)
{
}

PostgisPublisher::~PostgisPublisher() = default;

void PostgisPublisher::connect()
{
    // In a build without PostGIS support, every connect or publish call throws this reason.
    throw Error(
        QStringLiteral("Cannot publish to %1: this build of the program cannot publish to PostGIS.").arg(target()));
}

void PostgisPublisher::publish(const QString&, const QString&, const QString&, int)
{
    connect();
}

#endif

} // namespace cartolin
