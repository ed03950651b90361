#pragma once

#include <QString>
#include <QStringList>

namespace cartolin {

class Database;

// The statements of an SQL script, split at the semicolons that end them (semicolons inside
// quoted texts and "--" comments do not count). Empty statements are dropped.
QStringList splitSqlScript(const QString& script);

// Runs every statement of a script on the database, inside one transaction.
void runSqlScript(Database& database, const QString& script, const QString& purpose);

} // namespace cartolin
