#pragma once

#include <QString>
#include <functional>

namespace cartolin {

class Database;

// Reads the Brinestore tables of an Access file (.mdb, .accdb), with every column they hold, into
// an in-memory SQLite database laid out as the SQLite schema lays it out, and hands that to
// database as a read-only working copy of kind Access. progress is told (rows copied, rows in all)
// while the copy runs. Fails with an Error naming the file, and the table when one is missing.
void readAccessWorkingCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress);

} // namespace cartolin
