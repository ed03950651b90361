#include "core/database/Backends.h"

#include "core/basics/Error.h"
#include "core/database/AccessCopy.h"
#include "core/database/Database.h"
#include "core/database/PostgresConnection.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#endif

namespace cartolin {

bool isPostgresUri(const QString& source)
{
    return source.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           source.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

bool looksLikeAccessFile(const QString& path)
{
    if (path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".accdb"), Qt::CaseInsensitive))
        return true;
    // Only a regular file is read: opening a pipe with no writer would block.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

#ifdef Q_OS_WIN
namespace {
// On Windows the file itself can be opened, read-write, through the system's Access ODBC driver
// (part of Office or of the Access Database Engine). True when it was; false when that driver or
// Qt's ODBC plugin is missing, so the caller falls back to the working copy.
bool openAccessThroughOdbc(Database& database, const QString& path)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        return false;
    static QAtomicInt counter;
    const QString name = QStringLiteral("cartolin-odbc-%1").arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=%1;")
                               .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
        if (db.open()) {
            database.adopt(db, Database::Kind::Access, false, path);
            return true;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return false;
}
} // namespace
#endif

void openAccessCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress)
{
#ifdef Q_OS_WIN
    if (openAccessThroughOdbc(database, path))
        return;
#endif
    readAccessWorkingCopy(database, path, progress);
}

void openPostgres(Database& database, const QString& uri)
{
    connectPostgres(database, uri);
}

} // namespace cartolin
