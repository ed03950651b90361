// Publishing the largest parameter shape to PostGIS, against the file run alone and against
// ogr2ogr loading the same shapefile into the same server. Each variant is a child process whose
// own CPU (user + system), wall time and peak resident set are read from wait4; the server's work
// is in the wall time only. Prints min / median / max of each, side by side, and the ratio of the
// publishing run's median wall time to the file run's (target: at most 2).
//
//   publish_bench [--uri postgresql://...] [--scale N] [--runs N] [--keep DIR]
//
// --uri defaults to CARTOLIN_TEST_PG_URI (scripts/start-test-postgres.sh); the password comes from
// PGPASSWORD or the password file. --scale (default 1000) is make-sample's; the sample is made once
// in --keep (default: a temporary folder) and reused from there.

#include "ChildProcess.h"
#include "LargestShape.h"

#include "core/basics/Error.h"
#include "core/database/PostgresConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using cartolin::bench::ChildFigures;
using cartolin::bench::ParameterShape;
using cartolin::bench::runChild;

// Compared against the ratio of median wall times at the end.
constexpr double kWallRatioTarget = 2.0; // publishing run / file run

struct Spread {
    double min = 0, median = 0, max = 0;
};

// Sorts its own copy. For an odd count the median is the middle value; for an even count it is the
// mean of the two middle ones, so {1, 2, 3, 4} gives 2.5. No values give all zeros.
Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back()};
}

// runOnce gets the work folder and the run's index; cpu, wall and peak get one entry per
// successful run, in the order the series ran them.
struct Variant {
    QString label;
    std::function<ChildFigures(const QString& work, int run)> runOnce;
    std::vector<double> cpu, wall, peak;
};

// The arguments of a cartolin-cli parameter run that writes its shapes and templates under folder;
// mkpath makes folder itself along with both subfolders.
QStringList runArguments(const ParameterShape& job, const QString& database, const QString& folder)
{
    const QString shapes = QDir(folder).filePath(QStringLiteral("shapes"));
    const QString templates = QDir(folder).filePath(QStringLiteral("templates"));
    QDir().mkpath(shapes);
    QDir().mkpath(templates);
    QStringList args{QStringLiteral("run"),
                     QStringLiteral("--kind"),
                     QStringLiteral("parameter"),
                     QStringLiteral("--database"),
                     database,
                     QStringLiteral("--system"),
                     job.system};
    for (const QString& promoter : job.promoters)
        args << QStringLiteral("--promoter") << promoter;
    args << QStringLiteral("--parameter") << job.parameter << QStringLiteral("--shape-folder") << shapes
         << QStringLiteral("--templates-folder") << templates << QStringLiteral("--quiet");
    return args;
}

// Turns the URI into GDAL's "PG:" connection string, leaving out empty parts and a port of 0 or
// less: host db, port 5432, database x and user u give "PG:host=db port=5432 dbname=x user=u". No
// password goes in it.
QString gdalConnection(const QString& uri)
{
    const cartolin::PostgresUri parts = cartolin::parsePostgresUri(uri);
    QStringList words;
    if (!parts.host.isEmpty())
        words << QStringLiteral("host=") + parts.host;
    if (parts.port > 0)
        words << QStringLiteral("port=%1").arg(parts.port);
    if (!parts.databaseName.isEmpty())
        words << QStringLiteral("dbname=") + parts.databaseName;
    if (!parts.user.isEmpty())
        words << QStringLiteral("user=") + parts.user;
    return QStringLiteral("PG:") + words.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString uri = qEnvironmentVariable("CARTOLIN_TEST_PG_URI");
    int scale = 1000;
    int runs = 3;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    // Options are read in name–value pairs: a last name without a value is ignored, and an unknown
    // name is skipped together with the word after it. A value that is not a number reads as 0,
    // which the check below refuses.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--uri"))
            uri = args[i + 1];
        else if (args[i] == QLatin1String("--scale"))
            scale = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    if (uri.isEmpty() || scale < 1 || runs < 1) {
        std::fprintf(stderr, "usage: publish_bench [--uri postgresql://...] [--scale N] [--runs N] [--keep DIR]\n"
                             "(--uri defaults to CARTOLIN_TEST_PG_URI)\n");
        return 2;
    }
    const QString cli = QStringLiteral(CARTOLIN_CLI_PATH);
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    QTemporaryDir temporary;
    // With --keep the sample outlives the bench and is reused next time; otherwise the temporary
    // folder goes away when main returns.
    const QString work = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(work);

    // The scale is in the file name, so samples of several scales can sit side by side in one
    // --keep folder.
    const QString database = QDir(work).filePath(QStringLiteral("sample-%1.sqlite").arg(scale));
    // A file that already exists is reused as it is, without checking it.
    if (!QFileInfo::exists(database)) {
        std::printf("Making %s (make-sample --scale %d)...\n", qPrintable(database), scale);
        std::fflush(stdout);
        if (!runChild(cli, {QStringLiteral("make-sample"), database, QStringLiteral("--scale"), QString::number(scale)},
                      work, QStringLiteral("make-sample"))
                 .ok())
            return 1;
    }
    ParameterShape job;
    try {
        cartolin::Database db;
        db.open(database);
        job = cartolin::bench::largestParameterShape(db);
    } catch (const cartolin::Error& error) {
        std::fprintf(stderr, "publish_bench: %s\n", qPrintable(error.message()));
        return 1;
    }
    // The target is printed through redactUri, not as given.
    std::printf("Shape: parameter '%s' of '%s', %lld records; target %s\n", qPrintable(job.parameter),
                qPrintable(job.system), static_cast<long long>(job.analyses), qPrintable(cartolin::redactUri(uri)));

    // The shapefile ogr2ogr loads: one file run's, made before the series.
    const QString source = QDir(work).filePath(QStringLiteral("source"));
    // This run is outside the measured series; it makes once the shapefile that every ogr2ogr run
    // loads, so ogr2ogr always loads the same file.
    if (!runChild(cli, runArguments(job, database, source), work, QStringLiteral("source")).ok())
        return 1;
    const QString shapefile = QDir(source).filePath(QStringLiteral("shapes/") + job.parameter + QStringLiteral(".shp"));

    // Each run index gets its own run-N folder, emptied before use, so a run never finds earlier
    // output; the file run and the publishing run of one index share the folder, and each empties
    // it first.
    const auto freshFolder = [](const QString& work, int run) {
        const QString folder = QDir(work).filePath(QStringLiteral("run-%1").arg(run));
        QDir(folder).removeRecursively();
        return folder;
    };
    std::vector<Variant> variants = {
        {QStringLiteral("file run"),
         [&](const QString& w, int run) {
             // The log name is fixed per variant, so each run overwrites the last one's .out and
             // .err and only the last run's logs remain.
             return runChild(cli, runArguments(job, database, freshFolder(w, run)), w, QStringLiteral("file"));
         },
         {},
         {},
         {}},
        {QStringLiteral("file run + publish"),
         [&](const QString& w, int run) {
             return runChild(cli,
                             runArguments(job, database, freshFolder(w, run)) +
                                 QStringList{QStringLiteral("--publish"), uri, QStringLiteral("--publish-schema"),
                                             QStringLiteral("bench")},
                             w, QStringLiteral("publish"));
         },
         {},
         {},
         {}},
    };
    // The third variant is added only when ogr2ogr is found on the PATH.
    if (!ogr2ogr.isEmpty())
        variants.push_back({QStringLiteral("ogr2ogr -f PostgreSQL"),
                            [&](const QString& w, int) {
                                // The run index is not used; -overwrite replaces the bench_ogr2ogr
                                // table on every run.
                                return runChild(ogr2ogr,
                                                {QStringLiteral("-f"), QStringLiteral("PostgreSQL"),
                                                 gdalConnection(uri), shapefile, QStringLiteral("-nln"),
                                                 QStringLiteral("bench_ogr2ogr"), QStringLiteral("-overwrite"),
                                                 QStringLiteral("-lco"), QStringLiteral("GEOMETRY_NAME=geom")},
                                                w, QStringLiteral("ogr2ogr"));
                            },
                            {},
                            {},
                            {}});

    // The order turns by one each run: with three variants, run 0 goes 0, 1, 2 and run 1 goes 1,
    // 2, 0, so no variant always runs first; with two they alternate.
    for (int run = 0; run < runs; ++run)
        for (std::size_t k = 0; k < variants.size(); ++k) {
            Variant& variant = variants[(k + std::size_t(run)) % variants.size()];
            std::printf("  run %d/%d: %s... ", run + 1, runs, qPrintable(variant.label));
            std::fflush(stdout);
            const ChildFigures figures = variant.runOnce(work, run);
            // The first failed run ends the bench with 1, and the figures gathered so far are not
            // printed.
            if (!figures.ok()) {
                std::printf("FAILED\n");
                return 1;
            }
            std::printf("CPU %.2f s, wall %.2f s, peak %.1f MB\n", figures.cpuSeconds, figures.seconds,
                        figures.peakMegabytes());
            variant.cpu.push_back(figures.cpuSeconds);
            variant.wall.push_back(figures.seconds);
            variant.peak.push_back(figures.peakMegabytes());
        }

    std::printf("\n  %-24s %-25s  %-25s  %-25s\n", "", "CPU s (min / med / max)", "wall s (min / med / max)",
                "peak MB (min / med / max)");
    for (const Variant& v : variants) {
        const Spread cpu = spreadOf(v.cpu), wall = spreadOf(v.wall), peak = spreadOf(v.peak);
        std::printf("  %-24s %7.2f /%7.2f /%7.2f  %7.2f /%7.2f /%7.2f  %7.1f /%7.1f /%7.1f\n", qPrintable(v.label),
                    cpu.min, cpu.median, cpu.max, wall.min, wall.median, wall.max, peak.min, peak.median, peak.max);
    }
    // The rotation above only changes the order of running, not the vector, so index 0 is always
    // the file run and index 1 the publishing run.
    const double ratio = spreadOf(variants[1].wall).median / spreadOf(variants[0].wall).median;
    std::printf("\n  publishing run / file run, median wall: %.2f (target at most %.1f): %s\n", ratio, kWallRatioTarget,
                ratio <= kWallRatioTarget ? "met" : "NOT met");
    if (ogr2ogr.isEmpty())
        std::printf("  ogr2ogr not measured (not installed)\n");
    // The exit status is 0 whether or not the target was met.
    return 0;
}
