#pragma once

#include "cli/ConsoleText.h"

#include <QStringList>

// The subcommands of cartolin-cli. Each takes the arguments after its name and returns the exit
// status: 0 done, 1 the work failed or ended with a message already shown. Wrong usage is thrown as
// a UsageError, a failure as an Error; main prints either on one line and exits with 2 or 1.
namespace cartolin::cli {

int sfTest(const QStringList& args);
int makeSample(const QStringList& args);
int run(const QStringList& args);
int list(const QStringList& args);
int convert(const QStringList& args);
int preview(const QStringList& args);

// A one-line error on stderr, "cartolin-cli: " first.
void printError(const QString& message);

// A file or folder as the system writes it (backslashes on Windows), made absolute.
QString shownPath(const QString& path);

} // namespace cartolin::cli
