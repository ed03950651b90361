#pragma once

#include "core/database/Schema.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace cartolin {
class Database;
}

namespace cartolin::test {

// The message of the cartolin::Error that f throws; fails the test when it throws none.
QString errorOf(const std::function<void()>& f);

// The system's own words for an error number: in the language the process runs in, and in
// English (some libraries always give these), so a message quoting either can be recognised.
QStringList systemReasons(int errorNumber);
bool quotesSystemReason(const QString& text, int errorNumber);

// The first column of the first row of a query; a Null QVariant when there is no row.
QVariant scalar(Database& db, const QString& sql, const QVariantList& values = {});

// A value as text that does not depend on how a backend hands dates and numbers over.
QString comparableText(const QVariant& value);

// Every row of the tables as sorted texts, in a form that does not depend on how a backend hands
// dates and numbers over; columns named in skipColumns are left out.
QStringList dumpTables(const QString& source, const QStringList& tables = table::all(),
                       const QStringList& skipColumns = {});

// Text a console program wrote with the system's line ends (CR LF on Windows) with line feeds
// alone, as on Linux; a lone carriage return (a progress line) stays.
QByteArray withLineFeeds(const QByteArray& written);

// The arguments of `cartolin-cli run` for one parameter shape of the fixture's "Ria de São Tomé"
// and its promoter TARVOSEL.
QStringList parameterRunArguments(const QString& database, const QString& parameter, const QString& shapes,
                                  const QString& templates);

// What the built cartolin-cli did: exit code (-1 when it crashed or hung) and its output, as text
// (read in the system's 8-bit code page, as the program writes it, with line feeds alone) and as
// the bytes it wrote.
struct CliOutcome {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray rawOut;
    QByteArray rawErr;
};
// childSetup, when given, runs in the child before the program starts (limits, signals; Unix).
CliOutcome runCli(const QStringList& args, const QByteArray& input = {},
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                  const std::function<void()>& childSetup = {});

} // namespace cartolin::test
