#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/OptionParsing.h"
#include "cli/ProgressLine.h"
#include "cli/StepRefusals.h"

#include "core/database/Backends.h"
#include "core/database/DatabaseCopy.h"
#include "core/database/PostgresConnection.h"

#include <cstdio>

namespace cartolin::cli {

namespace {

const char* const kConvertUsage = R"(Usage: cartolin-cli convert [--quiet] SOURCE TARGET

Copies a whole Brinestore database, every table and every row, into a new database with the
tables of the target's kind, in one transaction.
  SOURCE  an Access file (.mdb, .accdb), an SQLite file or a postgresql:// URI
  TARGET  a new SQLite file (an existing file is refused), or a postgresql:// URI naming an
          empty database (one that holds Brinestore tables is refused)
A PostgreSQL URI is postgresql://USER@HOST:PORT/DBNAME; the password comes from PGPASSWORD or
the password file ()" CARTOLIN_PGPASS_FILE R"(), or from the URI (postgresql://USER:PASSWORD@...).
--quiet leaves out the progress line (shown only when stderr is a terminal).
Exit status: 0 done, 1 the copy failed (the target is left as it was), 2 wrong usage.
)";

const QString kCommand = QStringLiteral("convert");

// How a database is named in messages: a URI without its password, a file as the system writes it.
QString shown(const QString& source)
{
    return isPostgresUri(source) ? redactUri(source) : shownPath(source);
}

} // namespace

int convert(const QStringList& args)
{
    if (wantsHelp(args)) {
        std::fputs(kConvertUsage, stdout);
        return 0;
    }
    const CommandOptions options(kCommand, {{QStringLiteral("quiet"), false, false}}, args);
    if (options.positional().size() != 2)
        options.usage(QStringLiteral("give a SOURCE and a TARGET database"));
    const QString source = options.positional().at(0);
    const QString target = options.positional().at(1);
    if (source.isEmpty() || target.isEmpty())
        options.usage(QStringLiteral("the SOURCE and TARGET may not be empty"));
    if (!isPostgresUri(target) && looksLikeAccessFile(target))
        options.usage(QStringLiteral("Access files are only read: the TARGET must be a new SQLite file or a "
                                     "postgresql:// URI"));

    warnOfPasswordsIn({source, target}, QStringLiteral("the SOURCE or TARGET"));
    refuseUnlessDataSource(source);
    ProgressLine progress(stderr, !options.isSet(QStringLiteral("quiet")));
    const qint64 rows = convertDatabase(source, target, [&](qint64 done, qint64 total, const QString& phase) {
        if (!progress.due() && done < total)
            return;
        progress.show(
            total > 0 ? QStringLiteral("%1: %2/%3 rows (%4%)").arg(phase).arg(done).arg(total).arg(done * 100 / total)
                      : phase);
    });
    progress.clear();
    printText(stdout, QStringLiteral("Copied %1 rows from %2 into %3.\n").arg(rows).arg(shown(source), shown(target)));
    return 0;
}

} // namespace cartolin::cli
