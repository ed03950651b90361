// The cost of one large "Parâmetro" shape, side by side: this build's cartolin-cli on a first run
// of the file (nothing remembered of it) and on a second one, ogr2ogr writing the same rows and
// fields from the same file, a baseline cartolin-cli (an earlier commit, see build-baseline.sh),
// the same shape on a database ten times larger, and the desktop program's run of it against the
// command line's. Every figure
// comes from wait4 on the child: its own CPU (user + system), its wall clock and its peak resident
// set. Runs of the variants alternate, so that noise on the shared machine hits them all.
//
// Usage: stream_bench [--baseline PATH] [--runs N] [--runs-large N] [--keep DIR]
//                     [--no-large] [--baseline-large] [--no-desktop] [--ogr2ogr PATH] [--no-ogr2ogr]
//                     [--small-scale N] [--large-scale N] [--current PATH] [--desktop PATH]
// Exit status: 0 every run completed (whatever the verdicts), 1 a run failed, 2 wrong usage.

#include "ChildProcess.h"
#include "LargestShape.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* const kUsage =
    R"(Usage: stream_bench [options]

Runs the largest "Parâmetro" shape of a sample database at --small-scale (some million records)
with this build's cartolin-cli on a first and on a second run of the file, ogr2ogr writing the
same rows and fields, the --baseline cartolin-cli and the desktop program, and the same shape at
--large-scale (ten times the records) with this build's cartolin-cli; prints CPU, wall clock and
peak memory (min / median / max over the runs) and the ratios against their targets.

  --baseline PATH     the cartolin-cli to compare with (bench/build-baseline.sh makes one)
  --runs N            runs of each variant at the small scale (default 5)
  --runs-large N      runs of each variant at the large scale (default 3)
  --keep DIR          make the databases in DIR, or reuse them from there (sample-SCALE.sqlite)
  --no-large          leave out the large scale
  --baseline-large    run the baseline at the large scale too (it may need gigabytes)
  --no-desktop        leave out the desktop program
  --ogr2ogr PATH      the ogr2ogr to compare with (default: the one on the PATH)
  --no-ogr2ogr        leave out ogr2ogr
  --small-scale N     make-sample scale of the small database (default 1000)
  --large-scale N     make-sample scale of the large database (default 10000)
  --current PATH      the cartolin-cli measured as this build's (default: the one built beside)
  --desktop PATH      the desktop runner (default: desktop_run built beside)
  -h, --help          show this help

Exit status: 0 every run completed (the verdicts do not count), 1 a run failed, 2 wrong usage.
)";

// Targets of the streaming core.
constexpr double kCpuRatioTarget = 0.50;     // current / baseline at the small scale: half the CPU
constexpr double kGrowthTarget = 1.05;       // CPU per record at the large scale / at the small one
constexpr double kPeakTargetMb = 80.0;       // peak resident set of any run
constexpr double kDesktopRatioTarget = 1.15; // desktop program / cartolin-cli, same job
constexpr double kFirstRunTarget = 0.15;     // first run of a file / ogr2ogr, same rows and fields
constexpr double kSecondRunTarget = 0.10;    // second run of the same file / ogr2ogr

using cartolin::bench::ChildFigures;
using cartolin::bench::ParameterShape;
using cartolin::bench::runChild;

// One completed run of a variant.
struct Figures {
    double cpu = 0;  // seconds, user + system
    double wall = 0; // seconds
    double peakMb = 0;
    qint64 records = 0; // in the written shape
    double others = -1; // cores the rest of the machine kept busy meanwhile; -1 where unknown
};

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 0) + QStringLiteral(" MB");
}

// The sample database of a scale: reused from keepDir when there, else made by cartolin-cli.
std::optional<QString> sampleDatabase(const QString& cli, int scale, const QString& folder, const QString& logDir)
{
    const QString path = QDir(folder).filePath(QStringLiteral("sample-%1.sqlite").arg(scale));
    if (QFileInfo::exists(path)) {
        std::printf("Reusing %s (%s).\n", qPrintable(path), qPrintable(megabytes(QFileInfo(path).size())));
        return path;
    }
    std::printf("Making %s (make-sample --scale %d)... ", qPrintable(path), scale);
    std::fflush(stdout);
    const ChildFigures made =
        runChild(cli, {QStringLiteral("make-sample"), path, QStringLiteral("--scale"), QString::number(scale)}, logDir,
                 QStringLiteral("make-sample-%1").arg(scale));
    if (!made.ok()) {
        std::printf("failed.\n");
        return std::nullopt;
    }
    std::printf("%.0f s, %s.\n", made.seconds, qPrintable(megabytes(QFileInfo(path).size())));
    return path;
}

// Reads the file once, so that no variant pays for the first read from the disk.
void warmPageCache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    std::vector<char> buffer(std::size_t{1} << 22);
    while (file.read(buffer.data(), qint64(buffer.size())) > 0) {
    }
}

// The largest parameter shape of the database, nullopt (told on stderr) when there is none.
std::optional<ParameterShape> largestParameterShape(const QString& database)
{
    try {
        cartolin::Database db;
        db.open(database);
        const ParameterShape shape = cartolin::bench::largestParameterShape(db);
        if (shape.system.isEmpty()) {
            std::fprintf(stderr, "stream_bench: no parameter shape in %s\n", qPrintable(database));
            return std::nullopt;
        }
        return shape;
    } catch (const cartolin::Error& error) {
        std::fprintf(stderr, "stream_bench: %s\n", qPrintable(error.message()));
        return std::nullopt;
    }
}

// The choice of the shape, as both programs take it.
QStringList jobArguments(const ParameterShape& job, const QString& database, const QString& shapes,
                         const QString& templates)
{
    QStringList args{QStringLiteral("--database"), database, QStringLiteral("--system"), job.system};
    for (const QString& promoter : job.promoters)
        args << QStringLiteral("--promoter") << promoter;
    args << QStringLiteral("--parameter") << job.parameter << QStringLiteral("--shape-folder") << shapes
         << QStringLiteral("--templates-folder") << templates;
    return args;
}

// The records of the one shape written in folder, from its index file: a 100-byte header and
// 8 bytes a record. -1 when there is no such file.
qint64 writtenRecords(const QString& folder)
{
    const QFileInfoList indexes = QDir(folder).entryInfoList({QStringLiteral("*.shx")}, QDir::Files);
    if (indexes.size() != 1)
        return -1;
    return (indexes.first().size() - 100) / 8;
}

// The shape as this build wrote it, emptied, for ogr2ogr to append the same rows to: the same
// fields (names, types, widths, decimals), code page and coordinate system.
struct OgrTarget {
    QString name;         // base name of the shape's files
    QByteArray dbfHeader; // the written one, its record count made 0
    QByteArray codePage;  // the .cpg
    QByteArray system;    // the .prj
    QString query;        // the rows and fields of the shape, as ogr2ogr's -sql
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct DbaseField {
    QByteArray name;
    char type = 0;
    int width = 0;
};

// The fields of a dBASE header: 32 bytes a field after the first 32, up to the 0x0D.
QList<DbaseField> dbaseFields(const QByteArray& header)
{
    QList<DbaseField> fields;
    for (qsizetype at = 32; at + 32 <= header.size() && header[at] != '\x0D'; at += 32)
        fields.append({QByteArray(header.constData() + at, qsizetype(qstrnlen(header.constData() + at, 11))),
                       header[at + 11], int(quint8(header[at + 16]))});
    return fields;
}

QString sqlText(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString sqlName(const QByteArray& name)
{
    return u'"' + QString::fromLatin1(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The statement that gives ogr2ogr the shape's rows: the join the run walks, a point from the
// military coordinates as the run takes by default, and each field by the name the run gave it,
// a text cut to the field's width as the run cuts it (ogr2ogr would widen the field instead).
// ogr2ogr takes no bound values, so the values stand in the text, quoted. Empty (told on stderr)
// when the fields are not those of a parameter shape or the database cannot be read.
QString ogrQuery(const QString& database, const ParameterShape& job, const QList<DbaseField>& fields)
{
    const QStringList expressions{QStringLiteral("an.Valor"),
                                  QStringLiteral("am.Profundidade"),
                                  QStringLiteral("p.ProfundidadeMaxima"),
                                  QStringLiteral("p.Nome"),
                                  QStringLiteral("substr(am.Hora, 1, 5)"), // the run's hours and minutes
                                  QStringLiteral("me.Metodo_Nome"),
                                  QStringLiteral("la.Laboratorio_Abreviatura"),
                                  QStringLiteral("pr.Nome"),
                                  QStringLiteral("am.Data"),
                                  QStringLiteral("system")};
    if (fields.size() != expressions.size()) {
        std::fprintf(stderr, "stream_bench: the written shape has %lld fields, not those of a parameter shape\n",
                     static_cast<long long>(fields.size()));
        return {};
    }
    try {
        cartolin::Database db;
        db.open(database);
        const QString purpose = QStringLiteral("writing ogr2ogr's statement");
        QStringList promoters;
        for (const QString& promoter : job.promoters)
            promoters << db.execute({QStringLiteral("SELECT Promotor_ID FROM Promotores WHERE Nome = ?"),
                                     {promoter},
                                     purpose})
                             .column(0)
                             .toString();
        const QString system = db.execute({QStringLiteral("SELECT Sistema_Abreviatura FROM Sistemas WHERE "
                                                          "Sistema_Nome = ?"),
                                           {job.system},
                                           purpose})
                                   .column(0)
                                   .toString();
        QStringList columns{QStringLiteral("MakePoint(p.LongitudeMilitar, p.LatitudeMilitar) AS geom")};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QString value = i + 1 == fields.size() ? sqlText(system) : expressions[i];
            columns << (fields[i].type == 'C' ? QStringLiteral("substr(%1, 1, %2)").arg(value).arg(fields[i].width)
                                              : value) +
                           QStringLiteral(" AS ") + sqlName(fields[i].name);
        }
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM Analises an CROSS JOIN Amostras am ON am.Amostra_ID = an.Amostra_ID "
                              "JOIN Pontos p ON p.Ponto_ID = am.Ponto_ID "
                              "LEFT JOIN Metodos me ON me.Metodo_ID = an.Metodo_ID "
                              "LEFT JOIN Laboratorios la ON la.Laboratorio_ID = an.Laboratorio_ID "
                              "JOIN Promotores pr ON pr.Promotor_ID = am.Promotor_ID "
                              "WHERE an.Parametro_ID = ") +
               sqlText(job.parameter) + QStringLiteral(" AND am.Promotor_ID IN (") +
               promoters.join(QStringLiteral(", ")) + u')';
    } catch (const cartolin::Error& error) {
        std::fprintf(stderr, "stream_bench: %s\n", qPrintable(error.message()));
        return {};
    }
}

// The target from the files of a run of this build in shapes; nullopt (told on stderr) when they
// are not there.
std::optional<OgrTarget> ogrTarget(const QString& shapes, const QString& database, const ParameterShape& job)
{
    const QFileInfoList tables = QDir(shapes).entryInfoList({QStringLiteral("*.dbf")}, QDir::Files);
    if (tables.size() != 1) {
        std::fprintf(stderr, "stream_bench: no shape written in %s\n", qPrintable(shapes));
        return std::nullopt;
    }
    OgrTarget target;
    target.name = tables.first().completeBaseName();
    const QByteArray table = fileBytes(tables.first().filePath());
    const qsizetype headerLength =
        table.size() >= 32 ? qsizetype(quint8(table[8])) | qsizetype(quint8(table[9])) << 8 : 0;
    if (headerLength < 33 || headerLength > table.size()) {
        std::fprintf(stderr, "stream_bench: %s has no dBASE header\n", qPrintable(tables.first().filePath()));
        return std::nullopt;
    }
    target.dbfHeader = table.left(headerLength);
    target.dbfHeader.replace(4, 4, QByteArray(4, '\0'));
    const QString base = QDir(shapes).filePath(target.name);
    target.codePage = fileBytes(base + QStringLiteral(".cpg"));
    target.system = fileBytes(base + QStringLiteral(".prj"));
    target.query = ogrQuery(database, job, dbaseFields(target.dbfHeader));
    if (target.query.isEmpty())
        return std::nullopt;
    return target;
}

// The empty files of the target in shapes: a point shapefile and its index with no record (a
// 100-byte header: file code, length in 16-bit words, version, shape type), the emptied table.
bool writeOgrTarget(const OgrTarget& target, const QString& shapes)
{
    QByteArray header(100, '\0');
    header[2] = '\x27'; // 9994, big-endian
    header[3] = '\x0A';
    header[27] = 50;     // 100 bytes, big-endian
    header[28] = '\xE8'; // 1000, little-endian
    header[29] = '\x03';
    header[32] = 1; // points
    const QString base = QDir(shapes).filePath(target.name);
    return writeBytes(base + QStringLiteral(".shp"), header) && writeBytes(base + QStringLiteral(".shx"), header) &&
           writeBytes(base + QStringLiteral(".dbf"), target.dbfHeader + '\x1A') &&
           writeBytes(base + QStringLiteral(".cpg"), target.codePage) &&
           writeBytes(base + QStringLiteral(".prj"), target.system);
}

enum class Program { Cli, Desktop, Ogr2ogr };

struct Variant {
    QString label;
    Program program;
    QString path;
    std::vector<Figures> runs;
    QStringList environment; // beside this process's own
    bool freshCache = false; // each run with an empty cache folder: a first run of the file

    std::vector<double> column(double Figures::*field) const
    {
        std::vector<double> values;
        for (const Figures& f : runs)
            values.push_back(f.*field);
        return values;
    }
    Spread cpu() const { return spreadOf(column(&Figures::cpu)); }
    Spread wall() const { return spreadOf(column(&Figures::wall)); }
    Spread peak() const { return spreadOf(column(&Figures::peakMb)); }
    qint64 records() const { return runs.empty() ? 0 : runs.front().records; }
};

// The seconds all processors of the machine have spent on work (user, nice, system, interrupts)
// since it started, from /proc/stat; -1 where that cannot be read.
double machineBusySeconds()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
    if (!(stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq) || cpu != "cpu")
        return -1;
    return (user + nice + system + irq + softirq) / double(sysconf(_SC_CLK_TCK));
}

// One run of a variant in fresh output folders, which go again afterwards (the large shapes take
// gigabytes). A run that writes another number of records than the series' first run (expected,
// -1 for the first) fails: every variant makes the same shape.
std::optional<Figures> runOnce(const Variant& variant, qint64 expected, const ParameterShape& job,
                               const QString& database, const QString& work, int number, const OgrTarget* ogr)
{
    QTemporaryDir output(QDir(work).filePath(QStringLiteral("output-XXXXXX")));
    const QString shapes = output.filePath(QStringLiteral("shapes"));
    const QString templates = output.filePath(QStringLiteral("templates"));
    QDir().mkpath(shapes);
    QDir().mkpath(templates);
    QStringList args = jobArguments(job, database, shapes, templates);
    if (variant.program == Program::Cli)
        args = QStringList{QStringLiteral("run"), QStringLiteral("--kind"), QStringLiteral("parameter")} + args +
               QStringList{QStringLiteral("--quiet")};
    if (variant.program == Program::Ogr2ogr) {
        if (!ogr || !writeOgrTarget(*ogr, shapes)) {
            std::fprintf(stderr, "stream_bench: no empty shape for ogr2ogr in %s\n", qPrintable(shapes));
            return std::nullopt;
        }
        args = QStringList{QStringLiteral("-append"),
                           QStringLiteral("-f"),
                           QStringLiteral("ESRI Shapefile"),
                           QDir(shapes).filePath(ogr->name + QStringLiteral(".shp")),
                           database,
                           QStringLiteral("-nln"),
                           ogr->name,
                           QStringLiteral("-sql"),
                           ogr->query};
    }
    QStringList environment = variant.environment;
    QTemporaryDir cache(QDir(work).filePath(QStringLiteral("cache-XXXXXX")));
    if (variant.freshCache)
        environment << QStringLiteral("XDG_CACHE_HOME=") + cache.path();
    const QString logName = QString(variant.label).replace(u' ', u'-') + QStringLiteral("-%1").arg(number);
    const double busyBefore = machineBusySeconds();
    const ChildFigures child = runChild(variant.path, args, work, logName, environment);
    const double busyAfter = machineBusySeconds();
    if (!child.ok())
        return std::nullopt;
    // ogr2ogr must have kept the fields it was given, not made others.
    if (variant.program == Program::Ogr2ogr &&
        fileBytes(QDir(shapes).filePath(ogr->name + QStringLiteral(".dbf"))).mid(32, ogr->dbfHeader.size() - 32) !=
            ogr->dbfHeader.mid(32)) {
        std::fprintf(stderr, "ogr2ogr wrote other fields than this build's\n");
        return std::nullopt;
    }
    const qint64 records = writtenRecords(shapes);
    if (records < 0 || (expected >= 0 && records != expected)) {
        std::fprintf(stderr, "%s wrote %lld records where %lld were expected\n", qPrintable(variant.label),
                     static_cast<long long>(records), static_cast<long long>(expected));
        return std::nullopt;
    }
    const double others = busyBefore >= 0 && busyAfter >= 0 && child.seconds > 0
                              ? std::max(0.0, busyAfter - busyBefore - child.cpuSeconds) / child.seconds
                              : -1;
    return Figures{child.cpuSeconds, child.seconds, child.peakMegabytes(), records, others};
}

// One run of this build, not measured, with cache as its cache folder: the file is known there
// afterwards, so later runs with it are second runs of the file. Its files stay in output.
bool primeRun(const QString& cli, const ParameterShape& job, const QString& database, const QString& cache,
              const QString& output, const QString& work)
{
    const QString shapes = QDir(output).filePath(QStringLiteral("shapes"));
    const QString templates = QDir(output).filePath(QStringLiteral("templates"));
    QDir().mkpath(shapes);
    QDir().mkpath(templates);
    std::printf("  a first run, not measured, so that the file is known as intact... ");
    const ChildFigures child =
        runChild(cli,
                 QStringList{QStringLiteral("run"), QStringLiteral("--kind"), QStringLiteral("parameter")} +
                     jobArguments(job, database, shapes, templates) + QStringList{QStringLiteral("--quiet")},
                 work, QFileInfo(output).fileName(), {QStringLiteral("XDG_CACHE_HOME=") + cache});
    std::printf(child.ok() ? "CPU %.2f s\n" : "FAILED\n", child.cpuSeconds);
    return child.ok();
}

// Runs every variant the given times, in turns whose order rotates. False when a run failed.
bool runSeries(std::vector<Variant>& variants, int runs, const ParameterShape& job, const QString& database,
               const QString& work, const OgrTarget* ogr = nullptr)
{
    const std::size_t n = variants.size();
    qint64 expected = -1;
    for (int round = 0; round < runs; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
            Variant& variant = variants[(k + std::size_t(round)) % n];
            std::printf("  run %d/%d: %s... ", round + 1, runs, qPrintable(variant.label));
            std::fflush(stdout);
            const std::optional<Figures> figures = runOnce(variant, expected, job, database, work, round + 1, ogr);
            if (!figures) {
                std::printf("FAILED\n");
                return false;
            }
            std::printf("CPU %.2f s, wall %.2f s, peak %.1f MB", figures->cpu, figures->wall, figures->peakMb);
            if (figures->others >= 0)
                std::printf(" (other work kept %.2f of %ld cores busy)", figures->others,
                            sysconf(_SC_NPROCESSORS_ONLN));
            std::printf("\n");
            variant.runs.push_back(*figures);
            expected = figures->records;
        }
    }
    return true;
}

void printTable(const char* title, const std::vector<Variant>& variants)
{
    std::printf("\n%s\n", title);
    std::printf("  %-34s %4s %10s  %-25s  %-25s  %-25s\n", "", "runs", "records", "CPU s (min / med / max)",
                "wall s (min / med / max)", "peak MB (min / med / max)");
    for (const Variant& v : variants) {
        if (v.runs.empty()) {
            std::printf("  %-34s    0  no runs\n", qPrintable(v.label));
            continue;
        }
        const Spread cpu = v.cpu();
        const Spread wall = v.wall();
        const Spread peak = v.peak();
        std::printf("  %-34s %4zu %10lld  %7.2f /%7.2f /%7.2f  %7.2f /%7.2f /%7.2f  %7.1f /%7.1f /%7.1f\n",
                    qPrintable(v.label), v.runs.size(), static_cast<long long>(v.records()), cpu.min, cpu.median,
                    cpu.max, wall.min, wall.median, wall.max, peak.min, peak.median, peak.max);
    }
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// Other work on the machine only ever adds to a run's CPU, so the ratio of the fastest runs shows
// how much of the medians' ratio is noise.
void printMinimumRatio(double ratio, int decimals = 2)
{
    std::printf("  %-44s %.*f (the same ratio of the fastest runs, a check on noise)\n", "", decimals, ratio);
}

void printNotMeasured(const char* what, const char* why)
{
    std::printf("  %-44s not measured (%s)\n", what, why);
}

struct Options {
    QString current = QStringLiteral(CARTOLIN_CLI_PATH);
    QString baseline;
    QString desktop;
    QString keep;
    int runs = 5;
    int runsLarge = 3;
    int smallScale = 1000;
    int largeScale = 10000;
    bool large = true;
    bool baselineLarge = false;
    bool withDesktop = true;
    QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    bool withOgr2ogr = true;
};

// Reads the options; nullopt after a usage error (told on stderr) or --help.
std::optional<Options> parseOptions(const QStringList& args, int& exitCode)
{
    Options o;
#ifdef CARTOLIN_DESKTOP_RUN_PATH
    o.desktop = QStringLiteral(CARTOLIN_DESKTOP_RUN_PATH);
#endif
    auto fail = [&](const QString& why) {
        std::fprintf(stderr, "stream_bench: %s (see --help)\n", qPrintable(why));
        exitCode = 2;
        return std::nullopt;
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        auto number = [&](int& target) {
            const std::optional<QString> text = value();
            bool ok = false;
            const int n = text ? text->toInt(&ok) : 0;
            if (ok && n >= 1)
                target = n;
            return ok && n >= 1;
        };
        auto path = [&](QString& target) {
            const std::optional<QString> text = value();
            if (text && !text->isEmpty())
                target = *text;
            return text && !text->isEmpty();
        };
        bool ok = true;
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            exitCode = 0;
            return std::nullopt;
        } else if (arg == QLatin1String("--baseline"))
            ok = path(o.baseline);
        else if (arg == QLatin1String("--current"))
            ok = path(o.current);
        else if (arg == QLatin1String("--desktop"))
            ok = path(o.desktop);
        else if (arg == QLatin1String("--keep"))
            ok = path(o.keep);
        else if (arg == QLatin1String("--runs"))
            ok = number(o.runs);
        else if (arg == QLatin1String("--runs-large"))
            ok = number(o.runsLarge);
        else if (arg == QLatin1String("--small-scale"))
            ok = number(o.smallScale);
        else if (arg == QLatin1String("--large-scale"))
            ok = number(o.largeScale);
        else if (arg == QLatin1String("--no-large"))
            o.large = false;
        else if (arg == QLatin1String("--baseline-large"))
            o.baselineLarge = true;
        else if (arg == QLatin1String("--no-desktop"))
            o.withDesktop = false;
        else if (arg == QLatin1String("--ogr2ogr"))
            ok = path(o.ogr2ogr);
        else if (arg == QLatin1String("--no-ogr2ogr"))
            o.withOgr2ogr = false;
        else
            return fail(QStringLiteral("unknown option '%1'").arg(arg));
        if (!ok)
            return fail(QStringLiteral("%1 takes %2")
                            .arg(arg, arg.contains(QLatin1String("runs")) || arg.contains(QLatin1String("scale"))
                                          ? QStringLiteral("a whole number from 1")
                                          : QStringLiteral("a path")));
    }
    for (const QString& program : {o.current, o.baseline})
        if (!program.isEmpty() && !QFileInfo(program).isExecutable())
            return fail(QStringLiteral("'%1' is not a program").arg(program));
    if (o.baselineLarge && o.baseline.isEmpty())
        return fail(QStringLiteral("--baseline-large needs --baseline"));
    if (o.withOgr2ogr && (o.ogr2ogr.isEmpty() || !QFileInfo(o.ogr2ogr).isExecutable())) {
        std::printf("No ogr2ogr%s: it is left out.\n",
                    o.ogr2ogr.isEmpty() ? "" : qPrintable(QStringLiteral(" at ") + o.ogr2ogr));
        o.withOgr2ogr = false;
    }
    if (o.withDesktop && (o.desktop.isEmpty() || !QFileInfo(o.desktop).isExecutable())) {
        std::printf("No desktop runner%s: the desktop program is left out.\n",
                    o.desktop.isEmpty() ? "" : qPrintable(QStringLiteral(" at ") + o.desktop));
        o.withDesktop = false;
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each run's line appears as it ends, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int exitCode = 0;
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments(), exitCode);
    if (!options)
        return exitCode;
    const Options& o = *options;
    // The desktop program draws its windows nowhere, as under a test.
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("stream_bench-XXXXXX")));
    if (!work.isValid()) {
        std::fprintf(stderr, "stream_bench: no temporary folder: %s\n", qPrintable(work.errorString()));
        return 1;
    }
    const QString databases = o.keep.isEmpty() ? work.path() : o.keep;
    QDir().mkpath(databases);

    const std::optional<QString> small = sampleDatabase(o.current, o.smallScale, databases, work.path());
    const std::optional<QString> large =
        o.large ? sampleDatabase(o.current, o.largeScale, databases, work.path()) : std::nullopt;
    if (!small || (o.large && !large))
        return 1;
    const std::optional<ParameterShape> job = largestParameterShape(*small);
    if (!job)
        return 1;
    std::printf("Shape: parameter '%s' of the system '%s', promoters %s (the largest \"Parâmetro\" shape at scale "
                "%d%s).\n",
                qPrintable(job->parameter), qPrintable(job->system),
                qPrintable(job->promoters.join(QStringLiteral(", "))), o.smallScale,
                o.large ? qPrintable(QStringLiteral("; the same choice at scale %1").arg(o.largeScale)) : "");

    // A second run finds the file in this cache folder, made by a first run; a first run gets an
    // empty one. Nothing else of a run stays behind for the next: the page cache is warmed for all.
    const QString knownCache = work.filePath(QStringLiteral("cache-known"));
    const QStringList known{QStringLiteral("XDG_CACHE_HOME=") + knownCache};
    qputenv("XDG_CACHE_HOME", work.filePath(QStringLiteral("cache-bench")).toLocal8Bit());

    const QString firstLabel = QStringLiteral("current cartolin-cli, first run");
    const QString secondLabel = QStringLiteral("current cartolin-cli, second run");
    std::vector<Variant> smallRuns;
    if (!o.baseline.isEmpty())
        smallRuns.push_back({QStringLiteral("baseline cartolin-cli"), Program::Cli, o.baseline, {}, {}, true});
    smallRuns.push_back({firstLabel, Program::Cli, o.current, {}, {}, true});
    smallRuns.push_back({secondLabel, Program::Cli, o.current, {}, known, false});
    if (o.withOgr2ogr)
        smallRuns.push_back({QStringLiteral("ogr2ogr"), Program::Ogr2ogr, o.ogr2ogr, {}, {}, false});
    if (o.withDesktop)
        smallRuns.push_back({QStringLiteral("current desktop program"), Program::Desktop, o.desktop, {}, known, false});
    std::printf("\nScale %d, %d run(s) of each:\n", o.smallScale, o.runs);
    warmPageCache(*small);
    const QString primed = work.filePath(QStringLiteral("primed-small"));
    bool allRan = primeRun(o.current, *job, *small, knownCache, primed, work.path());
    std::optional<OgrTarget> ogr;
    if (allRan && o.withOgr2ogr) {
        ogr = ogrTarget(QDir(primed).filePath(QStringLiteral("shapes")), *small, *job);
        allRan = ogr.has_value();
        if (ogr)
            std::printf("  ogr2ogr's statement: %s\n", qPrintable(ogr->query));
    }
    QDir(primed).removeRecursively();
    allRan = allRan && runSeries(smallRuns, o.runs, *job, *small, work.path(), ogr ? &*ogr : nullptr);

    std::vector<Variant> largeRuns;
    if (allRan && large) {
        if (o.baselineLarge)
            largeRuns.push_back({QStringLiteral("baseline cartolin-cli"), Program::Cli, o.baseline, {}, {}, true});
        largeRuns.push_back({secondLabel, Program::Cli, o.current, {}, known, false});
        std::printf("\nScale %d, %d run(s) of each:\n", o.largeScale, o.runsLarge);
        warmPageCache(*large);
        const QString primedLarge = work.filePath(QStringLiteral("primed-large"));
        allRan = primeRun(o.current, *job, *large, knownCache, primedLarge, work.path());
        QDir(primedLarge).removeRecursively();
        allRan = allRan && runSeries(largeRuns, o.runsLarge, *job, *large, work.path());
    }

    const QByteArray smallTitle = QStringLiteral("Scale %1:").arg(o.smallScale).toUtf8();
    printTable(smallTitle.constData(), smallRuns);
    if (!largeRuns.empty()) {
        const QByteArray largeTitle = QStringLiteral("Scale %1:").arg(o.largeScale).toUtf8();
        printTable(largeTitle.constData(), largeRuns);
    }

    auto find = [](const std::vector<Variant>& list, const QString& label) -> const Variant* {
        for (const Variant& v : list)
            if (v.label == label && !v.runs.empty())
                return &v;
        return nullptr;
    };
    const Variant* baseline = find(smallRuns, QStringLiteral("baseline cartolin-cli"));
    const Variant* current = find(smallRuns, secondLabel);
    const Variant* first = find(smallRuns, firstLabel);
    const Variant* ogr2ogr = find(smallRuns, QStringLiteral("ogr2ogr"));
    const Variant* desktop = find(smallRuns, QStringLiteral("current desktop program"));
    const Variant* currentLarge = find(largeRuns, secondLabel);
    const Variant* baselineLarge = find(largeRuns, QStringLiteral("baseline cartolin-cli"));

    std::printf("\nAgainst the targets (medians of CPU; the largest peak of the runs):\n");
    for (const auto& [what, variant, target] : {std::tuple{"CPU, first run / ogr2ogr:", first, kFirstRunTarget},
                                                std::tuple{"CPU, second run / ogr2ogr:", current, kSecondRunTarget}}) {
        if (variant && ogr2ogr) {
            const double ratio = variant->cpu().median / ogr2ogr->cpu().median;
            std::printf("  %-44s %.3f (%.2f s / %.2f s; target <= %.2f)   %s\n", what, ratio, variant->cpu().median,
                        ogr2ogr->cpu().median, target, verdict(ratio <= target));
            printMinimumRatio(variant->cpu().min / ogr2ogr->cpu().min, 3);
        } else {
            printNotMeasured(what, o.withOgr2ogr ? "no runs" : "no ogr2ogr");
        }
    }
    if (first && baseline) {
        const double ratio = first->cpu().median / baseline->cpu().median;
        std::printf("  %-44s %.2f (%.2f s / %.2f s; target <= %.2f)   %s\n",
                    "CPU, current / baseline (first runs):", ratio, first->cpu().median, baseline->cpu().median,
                    kCpuRatioTarget, verdict(ratio <= kCpuRatioTarget));
        printMinimumRatio(first->cpu().min / baseline->cpu().min);
    } else {
        printNotMeasured("CPU, current / baseline (first runs):", o.baseline.isEmpty() ? "no --baseline" : "no runs");
    }
    if (current && currentLarge) {
        const double records = double(currentLarge->records()) / double(current->records());
        const double cpu = currentLarge->cpu().median / current->cpu().median;
        const double growth = cpu / records;
        std::printf("  %-44s %.3f (%.2fx the CPU for %.2fx the records; target <= %.2f)   %s\n",
                    "CPU growth per record, large / small:", growth, cpu, records, kGrowthTarget,
                    verdict(growth <= kGrowthTarget));
        printMinimumRatio(currentLarge->cpu().min / current->cpu().min / records, 3);
    } else {
        printNotMeasured("CPU growth per record, large / small:", "no large-scale runs");
    }
    if (baseline && baselineLarge) {
        const double growth = (baselineLarge->cpu().median / baseline->cpu().median) /
                              (double(baselineLarge->records()) / double(baseline->records()));
        std::printf("  %-44s %.3f (the baseline's, for comparison)\n", "", growth);
    }
    for (const auto& [what, variant] : {std::pair{"Peak memory, current cartolin-cli, first run:", first},
                                        std::pair{"Peak memory, current cartolin-cli, second run:", current},
                                        std::pair{"Peak memory, current cartolin-cli, large:", currentLarge}}) {
        if (variant)
            std::printf("  %-44s %.1f MB (target <= %.0f)   %s\n", what, variant->peak().max, kPeakTargetMb,
                        verdict(variant->peak().max <= kPeakTargetMb));
        else
            printNotMeasured(what, "no runs");
    }
    if (current && desktop) {
        const double ratio = desktop->cpu().median / current->cpu().median;
        std::printf("  %-44s %.2f (%.2f s / %.2f s; target <= %.2f)   %s\n",
                    "CPU, desktop program / cartolin-cli:", ratio, desktop->cpu().median, current->cpu().median,
                    kDesktopRatioTarget, verdict(ratio <= kDesktopRatioTarget));
        printMinimumRatio(desktop->cpu().min / current->cpu().min);
    } else {
        printNotMeasured("CPU, desktop program / cartolin-cli:", "no desktop runs");
    }
    std::printf(
        "\nCPU: user + system seconds of the child; wall: its wall clock (longer than CPU when the machine "
        "is shared); peak: its largest resident set. Records: those of the written shape. Other work on the machine "
        "slows the memory and caches the runs share: where it kept cores busy, the figures are noisier.\n");
    if (!allRan) {
        std::printf("A run failed (see above): the figures are of the runs before it.\n");
        return 1;
    }
    return 0;
}
