#include "cli/Commands.h"
#include "cli/ConsoleText.h"
#include "cli/OptionParsing.h"

#include "core/database/Database.h"
#include "core/demo/DemoDatabase.h"

#include <cstdio>

// cartolin-cli make-sample: writes the sample Brinestore database (SQLite).

namespace {

const char* const kMakeSampleUsage = R"(Usage: cartolin-cli make-sample PATH [--scale N]

Writes a new SQLite Brinestore database at PATH holding made-up monitoring data: three systems,
nine promoters, four campaign types, fourteen parameters, thirty sampling points, and samples
and analyses over the days of the campaigns. The same scale always gives the same file.

Options:
  --scale N   multiply the samples and analyses by about N (1 to 10000, default 1); scale 100
              gives some million analyses, scale 10000 some hundred million (several gigabytes)
  -h, --help  show this help

PATH must not exist. On success one line tells what was made.
Exit status: 0 done, 1 the database could not be made, 2 wrong usage.
)";

const QString kCommand = QStringLiteral("make-sample");

bool readScale(const QString& text, int& scale)
{
    bool ok = false;
    scale = text.toInt(&ok);
    return ok && scale >= 1 && scale <= cartolin::kMaxDemoScale;
}

qint64 countRows(cartolin::Database& db, const QString& table)
{
    return db
        .scalar({QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table),
                 {},
                 QStringLiteral("counting the %1").arg(table)})
        .value_or(0)
        .toLongLong();
}

} // namespace

namespace cartolin::cli {

int makeSample(const QStringList& args)
{
    if (wantsHelp(args)) {
        std::fputs(kMakeSampleUsage, stdout);
        return 0;
    }
    int scale = 1;
    const CommandOptions options(kCommand, {{QStringLiteral("scale"), true, false}}, args);
    if (options.positional().isEmpty())
        options.usage(QStringLiteral("the PATH of the database to make is needed"));
    if (options.positional().size() > 1)
        options.usage(QStringLiteral("one PATH is taken, not also '%1'").arg(options.positional().at(1)));
    const QString path = options.positional().first();
    if (path.isEmpty())
        options.usage(QStringLiteral("the PATH may not be empty"));
    if (options.isSet(QStringLiteral("scale")) && !readScale(options.value(QStringLiteral("scale")), scale))
        options.usage(QStringLiteral("--scale takes a whole number from 1 to %1, not '%2'")
                          .arg(kMaxDemoScale)
                          .arg(options.value(QStringLiteral("scale"))));

    makeDemoDatabase(path, scale);
    Database db;
    db.open(path);
    const qint64 samples = countRows(db, QStringLiteral("Amostras"));
    const qint64 analyses = countRows(db, QStringLiteral("Analises"));
    db.close();
    printText(stdout, QStringLiteral("Made the sample database %1 (scale %2): %3 samples and %4 analyses.\n")
                          .arg(path)
                          .arg(scale)
                          .arg(samples)
                          .arg(analyses));
    return 0;
}

} // namespace cartolin::cli
