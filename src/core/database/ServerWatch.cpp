#include "core/database/ServerWatch.h"

#include "core/basics/Error.h"

#include <utility>

#ifdef CARTOLIN_PG_WATCH
#include <libpq-fe.h>
#include <sys/socket.h>
#endif

namespace cartolin {

#ifdef CARTOLIN_PG_WATCH

namespace {

PGconn* pgConnection(void* connection)
{
    return static_cast<PGconn*>(connection);
}

// Sends a cancel request on a thread of its own, which owns cancel: reaching a server whose
// network is gone can take the system's whole connect time-out, and the watch must not wait for it.
void sendCancel(void* cancel)
{
    if (!cancel)
        return;
    std::thread([cancel] {
        char reason[256];
        PQcancel(static_cast<PGcancel*>(cancel), reason, int(sizeof reason));
        PQfreeCancel(static_cast<PGcancel*>(cancel));
    }).detach();
}

} // namespace

ServerWatch::ServerWatch(void* connection, int limitSeconds, const QString& shownName)
    : connection_(connection), cancel_(nullptr), limitSeconds_(limitSeconds), shownName_(shownName),
      thread_([this] { watch(); })
{
}

ServerWatch::~ServerWatch()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (cancel_)
        PQfreeCancel(static_cast<PGcancel*>(cancel_));
}

bool ServerWatch::await(const std::function<bool()>& call)
{
    {
        const std::lock_guard lock(mutex_);
        if (shut_)
            throw Error(timeoutMessage());
        // Made here, on the thread that uses the connection, while no request is under way.
        if (!cancel_)
            cancel_ = PQgetCancel(pgConnection(connection_));
        armed_ = true;
        fired_ = false;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds_);
    }
    changed_.notify_all();
    bool answered = false;
    bool fired = false;
    bool shut = false;
    try {
        answered = call();
    } catch (...) {
        const std::lock_guard lock(mutex_);
        armed_ = false;
        changed_.notify_all();
        throw;
    }
    {
        const std::lock_guard lock(mutex_);
        armed_ = false;
        fired = fired_;
        shut = shut_;
    }
    changed_.notify_all();
    // A request answered while its cancel was on the way was answered all the same.
    if (shut || (fired && !answered))
        throw Error(timeoutMessage());
    return answered;
}

QString ServerWatch::connectionError() const
{
    return connection_ ? QString::fromUtf8(PQerrorMessage(pgConnection(connection_))).trimmed() : QString();
}

void ServerWatch::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        const auto answered = [&] { return stopping_ || !armed_ || deadline_ != deadline; };
        if (changed_.wait_until(lock, deadline, answered))
            continue;
        fired_ = true;
        void* cancel = std::exchange(cancel_, nullptr);
        lock.unlock();
        sendCancel(cancel);
        lock.lock();
        if (changed_.wait_for(lock, std::chrono::seconds(cancelGraceSeconds), answered))
            continue;
        // Not even the cancel was answered: the server process is stopped or gone. Shutting the
        // socket (libpq still owns it) makes the waiting call return with an error.
        shut_ = true;
        const int socket = PQsocket(pgConnection(connection_));
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
        changed_.wait(lock, answered);
    }
}

#else

// Without a libpq of our own beside the driver's (Qt builds for Windows carry their own) the
// connection's handle must not be touched: requests wait as long as TCP lets them.
ServerWatch::ServerWatch(void* connection, int limitSeconds, const QString& shownName)
    : connection_(connection), cancel_(nullptr), limitSeconds_(limitSeconds), shownName_(shownName)
{
}

ServerWatch::~ServerWatch() = default;

bool ServerWatch::await(const std::function<bool()>& call)
{
    return call();
}

void ServerWatch::watch() {}

QString ServerWatch::connectionError() const
{
    return {};
}

#endif

bool ServerWatch::gaveUp() const
{
    const std::lock_guard lock(mutex_);
    return shut_;
}

QString ServerWatch::timeoutMessage() const
{
    return QStringLiteral("The PostgreSQL server of '%1' did not answer within %2 seconds (answer_timeout=%2; the "
                          "URI may set another limit): it may be stopped, overloaded or out of reach.")
        .arg(shownName_)
        .arg(limitSeconds_);
}

} // namespace cartolin
