/*
 * Runs SQLite's quick_check on a file on a worker thread while the calling thread polls every 40
 * ms and reports progress. Where SQLite's own interface is built in, the check opens a connection
 * through a file-system layer that wraps SQLite's default one and adds each read's byte count to
 * an atomic counter; progress is those bytes divided by the header's page size, capped at the
 * file's page count. Otherwise the check runs through Qt's QSQLITE driver and progress is reported
 * as 0 of 0. A hook set by setBeforePageCheck runs on the worker before each check, and an Error
 * it throws becomes the check's result.
 */
#include "core/database/PageCheck.h"

#include "core/basics/Error.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <exception>
#include <future>
#include <thread>

#ifdef CARTOLIN_SQLITE_ROWS
#include <sqlite3.h>

#include <mutex>
#endif

namespace cartolin {

namespace {

// With the argument 1, quick_check yields at most one row, so the first row alone tells "ok" from
// damage.
const QString kCheck = QStringLiteral("PRAGMA quick_check(1)");

// Set by setBeforePageCheck and read on the worker thread by beforeCheck.
std::function<void()>& beforeCheckStep()
{
    static std::function<void()> step;
    return step;
}

// An Error thrown by the hook leaves runCheck and is caught in checkEveryPage's worker lambda.
void beforeCheck()
{
    if (beforeCheckStep())
        beforeCheckStep()();
}

// The page size in the file's header (bytes 16 and 17, 1 for 65536); 4096 when unreadable.
qint64 pageSizeOf(const QString& path)
{
    QFile file(path);
    const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(18) : QByteArray();
    if (header.size() < 18)
        return 4096;
    // Bytes 0x10 0x00 give 4096; 0x00 0x01 give 1, read as 65536; anything below 512, such as 0,
    // falls back to 4096.
    const int size = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
    return size == 1 ? 65536 : size >= 512 ? size : 4096;
}

int pagesOf(const QString& path)
{
    // A 10485760-byte file with 4096-byte pages gives 2560 pages; the cap keeps the count within
    // the int that progress takes.
    return static_cast<int>(std::min<qint64>(QFileInfo(path).size() / pageSizeOf(path), INT_MAX));
}

// What the check found: a first row other than "ok" is the damage.
QString damageOf(const QString& firstRow)
{
    return firstRow == QLatin1String("ok") ? QString()
                                           : QStringLiteral("the file is damaged (%1)").arg(firstRow.simplified());
}

#ifdef CARTOLIN_SQLITE_ROWS

constexpr bool kCountsPages = true;

// The pages a check has read, counted as its connection's reads reach the file: a file system
// layer that passes every call on to SQLite's own and counts the bytes read.
thread_local std::atomic<qint64>* tCounter = nullptr;

// base must stay first so that SQLite's sqlite3_file* can be cast to this; the real file's storage
// follows this struct in the same block, sized by szOsFile.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::atomic<qint64>* counter;
};

sqlite3_vfs* gReal = nullptr;

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<CountingFile*>(file)->real;
}

int countingClose(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    return real->pMethods->xClose(real);
}

// The requested amount is counted before the read, whether or not the read succeeds; relaxed order
// suffices because the other thread only estimates progress from it.
int countingRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    auto* counting = reinterpret_cast<CountingFile*>(file);
    if (counting->counter)
        counting->counter->fetch_add(amount, std::memory_order_relaxed);
    return counting->real->pMethods->xRead(counting->real, data, amount, offset);
}

const sqlite3_io_methods kCountingMethods = {
    3,
    countingClose,
    countingRead,
    [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); },
    [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); },
    [](sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); },
    // Reads through a memory map would pass by the count: the check reads.
    [](sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        return SQLITE_OK;
    },
    [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
};

// pMethods stays null until the real open succeeds, so SQLite does not call this layer's close on
// a file that never opened. The counter is captured here from tCounter, so a file the connection
// opens after sqlite3_open_v2 returns gets no counter.
int countingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* counting = reinterpret_cast<CountingFile*>(file);
    counting->base.pMethods = nullptr;
    counting->real = reinterpret_cast<sqlite3_file*>(counting + 1);
    counting->counter = tCounter;
    const int opened = gReal->xOpen(gReal, name, counting->real, flags, outFlags);
    // SQLite's own files on every system but Windows are of version 3, as the layer's.
    if (opened == SQLITE_OK && counting->real->pMethods)
        counting->base.pMethods = &kCountingMethods;
    return opened;
}

// The counting layer's name, registered once beside SQLite's default.
const char* countingVfs()
{
    static sqlite3_vfs vfs;
    static std::once_flag registered;
    static bool usable = false;
    // The copy of the default VFS keeps all its other entries; szOsFile grows so SQLite allocates
    // room for both structs. Registered without making it the default, so other connections are
    // untouched; when no default VFS exists or registration fails, nullptr makes sqlite3_open_v2
    // use the default, and reads go uncounted.
    std::call_once(registered, [] {
        gReal = sqlite3_vfs_find(nullptr);
        if (!gReal)
            return;
        vfs = *gReal;
        vfs.iVersion = std::min(gReal->iVersion, 3);
        vfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + gReal->szOsFile;
        vfs.zName = "cartolin-counting";
        vfs.pNext = nullptr;
        vfs.xOpen = countingOpen;
        usable = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    });
    return usable ? vfs.zName : nullptr;
}

// The check on a connection of its own; bytesRead counts what it reads.
QString runCheck(const QString& path, std::atomic<qint64>& bytesRead)
{
    beforeCheck();
    sqlite3* db = nullptr;
    // tCounter is set only around the open, on this worker thread, so the main file captures
    // &bytesRead.
    tCounter = &bytesRead;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, countingVfs());
    tCounter = nullptr;
    const auto failure = [&] {
        // SQLite usually returns a handle even when opening fails, which is why its message is
        // read before it is closed.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        sqlite3_close(db);
        return reason;
    };
    if (opened != SQLITE_OK)
        return failure();
    // Waits up to 5 s for a lock held by another connection before the step fails as busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) != SQLITE_OK)
        return failure();
    // A first row goes to damageOf; SQLITE_DONE without a row leaves the result empty; any other
    // code yields SQLite's message.
    const int stepped = sqlite3_step(statement);
    QString damage;
    if (stepped == SQLITE_ROW)
        damage = damageOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    else if (stepped != SQLITE_DONE)
        damage = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return damage;
}

#else

// total stays 0, so progress is reported as (0, 0).
constexpr bool kCountsPages = false;

// Without SQLite's own interface (a Qt driver with its own copy of SQLite), through Qt's driver;
// the pages read are not counted.
QString runCheck(const QString& path, std::atomic<qint64>&)
{
    beforeCheck();
    static QAtomicInt counter;
    // Qt's connection names are process-wide, so each call takes a fresh one from an atomic
    // counter.
    const QString name = QStringLiteral("cartolin-check-%1").arg(counter.fetchAndAddRelaxed(1));
    QString damage;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            damage = db.lastError().text().trimmed();
        } else {
            QSqlQuery check(db);
            if (!check.exec(kCheck))
                damage = check.lastError().text().trimmed();
            else if (check.next())
                damage = damageOf(check.value(0).toString());
            // An error raised while stepping to the row is reported even when exec succeeded.
            if (damage.isEmpty() && check.lastError().isValid())
                damage = check.lastError().text().trimmed();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return damage;
}

#endif

} // namespace

QString checkEveryPage(const QString& path, const std::function<void(int, int)>& progress)
{
    std::atomic<qint64> bytesRead{0};
    // path and bytesRead are captured by reference; check.get() waits for the worker before they
    // leave scope. Exceptions other than Error pass through get() to the caller.
    std::future<QString> check = std::async(std::launch::async, [&]() -> QString {
        try {
            return runCheck(path, bytesRead);
        } catch (const Error& error) {
            return error.message();
        }
    });
    const int total = kCountsPages ? pagesOf(path) : 0;
    // With 8192000 bytes read and 4096-byte pages, progress(2000, 2560) is called; the header is
    // read again on each poll.
    while (check.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        if (progress)
            progress(total > 0 ? static_cast<int>(std::min(bytesRead.load() / pageSizeOf(path), qint64(total))) : 0,
                     total);
    return check.get();
}

// An empty function clears the hook.
void setBeforePageCheck(std::function<void()> step)
{
    beforeCheckStep() = std::move(step);
}

} // namespace cartolin
