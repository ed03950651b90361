// One run per folder: the lock of a folder, its holder as a second run reads it, a holder that was
// killed, and waiting for one that ends.
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/output/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace cartolin;
using namespace cartolin::test;

namespace {

QList<FolderLocks::Folder> folder(const QString& path)
{
    return {{path, QStringLiteral("shape folder")}};
}

TEST(FolderLocks, ASecondRunIsToldWhoHoldsTheFolderAndGetsItOnceGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto holder = std::make_unique<FolderLocks>();
    // Both folders of a run may be one: it is locked once, not twice against itself.
    holder->lock({{dir.path(), QStringLiteral("shape folder")},
                  {dir.path() + QStringLiteral("/."), QStringLiteral("folder for template files")}},
                 false);

    FolderLocks second;
    const QString message = errorOf([&] { second.lock(folder(dir.path()), false); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The shape folder '%1' is in use by another run: ")
                                       .arg(QDir::toNativeSeparators(QFileInfo(dir.path()).canonicalFilePath()))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(" since "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("nothing was written"))) << message.toStdString();

    holder.reset();
    second.lock(folder(dir.path()), false);
    // The lock file is named like no file of a shape and none a GIS or web map server reads.
    const QString name = FolderLocks::lockFileName();
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(name)));
    EXPECT_TRUE(name.startsWith(QLatin1Char('.')));
    EXPECT_FALSE(name.mid(1).contains(QLatin1Char('.')) || name.contains(QLatin1Char('_')));
}

TEST(FolderLocks, ARunThatHoldsOneOfTwoFoldersStopsTheOtherWithoutHoldingAnything)
{
    QTemporaryDir a;
    QTemporaryDir b;
    FolderLocks holder;
    holder.lock(folder(b.path()), false);
    FolderLocks second;
    EXPECT_THROW(
        second.lock({{a.path(), QStringLiteral("shape folder")}, {b.path(), QStringLiteral("templates")}}, false),
        Error);
    // What the refused run took is given back: a is free.
    FolderLocks third;
    third.lock(folder(a.path()), false);
}

#ifdef Q_OS_UNIX
TEST(FolderLocks, AKilledHoldersLockIsNotHeld)
{
    QTemporaryDir dir;
    const pid_t child = fork();
    if (child == 0) {
        FolderLocks locks;
        locks.lock(folder(dir.path()), false);
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(FolderLocks::lockFileName())));

    FolderLocks next;
    next.lock(folder(dir.path()), false);
}

TEST(FolderLocks, AWaitingRunIsToldOnceAndGoesOnWhenTheHolderEnds)
{
    QTemporaryDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        {
            FolderLocks locks;
            locks.lock(folder(dir.path()), false);
            const char held = 'h';
            if (write(ready[1], &held, 1) != 1)
                _exit(1);
            usleep(700 * 1000);
        }
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);

    FolderLocks waiting;
    QStringList told;
    waiting.lock(folder(dir.path()), true, [&](const QString& message) { told << message; });
    // The holder has given the folder back by now.
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("in use by another run"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("process %1").arg(child))) << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("waiting until it ends."))) << told[0].toStdString();
}
#endif

} // namespace
