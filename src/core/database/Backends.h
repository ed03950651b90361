#pragma once

#include <QString>
#include <functional>

namespace cartolin {

class Database;

// The kinds of database besides SQLite files. Each fills the connection through Database::adopt.
bool isPostgresUri(const QString& source);
bool looksLikeAccessFile(const QString& path);
void openAccessCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress);
void openPostgres(Database& database, const QString& uri);

} // namespace cartolin
