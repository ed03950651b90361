#pragma once

#include <QStringList>
#include <cstdio>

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

// Writes text meant for a person (messages, lists, reports) in the system's 8-bit code page, as
// console programs do on Windows (UTF-8 on Linux); the C library ends its lines as the system does.
void printText(std::FILE* stream, const QString& text);

// A one-line error on stderr, "cartolin-cli: " first.
void printError(const QString& message);

// A file or folder as the system writes it (backslashes on Windows), made absolute.
QString shownPath(const QString& path);

} // namespace cartolin::cli
