#pragma once

#include "core/basics/Error.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace cartolin::cli {

// Wrong usage of a command: main prints the message and exits with status 2.
struct UsageError {
    QString message;
};

// A refused choice or a failed look-up: main prints the message and exits with status 1, as for
// any other Error.
struct RefusedError : Error {
    using Error::Error;
};

// The "--name VALUE" / "--name=VALUE" options of a subcommand. Repeated options keep their order.
class CommandOptions {
  public:
    struct Spec {
        QString name;    // without the dashes
        bool takesValue; // false for a flag such as --quiet
        bool repeatable; // may be given more than once
    };

    // Parses args; throws UsageError for an unknown option, a missing value or a repeated single option.
    CommandOptions(const QString& command, const QList<Spec>& specs, const QStringList& args);

    bool isSet(const QString& name) const { return values_.contains(name); }
    // The value of a single option; empty when it is not given.
    QString value(const QString& name) const;
    // Every value of a repeatable option, in the order given.
    QStringList values(const QString& name) const { return values_.value(name); }
    // The value of a single option that must be given.
    QString required(const QString& name) const;
    // The value of a single option that must be one of choices; fallback when it is not given.
    QString oneOf(const QString& name, const QStringList& choices, const QString& fallback) const;
    const QStringList& positional() const { return positional_; }

    [[noreturn]] void usage(const QString& message) const;

  private:
    QString command_;
    QMap<QString, QStringList> values_;
    QStringList positional_;
};

// A day written as YYYY-MM-DD; throws UsageError otherwise.
QDate parseDay(const QString& text, const QString& command);

// Throws UsageError naming the first value given twice.
void refuseRepeats(const QStringList& values, const QString& option, const QString& command);

// Warns once on stderr when one of the data sources given on the command line is a postgresql://
// URI that carries a password: every user of the machine can read a command's arguments in the
// process list. where names how they were given ("--database").
void warnOfPasswordsIn(const QStringList& sources, const QString& where);

// Whether a --help or -h is among the arguments.
bool wantsHelp(const QStringList& args);

} // namespace cartolin::cli
