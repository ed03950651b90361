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

// How an Access file is opened: through an Access ODBC driver of the program's own bitness where the
// system has one and Qt's ODBC plugin is there (Windows), else as a working copy read by libmdb where
// this build has it. otherBitnessDrivers are the drivers a program of the other bitness would see
// (on 64-bit Windows, the 32-bit ones): unusable, but worth naming, since installing the right one
// is what the user can do.
struct AccessRoute {
    enum class Kind { Odbc, WorkingCopy, None };
    Kind kind = Kind::None;
    QString odbcDriver; // Odbc: the driver's name as the system lists it
    QString reason;     // None: why the file cannot be opened, for the user
    QString note;       // WorkingCopy: why the file is not opened for writing, when the user can change it
};
AccessRoute chooseAccessRoute(const QString& path, const QStringList& qtDrivers, const QStringList& odbcDrivers,
                              bool workingCopyBuilt, const QStringList& otherBitnessDrivers = {});
// The ODBC drivers the system lists for programs of this one's bitness (Windows); empty elsewhere.
QStringList installedOdbcDrivers();
// The ODBC drivers the system lists for programs of the other bitness (Windows); empty elsewhere.
QStringList installedOtherBitnessOdbcDrivers();
void openPostgres(Database& database, const QString& uri);

} // namespace cartolin
