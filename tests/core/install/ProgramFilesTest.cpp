// Finding the sample database from the running program's folder, in an installed tree laid out as
// the install rules lay it out, in the build tree, and in either one moved elsewhere; and the
// user's own copy of an installed one.
#include "core/install/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

const QString kSample = QStringLiteral(CARTOLIN_SAMPLE_NAME);
const QString kInstalledSample = QStringLiteral(CARTOLIN_SAMPLE_INSTALL_DIR "/" CARTOLIN_SAMPLE_NAME);
const QString kBin = QStringLiteral(CARTOLIN_INSTALL_BINDIR);

class ProgramFiles : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    QString at(const QString& relative) const { return QDir::cleanPath(QDir(root.path()).filePath(relative)); }

    QString makeFolder(const QString& relative)
    {
        EXPECT_TRUE(QDir().mkpath(at(relative))) << relative.toStdString();
        return at(relative);
    }

    QString makeFile(const QString& relative, const QByteArray& content = "sample")
    {
        makeFolder(QFileInfo(relative).path());
        QFile file(at(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write(content);
        return at(relative);
    }

    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    QTemporaryDir root;
};

} // namespace

TEST_F(ProgramFiles, FoundBesideAnInstalledProgramWhereverThePrefixIs)
{
    for (const QString& prefix : {QStringLiteral("usr"), QStringLiteral("opt/somewhere/else")}) {
        const QString sample = makeFile(prefix + u'/' + kInstalledSample);
        const auto found = findBundledSample(makeFolder(prefix + u'/' + kBin));
        ASSERT_TRUE(found) << prefix.toStdString();
        EXPECT_EQ(found->path, sample);
        EXPECT_TRUE(found->installed);
    }
}

TEST_F(ProgramFiles, FoundInTheBuildTreeAndInACopyOfIt)
{
    // This build's own desktop program folder.
    auto found = findBundledSample(QStringLiteral(CARTOLIN_BUILT_PROGRAM_DIR));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, QDir::cleanPath(QStringLiteral(CARTOLIN_SAMPLE_DB)));
    EXPECT_FALSE(found->installed);

    // The same layout moved elsewhere: the path found is the moved one.
    const QString sample = makeFile(QStringLiteral("moved/build/sample/") + kSample);
    found = findBundledSample(makeFolder(QStringLiteral("moved/build/src/gui")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, sample);
    // Offered as it is: no copy of a build tree's sample.
    EXPECT_EQ(sampleDatabaseToOffer(at(QStringLiteral("moved/build/src/gui")), at(QStringLiteral("user"))), sample);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("user"))));
}

TEST_F(ProgramFiles, NothingWhenNeitherPlaceHoldsTheFile)
{
    EXPECT_FALSE(findBundledSample(makeFolder(QStringLiteral("lonely/bin"))));
    EXPECT_EQ(sampleDatabaseToOffer(at(QStringLiteral("lonely/bin")), at(QStringLiteral("user"))), QString());
    // A folder by the sample's name is not the sample.
    makeFolder(QStringLiteral("odd/") + kInstalledSample);
    EXPECT_FALSE(findBundledSample(makeFolder(QStringLiteral("odd/") + kBin)));
}

TEST_F(ProgramFiles, AnInstalledSampleIsOfferedAsTheUsersOwnWritableCopy)
{
    const QString installed = makeFile(QStringLiteral("usr/") + kInstalledSample, "as installed");
    ASSERT_TRUE(QFile::setPermissions(installed, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString bin = makeFolder(QStringLiteral("usr/") + kBin);
    const QString user = at(QStringLiteral("home/.local/share/Cartolin"));

    const QString offered = sampleDatabaseToOffer(bin, user);
    EXPECT_EQ(offered, QDir(user).filePath(kSample));
    EXPECT_EQ(contentOf(offered), "as installed");
    EXPECT_TRUE(QFileInfo(offered).permissions() & QFile::WriteOwner);  // even for a read-only original
    EXPECT_EQ(QDir(user).entryList(QDir::Files), QStringList{kSample}); // no partial copy left

    // The copy is the user's from then on: what their runs recorded in it stays.
    {
        QFile copy(offered);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("with the user's shapes");
    }
    EXPECT_EQ(sampleDatabaseToOffer(bin, user), offered);
    EXPECT_EQ(contentOf(offered), "with the user's shapes");
}

TEST_F(ProgramFiles, WithoutAPlaceForTheCopyTheInstalledSampleIsOffered)
{
    const QString installed = makeFile(QStringLiteral("usr/") + kInstalledSample);
    const QString bin = makeFolder(QStringLiteral("usr/") + kBin);
    // A file stands where the user's folder would be made.
    const QString blocked = makeFile(QStringLiteral("home/.local/share"));
    EXPECT_EQ(sampleDatabaseToOffer(bin, blocked + QStringLiteral("/Cartolin")), installed);
    EXPECT_EQ(sampleDatabaseToOffer(bin, QString()), installed);
}
