#include "Commands.h"

#include "choices/Database.h"
#include "choices/Error.h"
#include "choices/SampleDatabase.h"

#include <QTextStream>
#include <cstdio>

// cartolin-cli make-sample: writes the sample Brinestore database (SQLite).

namespace {

const char* const kMakeSampleUsage = R"(Usage: cartolin-cli make-sample PATH [--scale N]

Writes a new SQLite Brinestore database at PATH holding made-up monitoring data: three systems,
nine promoters, four campaign types, fourteen parameters, thirty sampling points, and samples
and analyses over the days of the campaigns. The same scale always gives the same file.

Options:
  --scale N   multiply the samples and analyses by about N (1 to 1000, default 1); scale 100
              gives some million analyses
  -h, --help  show this help

PATH must not exist. On success one line tells what was made.
Exit status: 0 done, 1 the database could not be made, 2 wrong usage.
)";

bool readScale(const QString& text, int& scale)
{
    bool ok = false;
    scale = text.toInt(&ok);
    return ok && scale >= 1 && scale <= cartolin::kMaxSampleScale;
}

qint64 countRows(cartolin::Database& db, const QString& table)
{
    cartolin::Result count = db.execute(
        {QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table), {}, QStringLiteral("counting the %1").arg(table)});
    return count.column(0).toLongLong();
}

} // namespace

int cartolin::cli::makeSample(const QStringList& args)
{
    QString path;
    int scale = 1;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!optionsEnded && (arg == QLatin1String("-h") || arg == QLatin1String("--help"))) {
            std::fputs(kMakeSampleUsage, stdout);
            return 0;
        }
        if (!optionsEnded && (arg == QLatin1String("--scale") || arg.startsWith(QLatin1String("--scale=")))) {
            QString value;
            if (arg.contains(u'='))
                value = arg.section(u'=', 1);
            else if (i + 1 < args.size())
                value = args.at(++i);
            else {
                printError(QStringLiteral("--scale needs a number (see make-sample --help)"));
                return 2;
            }
            if (!readScale(value, scale)) {
                printError(QStringLiteral("--scale takes a whole number from 1 to %1, not '%2'")
                               .arg(kMaxSampleScale)
                               .arg(value));
                return 2;
            }
            continue;
        }
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.startsWith(u'-') && arg.size() > 1) {
            printError(QStringLiteral("make-sample has no option '%1' (see make-sample --help)").arg(arg));
            return 2;
        }
        if (!path.isEmpty()) {
            printError(QStringLiteral("make-sample takes one PATH, not also '%1' (see make-sample --help)").arg(arg));
            return 2;
        }
        path = arg;
        if (path.isEmpty()) {
            printError(QStringLiteral("make-sample needs a non-empty PATH (see make-sample --help)"));
            return 2;
        }
    }
    if (path.isEmpty()) {
        printError(QStringLiteral("make-sample needs the PATH of the database to make (see make-sample --help)"));
        return 2;
    }

    try {
        makeSampleDatabase(path, scale);
        Database db;
        db.open(path);
        const qint64 samples = countRows(db, QStringLiteral("Amostras"));
        const qint64 analyses = countRows(db, QStringLiteral("Analises"));
        db.close();
        QTextStream(stdout) << QStringLiteral("Made the sample database %1 (scale %2): %3 samples and %4 analyses.")
                                   .arg(path)
                                   .arg(scale)
                                   .arg(samples)
                                   .arg(analyses)
                            << Qt::endl;
        return 0;
    } catch (const Error& error) {
        printError(error.message());
        return 1;
    }
}
