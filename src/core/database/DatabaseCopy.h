#pragma once

#include <QString>
#include <functional>

namespace cartolin {

class Database;

// Told (rows copied, rows in all) while a copy runs; phase names what is being done
// ("reading the Access file", "copying Analises").
using CopyProgress = std::function<void(qint64 done, qint64 total, const QString& phase)>;

// Copies every row of every Brinestore table of source into target, with every column: a column
// of the source that the target's table lacks is added to it. target holds the Brinestore tables,
// empty. Runs inside the caller's transaction on target; on PostgreSQL the Shape_ID sequence is
// then moved past the largest identifier copied. Returns the number of rows copied.
qint64 copyBrinestoreTables(Database& source, Database& target, const CopyProgress& progress = {});

// What `cartolin-cli convert SOURCE TARGET` does: copies the whole Brinestore database that
// source names (an Access file, an SQLite file or a postgresql:// URI) into target, a new SQLite
// file (refused when the file exists) or an empty PostgreSQL database (refused when it holds a
// Brinestore table), creating the target kind's tables, all in one transaction: on failure the
// target is left as it was. Returns the number of rows copied. Fails with an Error.
qint64 convertDatabase(const QString& source, const QString& target, const CopyProgress& progress = {});

} // namespace cartolin
