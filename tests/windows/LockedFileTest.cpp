// Replacing files that another program holds open, as a GIS on Windows holds the shapefile it shows.
#include "TestDatabases.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <windows.h>

namespace cartolin {
namespace {

QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

class LockedFile : public ::testing::TestWithParam<const char*> {
  protected:
    QStringList job(const QString& parameter) const
    {
        return test::parameterRunArguments(database, parameter, shapes, templates);
    }

    QTemporaryDir dir;
    QString database = test::makeSqliteFromScript(dir);
    QString shapes = dir.filePath(QStringLiteral("Shapes"));
    QString templates = dir.filePath(QStringLiteral("Templates"));
};

// The second run's files replace the first run's one by one; one of them cannot be replaced while
// another program has it open without sharing. The run must say so in Windows' words, and leave
// the first run's files complete, with nothing of its own left behind.
TEST_P(LockedFile, TheRunFailsWithTheSystemsReasonAndTheOldFilesStay)
{
    ASSERT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));
    const test::CliOutcome first = test::runCli(job(QStringLiteral("PO4")));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Make the second run's files differ from the first's: fewer analyses of the same parameter.
    test::runSql(database, QStringLiteral("DELETE FROM Analises WHERE rowid IN (SELECT rowid FROM Analises "
                                          "WHERE Parametro_ID = 'PO4' LIMIT 1)"));
    const QMap<QString, QByteArray> shapesBefore = contents(shapes);
    const QMap<QString, QByteArray> templatesBefore = contents(templates);

    const QString locked =
        QDir(GetParam()[0] == 'T' ? templates : shapes).filePath(QString::fromLatin1(GetParam() + 1));
    ASSERT_TRUE(QFile::exists(locked)) << locked.toStdString();
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(locked).utf16()), GENERIC_READ,
                                      0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const test::CliOutcome second = test::runCli(job(QStringLiteral("PO4")) + QStringList{QStringLiteral("--quiet")});
    CloseHandle(handle);

    EXPECT_EQ(second.exitCode, 1) << second.err.toStdString();
    EXPECT_TRUE(second.out.isEmpty()) << second.out.toStdString();
    EXPECT_TRUE(test::quotesSystemReason(second.err, EACCES)) << second.err.toStdString(); // a sharing violation
    EXPECT_EQ(contents(shapes), shapesBefore);
    EXPECT_EQ(contents(templates), templatesBefore);

    // Once the other program lets go, the same run goes through.
    const test::CliOutcome third = test::runCli(job(QStringLiteral("PO4")));
    EXPECT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_NE(contents(shapes), shapesBefore);
}

// 'S' a file of the shape folder, 'T' of the templates folder: the first, a middle and the last
// file replaced.
INSTANTIATE_TEST_SUITE_P(Files, LockedFile,
                         testing::Values("SPO4.shp", "SPO4.dbf", "SPO4.map", "TPO4_Header.html", "TPO4_body.html"));

} // namespace
} // namespace cartolin
