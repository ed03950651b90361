// Makes large sample databases and runs one "Parâmetro" and one "Campanha" shape on each through
// cartolin-cli, printing records per second and the peak memory of every child process.
//
// Usage: run_bench [SCALE ...]   (default 100; several scales show how the cost grows)

#include "core/basics/Error.h"
#include "core/database/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ChildFigures {
    int exitCode = -1;
    double seconds = 0;    // wall clock
    double cpuSeconds = 0; // user + system
    long peakKilobytes = 0;
};

// Runs cartolin-cli with args, its output going to files in logDir; wait4 gives this child's own
// resource use, so each job's peak memory is its own.
ChildFigures runCli(const QStringList& args, const QString& logDir, const QString& logName)
{
    std::vector<std::string> storage;
    storage.emplace_back(CARTOLIN_CLI_PATH);
    for (const QString& arg : args)
        storage.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string out = QDir(logDir).filePath(logName + QStringLiteral(".out")).toStdString();
    const std::string err = QDir(logDir).filePath(logName + QStringLiteral(".err")).toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ChildFigures figures;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return figures;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    figures.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peakKilobytes = usage.ru_maxrss;
    if (figures.exitCode != 0) {
        QFile log(QString::fromStdString(err));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "cartolin-cli %s failed (%d):\n%s\n", args.value(0).toUtf8().constData(),
                         figures.exitCode, log.readAll().constData());
    }
    return figures;
}

// The first row's first columns cells.
QVariantList firstRow(cartolin::Database& db, const QString& sql, int columns)
{
    const cartolin::Result row = db.execute({sql, {}, QStringLiteral("choosing the benchmark's shapes")});
    QVariantList cells;
    for (int c = 0; c < columns && !row.eof(); ++c)
        cells << row.column(c);
    return cells;
}

QStringList allRows(cartolin::Database& db, const QString& sql, const QVariantList& values)
{
    QStringList out;
    for (cartolin::Result row = db.execute({sql, values, QStringLiteral("choosing the benchmark's shapes")});
         !row.eof(); row.moveNext())
        out << row.column(0).toString();
    return out;
}

struct Job {
    QString label;
    QStringList args;
    qint64 records = 0;
};

// The parameter with the most analyses over all promoters of one system.
Job parameterJob(cartolin::Database& db)
{
    const QVariantList best =
        firstRow(db,
                 QStringLiteral("SELECT sp.Sistema_ID, a.Parametro_ID, COUNT(*) AS n FROM Analises a "
                                "JOIN Amostras m ON m.Amostra_ID = a.Amostra_ID "
                                "JOIN Sistemas_Promotores sp ON sp.Promotor_ID = m.Promotor_ID "
                                "GROUP BY sp.Sistema_ID, a.Parametro_ID ORDER BY n DESC LIMIT 1"),
                 3);
    Job job;
    job.label = QStringLiteral("Parâmetro");
    const QString system =
        allRows(db, QStringLiteral("SELECT Sistema_Nome FROM Sistemas WHERE Sistema_ID = ?"), {best.value(0)}).value(0);
    job.args << QStringLiteral("--kind") << QStringLiteral("parameter") << QStringLiteral("--system") << system;
    for (const QString& promoter :
         allRows(db,
                 QStringLiteral("SELECT p.Nome FROM Promotores p JOIN Sistemas_Promotores sp ON sp.Promotor_ID = "
                                "p.Promotor_ID WHERE sp.Sistema_ID = ? ORDER BY p.Nome"),
                 {best.value(0)}))
        job.args << QStringLiteral("--promoter") << promoter;
    job.args << QStringLiteral("--parameter") << best.value(1).toString();
    job.records = best.value(2).toLongLong();
    return job;
}

// The campaign day with the most samples of one promoter.
Job campaignJob(cartolin::Database& db)
{
    const QVariantList best =
        firstRow(db,
                 QStringLiteral("SELECT p.Nome, t.Nome, m.Data, COUNT(*) AS n, p.Promotor_ID FROM Amostras m "
                                "JOIN Promotores p ON p.Promotor_ID = m.Promotor_ID "
                                "JOIN TiposCampanha t ON t.TipoCampanha_ID = m.TipoCampanha_ID "
                                "WHERE m.Data IS NOT NULL "
                                "GROUP BY m.Promotor_ID, m.TipoCampanha_ID, m.Data ORDER BY n DESC LIMIT 1"),
                 5);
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
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("sample.sqlite"));
        const ChildFigures made =
            runCli({QStringLiteral("make-sample"), database, QStringLiteral("--scale"), QString::number(scale)},
                   dir.path(), QStringLiteral("make-sample"));
        if (made.exitCode != 0)
            return 1;

        QList<Job> jobs;
        qint64 analyses = 0;
        try {
            cartolin::Database db;
            db.open(database);
            analyses = firstRow(db, QStringLiteral("SELECT COUNT(*) FROM Analises"), 1).value(0).toLongLong();
            jobs << parameterJob(db) << campaignJob(db);
        } catch (const cartolin::Error& error) {
            std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
            return 1;
        }
        printFigures(scale, QStringLiteral("make-sample"), analyses, made);

        for (const Job& job : jobs) {
            const QString shapes = dir.filePath(job.label + QStringLiteral("-shapes"));
            const QString templates = dir.filePath(job.label + QStringLiteral("-templates"));
            QDir().mkpath(shapes);
            QDir().mkpath(templates);
            const QStringList args =
                QStringList{QStringLiteral("run"), QStringLiteral("--database"), database} + job.args +
                QStringList{QStringLiteral("--shape-folder"), shapes, QStringLiteral("--templates-folder"), templates,
                            QStringLiteral("--quiet")};
            const ChildFigures ran = runCli(args, dir.path(), job.label);
            failures += ran.exitCode != 0;
            printFigures(scale, job.label, job.records, ran);
        }
    }
    std::printf("records: analyses made (make-sample) or records of the shape (run); seconds: wall clock of the "
                "whole command; cpu s: its user and system time (on a shared machine the wall clock can be several "
                "times longer); peak MB: the command's largest resident set.\n");
    return failures == 0 ? 0 : 1;
}
