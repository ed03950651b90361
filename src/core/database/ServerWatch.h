#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace cartolin {

// How long a request to a PostgreSQL server may go without an answer, in seconds, unless the URI
// sets answer_timeout. A stopped server process leaves the connection acknowledged by the kernel,
// so neither keepalives nor a limit on unacknowledged data notice it; only a deadline does.
inline constexpr int defaultAnswerTimeoutSeconds = 40;
// After the limit the server is asked to cancel the request; one that answers neither within this
// has its connection shut, so that the waiting call returns.
inline constexpr int cancelGraceSeconds = 10;

// A deadline for each request to one PostgreSQL connection. A thread of its own waits beside the
// request; when the server has not answered within the limit it sends a cancel request, and when
// that too stays unanswered it shuts the connection's socket. The request then fails, and await()
// turns the failure into a message that says the server did not answer within the limit.
class ServerWatch {
  public:
    // connection is libpq's PGconn, as Qt's driver hands it out; shownName names the database in
    // messages.
    ServerWatch(void* connection, int limitSeconds, const QString& shownName);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // Runs call, one request and the wait for its answer, under the deadline, and returns what it
    // returns. Throws Error when the server did not answer in time, now or before (a shut
    // connection stays shut).
    bool await(const std::function<bool()>& call);

    // libpq's text of the connection's last failure (the server's own reason when it ended the
    // connection); empty when there is none.
    QString connectionError() const;
    // True once the watch shut the connection: every later request fails with timeoutMessage().
    bool gaveUp() const;
    // The message a request that ran out of time fails with.
    QString timeoutMessage() const;
    int limitSeconds() const { return limitSeconds_; }

  private:
    void watch();

    void* connection_;
    void* cancel_; // libpq's PGcancel, made while the connection is idle
    const int limitSeconds_;
    const QString shownName_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool fired_ = false; // the current request ran out of time
    bool shut_ = false;  // the socket was shut: every later request fails too
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
};

} // namespace cartolin
