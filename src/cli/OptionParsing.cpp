#include "cli/OptionParsing.h"

#include "cli/Commands.h"

#include "core/database/PostgresConnection.h"

#include <QSet>
#include <algorithm>

namespace cartolin::cli {

CommandOptions::CommandOptions(const QString& command, const QList<Spec>& specs, const QStringList& args)
    : command_(command)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--")) {
            positional_ << args.mid(i + 1);
            break;
        }
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
            if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                usage(QStringLiteral("unknown option '%1'").arg(arg));
            positional_ << arg;
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const Spec& s) { return s.name == name; });
        if (spec == specs.end())
            usage(QStringLiteral("unknown option '--%1'").arg(name));

        QString value;
        if (!spec->takesValue) {
            if (equals >= 0)
                usage(QStringLiteral("--%1 takes no value").arg(name));
        } else if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else {
            if (i + 1 >= args.size())
                usage(QStringLiteral("--%1 needs a value").arg(name));
            value = args.at(++i);
        }
        if (values_.contains(name) && !spec->repeatable)
            usage(QStringLiteral("--%1 is given more than once").arg(name));
        values_[name] << value;
    }
}

QString CommandOptions::value(const QString& name) const
{
    const QStringList given = values_.value(name);
    return given.isEmpty() ? QString() : given.first();
}

QString CommandOptions::required(const QString& name) const
{
    if (!isSet(name))
        usage(QStringLiteral("--%1 is required").arg(name));
    return value(name);
}

QString CommandOptions::oneOf(const QString& name, const QStringList& choices, const QString& fallback) const
{
    if (!isSet(name))
        return fallback;
    const QString given = value(name);
    if (!choices.contains(given))
        usage(QStringLiteral("--%1 must be %2, not '%3'").arg(name, choices.join(QLatin1Char('|')), given));
    return given;
}

void CommandOptions::usage(const QString& message) const
{
    throw UsageError{command_ + QStringLiteral(": ") + message + QStringLiteral(" (see ") + command_ +
                     QStringLiteral(" --help)")};
}

QDate parseDay(const QString& text, const QString& command)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw UsageError{command + QStringLiteral(": '%1' is not a day written as YYYY-MM-DD").arg(text)};
    return day;
}

void refuseRepeats(const QStringList& values, const QString& option, const QString& command)
{
    QSet<QString> seen;
    for (const QString& value : values) {
        if (seen.contains(value))
            throw UsageError{command + QStringLiteral(": --%1 '%2' is given twice").arg(option, value)};
        seen.insert(value);
    }
}

void warnOfPasswordsIn(const QStringList& sources, const QString& where)
{
    for (const QString& source : sources) {
        if (uriHoldsPassword(source)) {
            printError(
                QStringLiteral(
                    "warning: the password written in %1 can be read by other users of this machine "
                    "(in the list of processes); give it in PGPASSWORD or in the password file " CARTOLIN_PGPASS_FILE
                    " instead")
                    .arg(where));
            return;
        }
    }
}

bool wantsHelp(const QStringList& args)
{
    for (const QString& arg : args) {
        if (arg == QLatin1String("--"))
            return false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

} // namespace cartolin::cli
