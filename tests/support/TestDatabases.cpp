#include "TestDatabases.h"

#include "core/database/Database.h"
#include "core/database/SqlScript.h"

#include <QFile>
#include <QSqlDatabase>
#include <stdexcept>

namespace cartolin::test {

QString testDataPath(const QString& name)
{
    return QStringLiteral(CARTOLIN_TEST_DATA "/") + name;
}

namespace {
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// An SQLite connection without the Brinestore table check, for building test databases.
void withRawSqlite(const QString& path, const QString& script)
{
    // The wrapper must hold the only handle, so that closing it removes the connection cleanly.
    Database wrapper;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-raw-") + path);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot open " + path.toStdString());
        wrapper.adopt(db, Database::Kind::SQLite, false, path);
    }
    runSqlScript(wrapper, script, QStringLiteral("building a test database"));
}
} // namespace

QString makeSqliteFromScript(const QTemporaryDir& dir, const QString& scriptName, const QString& fileName)
{
    const QString path = dir.filePath(fileName);
    QFile::remove(path);
    withRawSqlite(path, readText(testDataPath(scriptName)));
    return path;
}

void runSql(const QString& databasePath, const QString& sql)
{
    withRawSqlite(databasePath, sql);
}

} // namespace cartolin::test
