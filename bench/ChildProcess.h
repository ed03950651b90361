#pragma once

// Runs a program as a child process for the bench programs and reads the child's own resource
// use from wait4, so that each figure is that one process's and no one else's. A child started
// straight from the bench inherits the bench's own peak resident set as its floor (Linux keeps it
// across exec), so where GNU time is there the program runs under it, as its child, and the peak
// is the one GNU time reads of that process alone.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace cartolin::bench {

struct ChildFigures {
    int exitCode = -1;     // -1: it did not start, or a signal ended it
    double seconds = 0;    // wall clock
    double cpuSeconds = 0; // user + system
    long peakKilobytes = 0;

    bool ok() const { return exitCode == 0; }
    double peakMegabytes() const { return double(peakKilobytes) / 1024.0; }
};

// Runs program with args, its standard output and error going to logName.out and .err in logDir,
// and waits for it. environment holds "NAME=value" entries that replace or add to this process's
// own. A run that fails is told on stderr with what the child wrote there.
inline ChildFigures runChild(const QString& program, const QStringList& args, const QString& logDir,
                             const QString& logName, const QStringList& environment = {})
{
    const QString timer = QStringLiteral("/usr/bin/time");
    const bool timed = QFileInfo(timer).isExecutable();
    const QString peakFile = QDir(logDir).filePath(logName + QStringLiteral(".peak"));
    std::vector<std::string> storage;
    if (timed)
        for (const QString& arg :
             {timer, QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peakFile, QStringLiteral("--")})
            storage.push_back(arg.toStdString());
    storage.push_back(program.toStdString());
    for (const QString& arg : args)
        storage.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStorage;
    for (const QString& entry : environment)
        envStorage.push_back(entry.toStdString());
    for (char** entry = environ; *entry; ++entry) {
        const std::string existing(*entry);
        const std::string name = existing.substr(0, existing.find('=') + 1);
        bool replaced = false;
        for (const QString& wanted : environment)
            replaced = replaced || wanted.toStdString().rfind(name, 0) == 0;
        if (!replaced)
            envStorage.push_back(existing);
    }
    std::vector<char*> envp;
    for (std::string& entry : envStorage)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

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
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return figures;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::fprintf(stderr, "lost the child %s: %s\n", argv[0], std::strerror(errno));
        return figures;
    }
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.peakKilobytes = usage.ru_maxrss;
    if (timed) {
        // The last line is the peak in kilobytes; a line before it may tell how the program ended.
        QFile peak(peakFile);
        const QList<QByteArray> lines =
            peak.open(QIODevice::ReadOnly) ? peak.readAll().trimmed().split('\n') : QList<QByteArray>();
        bool read = false;
        const long kilobytes = lines.isEmpty() ? 0 : lines.last().trimmed().toLong(&read);
        figures.peakKilobytes = read ? kilobytes : -1;
    }
    figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!figures.ok()) {
        const QString how = WIFEXITED(status) ? QStringLiteral("exited with %1").arg(WEXITSTATUS(status))
                                              : QStringLiteral("was ended by signal %1").arg(WTERMSIG(status));
        std::fprintf(stderr, "%s %s %s\n", qPrintable(program), qPrintable(args.join(u' ')), qPrintable(how));
        QFile log(QString::fromStdString(err));
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", log.readAll().constData());
    }
    return figures;
}

} // namespace cartolin::bench
