#include "core/database/SchemaSetup.h"

#include "core/basics/Error.h"
#include "core/basics/FileSystem.h"
#include "core/database/SqlScript.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <mutex>

// The scripts are a resource of the core, a static library: the resource must be registered by
// name, and Q_INIT_RESOURCE only works outside any namespace.
static void registerSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace cartolin {

namespace {

void ensureSchemaResource()
{
    static std::once_flag once;
    std::call_once(once, registerSchemaResource);
}

QString nextBuildConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("cartolin-build-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Reserves a fresh file name beside path, created empty (SQLite takes an empty file as an empty
// database). NewOnly makes the reservation safe against a file of the same name.
QString reserveTemporaryFile(const QString& path)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = QStringLiteral("%1.%2.part").arg(path).arg(attempt);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        if (!file.exists())
            throw Error(QStringLiteral("Cannot create the database '%1': %2").arg(path, file.errorString()));
    }
    throw Error(QStringLiteral("Cannot create the database '%1': no free temporary name beside it.").arg(path));
}

// Pushes the finished file to the disk, since it was written without syncs.
void syncFile(const QString& temporary, const QString& path)
{
    QString reason;
    std::unique_ptr<OutputFile> file = fileSystem().open(temporary, FileSystem::Mode::Update, reason);
    if (!file)
        throw Error(QStringLiteral("Cannot create the database '%1': %2").arg(path, reason));
    if (!file->sync() || !file->close())
        throw Error(QStringLiteral("Cannot create the database '%1': %2").arg(path, file->error()));
}

// A copy killed before it finished leaves PATH.N.part beside the target; the next copy into the
// same target removes those, and nothing else.
void removeLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QRegularExpression leftover(
        QStringLiteral("^%1\\.[0-9]+\\.part$").arg(QRegularExpression::escape(target.fileName())));
    QString ignored;
    for (const QString& file : fileSystem().files(target.absolutePath()))
        if (leftover.match(file).hasMatch())
            fileSystem().remove(target.absoluteDir().filePath(file), ignored);
}

void execPragma(Database& db, const QString& text)
{
    QSqlQuery query(db.handle());
    if (!query.exec(text))
        throwStatementError(QStringLiteral("preparing a new database"), query);
}

} // namespace

QString schemaScript(Database::Kind kind)
{
    QString resource;
    switch (kind) {
    case Database::Kind::SQLite:
        resource = QStringLiteral(":/schema/sqlite.sql");
        break;
    case Database::Kind::PostgreSQL:
        resource = QStringLiteral(":/schema/postgresql.sql");
        break;
    case Database::Kind::Access:
    case Database::Kind::None:
        throw Error(QStringLiteral("Brinestore tables can only be created in an SQLite or PostgreSQL database."));
    }
    ensureSchemaResource();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The schema script %1 is missing from the program.").arg(resource));
    return QString::fromUtf8(file.readAll());
}

void createSchema(Database& db)
{
    if (!db.isOpen())
        throw Error(QStringLiteral("Cannot create the Brinestore tables: the database is not open."));
    runSqlScript(db, schemaScript(db.kind()), QStringLiteral("creating the Brinestore tables"));
}

void buildSqliteDatabase(const QString& path, const std::function<void(Database&)>& fill)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        throw Error(QStringLiteral("Cannot create a database without a file name."));
    if (info.isDir())
        throw Error(QStringLiteral("Cannot create the database '%1': it is a folder.").arg(path));
    if (info.exists() || info.isSymLink())
        throw Error(QStringLiteral("Cannot create the database '%1': the file exists already.").arg(path));
    if (!info.absoluteDir().exists())
        throw Error(QStringLiteral("Cannot create the database '%1': the folder '%2' does not exist.")
                        .arg(path, QDir::toNativeSeparators(info.absolutePath())));

    removeLeftovers(path);
    const QString temporary = reserveTemporaryFile(path);
    try {
        {
            Database db;
            QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nextBuildConnectionName());
            handle.setDatabaseName(temporary);
            if (!handle.open()) {
                const QString reason = handle.lastError().text();
                const QString name = handle.connectionName();
                handle = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw Error(QStringLiteral("Cannot create the database '%1': %2").arg(path, reason));
            }
            // Adopted under the final name, so that messages name the file the user asked for.
            db.adopt(handle, Database::Kind::SQLite, false, path);
            handle = QSqlDatabase(); // db alone holds the connection, so that closing it can remove it
            execPragma(db, QStringLiteral("PRAGMA journal_mode=MEMORY"));
            execPragma(db, QStringLiteral("PRAGMA synchronous=OFF"));
            createSchema(db);
            if (fill)
                fill(db);
            db.close();
        }
        syncFile(temporary, path);
        // The target was free when the copy began; a file that took the name since is not replaced.
        if (fileSystem().exists(path))
            throw Error(QStringLiteral("Cannot create the database '%1': a file of that name was made while the "
                                       "copy ran.")
                            .arg(path));
        QString reason;
        if (!fileSystem().rename(temporary, path, reason))
            throw Error(QStringLiteral("Cannot create the database '%1': the finished file could not take its "
                                       "name: %2")
                            .arg(path, reason));
    } catch (...) {
        QString ignored;
        fileSystem().remove(temporary, ignored);
        throw;
    }
}

void createSqliteDatabase(const QString& path)
{
    buildSqliteDatabase(path, {});
}

} // namespace cartolin
