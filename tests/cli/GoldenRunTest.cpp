// The golden run: a campaign day and a parameter of the fixture, written by cartolin-cli, whose
// every file is compared byte for byte with the copy kept in tests/data/golden. A change meant to
// alter the files rewrites the copies with scripts/update-golden.sh, and its commit says so.
#include "TestDatabases.h"
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

const QString kGolden = QStringLiteral(CARTOLIN_TEST_DATA "/golden");

// The folder's page and serving files name the folder they were written in, so they are not
// golden; the shapes' own files are.
bool servingFile(const QString& name)
{
    return name == QLatin1String("index.html") || name.startsWith(QLatin1String("ol")) ||
           name.startsWith(QLatin1String("cartolin-"));
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(GoldenRun, EveryFileOfTheFixtureJobIsAsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = test::makeSqliteFromScript(dir);
    const QString shapes = dir.filePath(QStringLiteral("Shapes"));
    const QString templates = dir.filePath(QStringLiteral("Templates"));
    ASSERT_TRUE(QDir().mkpath(shapes) && QDir().mkpath(templates));

    const QStringList noRecord{QStringLiteral("--register"), QStringLiteral("no")};
    const test::CliOutcome parameter =
        test::runCli(test::parameterRunArguments(database, QStringLiteral("PO4"), shapes, templates) + noRecord);
    ASSERT_EQ(parameter.exitCode, 0) << parameter.err.toStdString();
    const test::CliOutcome campaign = test::runCli(
        QStringList{QStringLiteral("run"), QStringLiteral("--database"), database, QStringLiteral("--kind"),
                    QStringLiteral("campaign"), QStringLiteral("--system"), QStringLiteral("Ria de São Tomé"),
                    QStringLiteral("--promoter"), QStringLiteral("TARVOSEL"), QStringLiteral("--campaign-type"),
                    QStringLiteral("Monitorização Mensal"), QStringLiteral("--day"), QStringLiteral("2024-02-13"),
                    QStringLiteral("--shape-folder"), shapes, QStringLiteral("--templates-folder"), templates} +
        noRecord);
    ASSERT_EQ(campaign.exitCode, 0) << campaign.err.toStdString();

    // Every file of the two shapes, by the name the golden folder keeps it under.
    QMap<QString, QString> written;
    for (const QString& name : QDir(shapes).entryList(QDir::Files))
        if (!servingFile(name))
            written.insert(QStringLiteral("Shapes/") + name, QDir(shapes).filePath(name));
    for (const QString& name : QDir(templates).entryList(QDir::Files))
        written.insert(QStringLiteral("Templates/") + name, QDir(templates).filePath(name));
    // Two shapes of .shp, .shx, .dbf, .cpg, .prj and .map, each with two templates and a query page.
    ASSERT_EQ(written.size(), 2 * (6 + 3));

    if (qEnvironmentVariableIsSet("CARTOLIN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(QDir(kGolden).removeRecursively());
        for (auto file = written.cbegin(); file != written.cend(); ++file) {
            const QString target = QDir(kGolden).filePath(file.key());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::copy(file.value(), target)) << target.toStdString();
        }
        GTEST_SKIP() << "the golden files were rewritten in " << kGolden.toStdString();
    }

    QStringList kept;
    for (const QString& folder : {QStringLiteral("Shapes"), QStringLiteral("Templates")})
        for (const QString& name : QDir(QDir(kGolden).filePath(folder)).entryList(QDir::Files))
            kept << folder + QLatin1Char('/') + name;
    kept.sort();
    EXPECT_EQ(written.keys().join(QLatin1Char(' ')).toStdString(), kept.join(QLatin1Char(' ')).toStdString());
    for (auto file = written.cbegin(); file != written.cend(); ++file) {
        SCOPED_TRACE(file.key().toStdString());
        const QByteArray golden = bytesOf(QDir(kGolden).filePath(file.key()));
        const QByteArray bytes = bytesOf(file.value());
        EXPECT_FALSE(golden.isEmpty());
        EXPECT_TRUE(bytes == golden) << bytes.size() << " bytes written, " << golden.size()
                                     << " kept; scripts/update-golden.sh rewrites them when the change is meant";
    }
}
