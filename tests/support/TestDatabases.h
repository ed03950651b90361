#pragma once

#include <QString>
#include <QTemporaryDir>

namespace cartolin::test {

// Path of a file under tests/data.
QString testDataPath(const QString& name);

// Makes an SQLite database in dir from an SQL script under tests/data (default: the fixture's
// SQL twin) and returns its path.
QString makeSqliteFromScript(const QTemporaryDir& dir,
                             const QString& scriptName = QStringLiteral("brinestore-small.sql"),
                             const QString& fileName = QStringLiteral("brinestore.sqlite"));

// Runs extra SQL (one or more statements) on an SQLite file, for tests that bend the data.
void runSql(const QString& databasePath, const QString& sql);

} // namespace cartolin::test
