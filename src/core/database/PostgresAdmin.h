#pragma once

#include <QString>

namespace cartolin {

// Whole databases on a PostgreSQL server, for tools and tests that need a database of their own.

// The same URI naming another database on the same server (user, host, port and parameters kept).
QString uriWithDatabase(const QString& uri, const QString& databaseName);

// Creates (UTF-8, from template0) or drops a database, through a connection to the database that
// serverUri names. Names are plain identifiers: lower-case letters, digits and '_'.
void createPostgresDatabase(const QString& serverUri, const QString& databaseName);
void dropPostgresDatabase(const QString& serverUri, const QString& databaseName);

// A new, empty database with a name no one else uses, dropped again when this goes.
class ScratchPostgresDatabase {
  public:
    explicit ScratchPostgresDatabase(const QString& serverUri);
    ~ScratchPostgresDatabase();
    ScratchPostgresDatabase(const ScratchPostgresDatabase&) = delete;
    ScratchPostgresDatabase& operator=(const ScratchPostgresDatabase&) = delete;

    const QString& uri() const { return uri_; }
    const QString& name() const { return name_; }

  private:
    QString serverUri_;
    QString name_;
    QString uri_;
};

} // namespace cartolin
