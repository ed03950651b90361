#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace cartolin {

class Database;

// The kinds of database besides SQLite files. Each fills the connection through Database::adopt.
bool isPostgresUri(const QString& source);
bool looksLikeAccessFile(const QString& path);
void openAccessCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress);

// How an Access file is opened: through an Access ODBC driver where the system has one and Qt's
// ODBC plugin is there (Windows), else as a working copy read by libmdb where this build has it.
struct AccessRoute {
    enum class Kind { Odbc, WorkingCopy, None };
    Kind kind = Kind::None;
    QString odbcDriver; // Odbc: the driver's name as the system lists it
    QString reason;     // None: why the file cannot be opened, for the user
};
AccessRoute chooseAccessRoute(const QString& path, const QStringList& qtDrivers, const QStringList& odbcDrivers,
                              bool workingCopyBuilt);
// The ODBC drivers the system lists (Windows); empty elsewhere.
QStringList installedOdbcDrivers();
void openPostgres(Database& database, const QString& uri);

} // namespace cartolin
