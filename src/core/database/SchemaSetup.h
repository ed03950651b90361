#pragma once

#include "core/database/Database.h"

#include <QString>
#include <functional>

namespace cartolin {

// The script that creates the Brinestore tables and indexes on a kind of database (SQLite or
// PostgreSQL). Fails with an Error for a kind that has no script.
QString schemaScript(Database::Kind kind);

// Creates the Brinestore tables and indexes on an open, empty database, in one transaction.
void createSchema(Database& db);

// Makes a new SQLite file at path holding the empty Brinestore tables. Refuses a path that
// already exists; on failure no file is left at path.
void createSqliteDatabase(const QString& path);

// Builds a new SQLite Brinestore file at path: fill receives the database, open and holding the
// empty tables, and the file appears at path only once fill has returned. Until then it lives
// under a temporary name beside path, so it is written without syncs and with its rollback
// journal in memory; a failure (an Error from fill included) removes it. Refuses a path that
// already exists.
void buildSqliteDatabase(const QString& path, const std::function<void(Database&)>& fill);

} // namespace cartolin
