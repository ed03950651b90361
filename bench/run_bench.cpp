// Makes large sample databases and runs one "Parâmetro" and one "Campanha" shape on each through
// cartolin-cli, printing records per second and the peak memory of every child process.
//
// Usage: run_bench [SCALE ...]   (default 100; several scales show how the cost grows)

#include "ChildProcess.h"
#include "LargestShape.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using cartolin::bench::ChildFigures;

// Every child of this bench is cartolin-cli, with its logs in logDir under logName.
ChildFigures runCli(const QStringList& args, const QString& logDir, const QString& logName)
{
    return cartolin::bench::runChild(QStringLiteral(CARTOLIN_CLI_PATH), args, logDir, logName);
}

// The first row's first columns cells.
QVariantList firstRow(cartolin::Database& db, const QString& sql, int columns)
{
    const cartolin::Result row = db.execute({sql, {}, QStringLiteral("choosing the benchmark's shapes")});
    QVariantList cells;
    // Stops after the asked columns or at once when there is no row, so an empty result gives an
    // empty list, and callers' value(i) then gives an invalid QVariant, which reads as 0 or an
    // empty string.
    for (int c = 0; c < columns && !row.eof(); ++c)
        cells << row.column(c);
    return cells;
}

// The first column of every row of the query, as text.
QStringList allRows(cartolin::Database& db, const QString& sql, const QVariantList& values)
{
    QStringList out;
    for (cartolin::Result row = db.execute({sql, values, QStringLiteral("choosing the benchmark's shapes")});
         !row.eof(); row.moveNext())
        out << row.column(0).toString();
    return out;
}

// args holds only the shape's own options; main adds the database and folders. records is the
// shape's record count, used for the rates.
struct Job {
    QString label;
    QStringList args;
    qint64 records = 0;
};

// The parameter with the most analyses over all promoters of one system.
Job parameterJob(cartolin::Database& db)
{
    const cartolin::bench::ParameterShape shape = cartolin::bench::largestParameterShape(db);
    Job job;
    job.label = QStringLiteral("Parâmetro");
    job.args << QStringLiteral("--kind") << QStringLiteral("parameter") << QStringLiteral("--system") << shape.system;
    for (const QString& promoter : shape.promoters)
        job.args << QStringLiteral("--promoter") << promoter;
    job.args << QStringLiteral("--parameter") << shape.parameter;
    job.records = shape.analyses;
    return job;
}

// The campaign day with the most samples of one promoter.
Job campaignJob(cartolin::Database& db)
{
    // Grouped by promoter, campaign type and day, so the count is one campaign day's samples; the
    // columns are promoter name, type name, day, count and promoter id, and the id at index 4
    // finds the system.
    const QVariantList best =
        firstRow(db,
                 QStringLiteral("SELECT p.Nome, t.Nome, m.Data, COUNT(*) AS n, p.Promotor_ID FROM Amostras m "
                                "JOIN Promotores p ON p.Promotor_ID = m.Promotor_ID "
                                "JOIN TiposCampanha t ON t.TipoCampanha_ID = m.TipoCampanha_ID "
                                "WHERE m.Data IS NOT NULL "
                                "GROUP BY m.Promotor_ID, m.TipoCampanha_ID, m.Data ORDER BY n DESC LIMIT 1"),
                 5);
    // value(0) takes the first system found; with no ORDER BY, which one comes first when the
    // promoter is in several is up to the database.
    const QString system = allRows(db,
                                   QStringLiteral("SELECT s.Sistema_Nome FROM Sistemas s JOIN Sistemas_Promotores sp "
                                                  "ON sp.Sistema_ID = s.Sistema_ID WHERE sp.Promotor_ID = ?"),
                                   {best.value(4)})
                               .value(0);
    Job job;
    job.label = QStringLiteral("Campanha");
    job.args << QStringLiteral("--kind") << QStringLiteral("campaign") << QStringLiteral("--system") << system
             << QStringLiteral("--promoter") << best.value(0).toString() << QStringLiteral("--campaign-type")
             << best.value(1).toString() << QStringLiteral("--day") << best.value(2).toDate().toString(Qt::ISODate);
    job.records = best.value(3).toLongLong();
    return job;
}

// Rates are records divided by seconds, with 0 when a time is 0: 100 000 records in 4 s give 25
// 000 per second. The peak is shown in MB as kilobytes / 1024.
void printFigures(int scale, const QString& what, qint64 records, const ChildFigures& f)
{
    const double perSecond = f.seconds > 0 ? double(records) / f.seconds : 0;
    const double perCpuSecond = f.cpuSeconds > 0 ? double(records) / f.cpuSeconds : 0;
    std::printf("%6d  %-12s %10lld %9.2f %12.0f %9.2f %12.0f %9.1f  %s\n", scale, what.toUtf8().constData(),
                static_cast<long long>(records), f.seconds, perSecond, f.cpuSeconds, perCpuSecond,
                double(f.peakKilobytes) / 1024.0, f.exitCode == 0 ? "ok" : "FAILED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> scales;
    // Each argument must be a whole number from 1; any bad one ends with 2 before anything runs.
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const int scale = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || scale < 1) {
            std::fprintf(stderr, "usage: %s [SCALE ...]   (whole numbers from 1; default 100)\n", argv[0]);
            return 2;
        }
        scales << scale;
    }
    if (scales.isEmpty())
        scales << 100;

    std::printf("%6s  %-12s %10s %9s %12s %9s %12s %9s\n", "scale", "job", "records", "seconds", "records/s", "cpu s",
                "records/cpu-s", "peak MB");
    int failures = 0;
    for (const int scale : scales) {
        // One temporary folder per scale, removed when the iteration ends, along with that scale's
        // database, shapes and logs.
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("sample.sqlite"));
        const ChildFigures made =
            runCli({QStringLiteral("make-sample"), database, QStringLiteral("--scale"), QString::number(scale)},
                   dir.path(), QStringLiteral("make-sample"));
        // A failed make-sample ends the whole bench at once with 1.
        if (made.exitCode != 0)
            return 1;

        QList<Job> jobs;
        qint64 analyses = 0;
        try {
            cartolin::Database db;
            db.open(database);
            // The number of analyses made stands as make-sample's record count.
            analyses = firstRow(db, QStringLiteral("SELECT COUNT(*) FROM Analises"), 1).value(0).toLongLong();
            jobs << parameterJob(db) << campaignJob(db);
        } catch (const cartolin::Error& error) {
            std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
            return 1;
        }
        // Printed only after the shapes are chosen, so a database error ends the bench before the
        // make-sample row appears.
        printFigures(scale, QStringLiteral("make-sample"), analyses, made);

        for (const Job& job : jobs) {
            // The folders and the logs are named after the job's label, such as
            // "Parâmetro-shapes".
            const QString shapes = dir.filePath(job.label + QStringLiteral("-shapes"));
            const QString templates = dir.filePath(job.label + QStringLiteral("-templates"));
            QDir().mkpath(shapes);
            QDir().mkpath(templates);
            const QStringList args =
                QStringList{QStringLiteral("run"), QStringLiteral("--database"), database} + job.args +
                QStringList{QStringLiteral("--shape-folder"), shapes, QStringLiteral("--templates-folder"), templates,
                            QStringLiteral("--quiet")};
            const ChildFigures ran = runCli(args, dir.path(), job.label);
            // A failed job is counted but does not stop the other jobs or scales; any failure
            // makes the final status 1.
            failures += ran.exitCode != 0;
            printFigures(scale, job.label, job.records, ran);
        }
    }
    std::printf("records: analyses made (make-sample) or records of the shape (run); seconds: wall clock of the "
                "whole command; cpu s: its user and system time (on a shared machine the wall clock can be several "
                "times longer); peak MB: the command's largest resident set.\n");
    return failures == 0 ? 0 : 1;
}
