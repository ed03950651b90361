/*
 * Decides how the non-SQLite data sources are opened. It recognises PostgreSQL URIs and Access
 * files, the latter by extension or by the engine signature in the header. chooseAccessRoute is a
 * pure choice over driver lists: ODBC when an own-bitness Access driver and Qt's QODBC plugin are
 * both present, else the in-memory working copy when built, else a message for the user.
 * openAccessCopy gathers those lists (from the Windows registry, empty elsewhere), acts on the
 * route and throws its reason when neither way is open.
 */
#include "core/database/Backends.h"

#include "core/basics/Error.h"
#include "core/database/AccessCopy.h"
#include "core/database/Database.h"
#include "core/database/PostgresConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>

namespace cartolin {

bool isPostgresUri(const QString& source)
{
    return source.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           source.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

bool looksLikeAccessFile(const QString& path)
{
    // The extension alone decides here, before anything is read, even for a path that does not
    // exist.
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
    // The engine's signature sits at bytes 4 to 18 of the header; a shorter file gives a shorter
    // slice and no match.
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

namespace {

const QString kAccessDriver = QStringLiteral("Microsoft Access Driver (*.mdb, *.accdb)");
// The older driver, still on systems without the Access Database Engine: it reads .mdb files only.
const QString kJetDriver = QStringLiteral("Microsoft Access Driver (*.mdb)");

// The file itself, opened read-write through the system's driver.
void openThroughOdbc(Database& database, const QString& path, const QString& driver)
{
    // Each attempt gets its own connection name so that repeated or concurrent opens do not
    // replace a registered connection; only uniqueness matters, so relaxed ordering is enough.
    static QAtomicInt counter;
    const QString name = QStringLiteral("cartolin-odbc-%1").arg(counter.fetchAndAddRelaxed(1));
    QString reason;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(QStringLiteral("DRIVER={%1};DBQ=%2;")
                               .arg(driver, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
        if (db.open()) {
            // On success the connection stays registered under name; Database::close removes it by
            // the connection's own name.
            database.adopt(db, Database::Kind::Access, false, path);
            return;
        }
        reason = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    throw Error(QStringLiteral("The Access file '%1' could not be opened through the driver '%2': %3")
                    .arg(QDir::toNativeSeparators(path), driver, reason));
}

} // namespace

namespace {

// The Access driver in a list that reads this file: the Access Database Engine's, else for an .mdb
// file the older one; empty when none does.
QString accessDriverFor(const QString& path, const QStringList& drivers)
{
    // The Access Database Engine's driver reads both .mdb and .accdb, so it is preferred.
    if (drivers.contains(kAccessDriver, Qt::CaseInsensitive))
        return kAccessDriver;
    if (path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) && drivers.contains(kJetDriver, Qt::CaseInsensitive))
        return kJetDriver;
    return {};
}

constexpr int kOwnBits = int(sizeof(void*)) * 8;
// A 64-bit build names 32-bit drivers as the other kind, and a 32-bit build names 64-bit ones.
constexpr int kOtherBits = kOwnBits == 64 ? 32 : 64;

QString otherBitnessSentence(const QString& driver)
{
    return QStringLiteral("This computer has only a %1-bit Access ODBC driver ('%2'), which this %3-bit program "
                          "cannot use; the %3-bit Microsoft Access Database Engine installs one it can use.")
        .arg(kOtherBits)
        .arg(driver)
        .arg(kOwnBits);
}

} // namespace

AccessRoute chooseAccessRoute(const QString& path, const QStringList& qtDrivers, const QStringList& odbcDrivers,
                              bool workingCopyBuilt, const QStringList& otherBitnessDrivers)
{
    const QString driver = accessDriverFor(path, odbcDrivers);
    const bool qtOdbc = qtDrivers.contains(QStringLiteral("QODBC"));
    if (!driver.isEmpty() && qtOdbc)
        return {AccessRoute::Kind::Odbc, driver, {}, {}};
    // Other-bitness drivers are looked at only when no usable own-bitness driver exists, and then
    // only to explain what to install.
    const QString otherDriver = driver.isEmpty() ? accessDriverFor(path, otherBitnessDrivers) : QString();
    const QString note = otherDriver.isEmpty() ? QString() : otherBitnessSentence(otherDriver);
    // The note travels with the working copy so the user learns why the file is read-only.
    if (workingCopyBuilt)
        return {AccessRoute::Kind::WorkingCopy, {}, {}, note};
    const QString file = QDir::toNativeSeparators(path);
    // An own-bitness driver exists but QODBC is absent, and no working copy is built.
    if (!driver.isEmpty())
        return {AccessRoute::Kind::None,
                {},
                QStringLiteral("The Access file '%1' cannot be opened: Qt's ODBC driver (sqldrivers/qsqlodbc) is "
                               "missing beside the program.")
                    .arg(file),
                {}};
    if (!note.isEmpty())
        return {AccessRoute::Kind::None,
                {},
                QStringLiteral("The Access file '%1' cannot be opened. %2 Or convert the file to SQLite with "
                               "'cartolin-cli convert' where it can be read.")
                    .arg(file, note),
                {}};
    return {AccessRoute::Kind::None,
            {},
            QStringLiteral("The Access file '%1' cannot be opened: this computer has no Access ODBC driver. The "
                           "Microsoft Access Database Engine installs one; or convert the file to SQLite with "
                           "'cartolin-cli convert' where it can be read.")
                .arg(file),
            {}};
}

namespace {

// Each installed driver is a value under this key, in the registry's view for the given bitness
// (64-bit Windows keeps the 32-bit drivers' under WOW6432Node).
[[maybe_unused]] QStringList odbcDriversInView(int bits)
{
#ifdef Q_OS_WIN
    // The driver names are the value names under this key, which childKeys returns.
    const QSettings drivers(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers"),
                            bits == 64 ? QSettings::Registry64Format : QSettings::Registry32Format);
    return drivers.childKeys();
#else
    (void)bits;
    return {};
#endif
}

} // namespace

QStringList installedOdbcDrivers()
{
    return odbcDriversInView(kOwnBits);
}

QStringList installedOtherBitnessOdbcDrivers()
{
    return odbcDriversInView(kOtherBits);
}

void openAccessCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress)
{
#ifdef CARTOLIN_ACCESS_WORKING_COPY
    constexpr bool workingCopyBuilt = true;
#else
    constexpr bool workingCopyBuilt = false;
#endif
    // workingCopyBuilt is fixed at compile time, so without the build flag the WorkingCopy route
    // is never chosen.
    const AccessRoute route = chooseAccessRoute(path, QSqlDatabase::drivers(), installedOdbcDrivers(), workingCopyBuilt,
                                                installedOtherBitnessOdbcDrivers());
    if (route.kind == AccessRoute::Kind::Odbc) {
        openThroughOdbc(database, path, route.odbcDriver);
        return;
    }
#ifdef CARTOLIN_ACCESS_WORKING_COPY
    if (route.kind == AccessRoute::Kind::WorkingCopy) {
        readAccessWorkingCopy(database, path, progress);
        // Database::adopt clears the read-only note, so the note is set only after the copy has
        // been handed to database.
        database.setReadOnlyNote(route.note);
        return;
    }
#else
    (void)progress;
#endif
    // Reached only for the None route, whose reason holds the user's message.
    throw Error(route.reason);
}

void openPostgres(Database& database, const QString& uri)
{
    connectPostgres(database, uri);
}

} // namespace cartolin
