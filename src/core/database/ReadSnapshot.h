#pragma once

namespace cartolin {

class Database;

// One consistent view of the database for as long as it is open: every statement run on the
// connection meanwhile sees the data as it stood at the first read, whatever other connections
// commit in between. Nothing can be written through it. SQLite: one deferred read transaction,
// started at once by a first read; PostgreSQL: a REPEATABLE READ READ ONLY transaction (its
// snapshot is taken by the first statement). Ended when it goes out of scope.
class ReadSnapshot {
  public:
    // Fails with an Error naming the database when the snapshot cannot be taken.
    explicit ReadSnapshot(Database& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  private:
    Database& db_;
    bool open_ = false;
};

} // namespace cartolin
