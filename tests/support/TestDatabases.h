#pragma once

#include <QString>
#include <QTemporaryDir>

// Access files are read here only where the build reads them itself; elsewhere (Windows) only an
// Access ODBC driver reads them, and the tests' machines have none.
#ifdef CARTOLIN_ACCESS_WORKING_COPY
#define CARTOLIN_SKIP_WITHOUT_ACCESS_READER() static_cast<void>(0)
#else
#define CARTOLIN_SKIP_WITHOUT_ACCESS_READER()                                                                          \
    GTEST_SKIP() << "this build reads Access files only through an Access ODBC driver"
#endif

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
