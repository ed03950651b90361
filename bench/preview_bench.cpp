// Times the map preview on a large shape: reading the shapefile and drawing the picture, each
// several times, printing the least, the median and the most.
//
// Usage: preview_bench [SHAPEFILE] [RUNS]
// Without a shapefile it makes one: a sample database at scale 100 (cartolin-cli make-sample),
// then the parameter with the most analyses of one system, over all its promoters (about 100 000
// records).

#include "core/database/Database.h"
#include "preview/PreviewDrawing.h"
#include "preview/ShapeReading.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Runs the cartolin-cli whose path is built in as CARTOLIN_CLI_PATH and waits for it with no time
// limit. It succeeds only on a normal exit with code 0; a crash, a nonzero code or a failure to
// start prints the arguments and gives false.
bool runCli(const QStringList& args)
{
    QProcess process;
    // Only the child's error channel reaches this terminal; its standard output stays in the
    // QProcess buffer and is never read.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(CARTOLIN_CLI_PATH), args);
    // waitForFinished also returns false when the program could not be started, so that case lands
    // here too.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "cartolin-cli %s failed\n", args.join(QLatin1Char(' ')).toUtf8().constData());
        return false;
    }
    return true;
}

// The first column of every row of one query, as text, in the order the query returns them; an
// empty list when no row matches.
QStringList column(cartolin::Database& db, const QString& sql, const QVariantList& values = {})
{
    QStringList cells;
    for (cartolin::Result row = db.execute({sql, values, QStringLiteral("choosing the benchmark's shape")}); !row.eof();
         row.moveNext())
        cells << row.column(0).toString();
    return cells;
}

// Makes the large shape in folder and returns its .shp path, or nothing on failure.
QString makeLargeShape(const QString& folder)
{
    const QString database = QDir(folder).filePath(QStringLiteral("sample.sqlite"));
    std::printf("Making a sample database at scale 100 and its largest parameter shape...\n");
    // Flushed so that the line shows before the long make-sample run starts, even when stdout is a
    // pipe and not a terminal.
    std::fflush(stdout);
    if (!runCli({QStringLiteral("make-sample"), database, QStringLiteral("--scale"), QStringLiteral("100")}))
        return {};
    cartolin::Database db;
    db.open(database);
    // System and parameter are joined with '|' into one column, because column() reads only the
    // first column of each row.
    const QStringList best = column(db, QStringLiteral("SELECT sp.Sistema_ID || '|' || a.Parametro_ID FROM Analises a "
                                                       "JOIN Amostras m ON m.Amostra_ID = a.Amostra_ID "
                                                       "JOIN Sistemas_Promotores sp ON sp.Promotor_ID = m.Promotor_ID "
                                                       "GROUP BY sp.Sistema_ID, a.Parametro_ID "
                                                       "ORDER BY COUNT(*) DESC LIMIT 1"));
    if (best.isEmpty())
        return {};
    // section(…, 0, 0) keeps what comes before the first '|' and section(…, 1) keeps all of the
    // rest, so "3|A|B" gives system "3" and parameter "A|B".
    const QString system = best.first().section(QLatin1Char('|'), 0, 0);
    const QString parameter = best.first().section(QLatin1Char('|'), 1);
    QStringList args = {QStringLiteral("run"),    QStringLiteral("--database"), database,
                        QStringLiteral("--kind"), QStringLiteral("parameter"),  QStringLiteral("--system")};
    // value(0) gives an empty name when the system is not found, so --system is still followed by
    // a value.
    args << column(db, QStringLiteral("SELECT Sistema_Nome FROM Sistemas WHERE Sistema_ID = ?"), {system}).value(0);
    for (const QString& promoter :
         column(db,
                QStringLiteral("SELECT p.Nome FROM Promotores p JOIN Sistemas_Promotores sp ON sp.Promotor_ID = "
                               "p.Promotor_ID WHERE sp.Sistema_ID = ? ORDER BY p.Nome"),
                {system}))
        args << QStringLiteral("--promoter") << promoter;
    db.close();
    const QString shapes = QDir(folder).filePath(QStringLiteral("shapes"));
    QDir().mkpath(shapes);
    // The shapes folder also serves as the templates folder.
    args << QStringLiteral("--parameter") << parameter << QStringLiteral("--shape-folder") << shapes
         << QStringLiteral("--templates-folder") << shapes << QStringLiteral("--quiet");
    if (!runCli(args))
        return {};
    // The path is the shapes folder plus the parameter id and ".shp"; whether that file exists is
    // not checked here.
    return QDir(shapes).filePath(parameter + QStringLiteral(".shp"));
}

// Processor time of this process in milliseconds: on a shared machine it varies less than the clock.
double cpuMilliseconds()
{
    // CLOCK_PROCESS_CPUTIME_ID counts the processor time of every thread of this process, so time
    // spent waiting on the disk is not in it.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // For example, 2 s and 500 000 000 ns give 2000 + 500 = 2500 ms.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One sample per run for each clock, in run order until printFigures sorts them.
struct Phase {
    std::vector<double> wall;
    std::vector<double> cpu;
};

// Phase is taken by value, so the sorting does not reorder the caller's samples. It prints two
// rows, wall with the label and cpu under a blank one. The median is element size / 2 after
// sorting, which for an even count is the upper of the two middle values: 4 runs give index 2, the
// third smallest.
void printFigures(const char* what, Phase phase)
{
    for (auto* figures : {&phase.wall, &phase.cpu}) {
        std::sort(figures->begin(), figures->end());
        std::printf("%-20s %-4s min %8.1f ms   median %8.1f ms   max %8.1f ms\n", figures == &phase.wall ? what : "",
                    figures == &phase.wall ? "wall" : "cpu", figures->front(), (*figures)[figures->size() / 2],
                    figures->back());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is made, so that the preview draws without a display; a platform
    // the user has already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    // The made database and shapes live in this folder and go with it when main returns.
    QTemporaryDir work;
    QString shapefile = args.value(0);
    if (shapefile.isEmpty())
        shapefile = makeLargeShape(work.path());
    if (shapefile.isEmpty())
        return 1;
    // Seven runs by default; an argument that is not a number reads as 0 and is raised to 1, so
    // the sample vectors are never empty.
    const int runs = std::max(1, args.value(1, QStringLiteral("7")).toInt());
    const QSize size(1000, 700);

    // The clock and cpuStart are taken once per run before reading, so drawing time is the whole
    // minus the reading: read 120 ms and all 200 ms give 80 ms of drawing.
    Phase reading, drawing, total;
    qsizetype points = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = cpuMilliseconds();
            const cartolin::preview::PreviewShape shape = cartolin::preview::readPreviewShape(shapefile);
            const double read = double(clock.nsecsElapsed()) / 1e6;
            const double cpuRead = cpuMilliseconds() - cpuStart;
            const QImage image = cartolin::preview::renderPreview(shape, size);
            const double all = double(clock.nsecsElapsed()) / 1e6;
            const double cpuAll = cpuMilliseconds() - cpuStart;
            // A null picture ends the bench with 1 and prints no figures.
            if (image.isNull())
                return 1;
            reading.wall.push_back(read);
            reading.cpu.push_back(cpuRead);
            drawing.wall.push_back(all - read);
            drawing.cpu.push_back(cpuAll - cpuRead);
            total.wall.push_back(all);
            total.cpu.push_back(cpuAll);
            // Only the last run's point count is kept; each run reads the same file.
            points = shape.points.size();
        }
    } catch (const cartolin::preview::PreviewError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    std::printf("%s: %lld points, %dx%d picture, %d runs\n", QDir::toNativeSeparators(shapefile).toUtf8().constData(),
                static_cast<long long>(points), size.width(), size.height(), runs);
    printFigures("read the shapefile", reading);
    printFigures("draw the picture", drawing);
    printFigures("read and draw", total);
    return 0;
}
