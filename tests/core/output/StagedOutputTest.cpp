// Staged output: temporary names, leftovers of earlier runs, the order files are put in place,
// and the real file system's reasons.
#include "FaultyFileSystem.h"
#include "OutputFixtures.h"
#include "RecordingFrontEnd.h"
#include "TestHelpers.h"

#include "core/basics/Error.h"
#include "core/basics/FileSystem.h"
#include "core/output/AtomicFiles.h"
#include "core/output/ShapefileWriter.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace cartolin;
using namespace cartolin::test;

namespace {

const QStringList kShapeSuffixes{".shp", ".shx", ".dbf", ".cpg", ".prj", ".map"};
const QStringList kTemplateSuffixes{"_Header.html", "_body.html", "_query.html"};

void writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class StagedOutputTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(shapes.isValid());
        ASSERT_TRUE(templates.isValid());
    }

    // Writes a one-record parameter shape named name through CreateShapeFile.
    void writeShape(const QString& name, double value = 1)
    {
        TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                         {{{value, 1, 1}, {"p", "h", "m", "l", "o"}, QDate(2021, 1, 1), 100, 200}});
        writeTestShape(jobFor(ShapeKind::Parameter, {QStringLiteral("CORVAN")}, name, shapes.path(), templates.path()),
                       table, ui);
    }

    QTemporaryDir shapes;
    QTemporaryDir templates;
    RecordingFrontEnd ui;
};

TEST(StagedNames, AreNeverLongerThanTheFinalNamesAndTellWhoseTheyAre)
{
    for (const QString& suffix : kShapeSuffixes + kTemplateSuffixes) {
        SCOPED_TRACE(suffix.toStdString());
        const QString name = QStringLiteral("PO4");
        for (const QString& staged :
             {StagedOutput::temporaryName(name, suffix), StagedOutput::asideName(name, suffix)}) {
            EXPECT_EQ(staged.size(), (name + suffix).size());
            EXPECT_TRUE(staged.startsWith(name));
            // No extension a GIS or a web map server would take the file by.
            EXPECT_FALSE(staged.endsWith(suffix));
        }
        EXPECT_NE(StagedOutput::temporaryName(name, suffix), StagedOutput::asideName(name, suffix));
    }
    EXPECT_EQ(StagedOutput::temporaryName(QStringLiteral("PO4"), QStringLiteral(".shp")), QStringLiteral("PO4~shp"));
    EXPECT_EQ(StagedOutput::asideName(QStringLiteral("PO4"), QStringLiteral("_body.html")),
              QStringLiteral("PO4#body.html"));
}

TEST_F(StagedOutputTest, ANameAsLongAsAFileNameMayBeIsWritten)
{
    // 243 characters and "_Header.html" make the longest name a file may have; the temporary
    // names of the run are no longer.
    const QString name(243, QLatin1Char('L'));
    writeShape(name);
    EXPECT_EQ(filesIn(shapes.path()).size(), kShapeSuffixes.size());
    EXPECT_EQ(filesIn(templates.path()),
              QStringList({name + QStringLiteral("_Header.html"), name + QStringLiteral("_body.html"),
                           name + QStringLiteral("_query.html")}));
}

TEST_F(StagedOutputTest, LeftoversOfTheShapeGoAndNothingElseIsTouched)
{
    // What a killed run of PO4 leaves: its temporary and set-aside files, and those of the
    // earlier hidden pattern; beside them, files that only look alike.
    const QStringList leftovers{"PO4~shp", "PO4~dbf", "PO4#shx", ".PO4-0123456789abcdef.dbf",
                                ".PO4-fedcba9876543210.shp"};
    const QStringList templateLeftovers{"PO4~Header.html", "PO4#body.html"};
    QStringList others{
        "PO4~shp.bak", "PO5~shp", "xPO4~shp", "PO4~shpx", "PO4~~shp", ".PO4-01234567.dbf", ".PO5-0123456789abcdef.dbf",
        "notes.txt"};
#ifndef Q_OS_WIN // Windows' names ignore case: there this is PO4~shp, a leftover.
    others << "po4~SHP";
#endif
    const QStringList templateOthers{"PO4~Header.html.old", "PO4~body.htm", "index.html"};
    for (const QString& file : leftovers + others)
        writeText(QDir(shapes.path()).filePath(file), file.toUtf8());
    for (const QString& file : templateLeftovers + templateOthers)
        writeText(QDir(templates.path()).filePath(file), file.toUtf8());

    writeShape(QStringLiteral("PO4"));

    QStringList expected = others + QStringList{"PO4.cpg", "PO4.dbf", "PO4.map", "PO4.prj", "PO4.shp", "PO4.shx"};
    expected.sort();
    QStringList inShapes = filesIn(shapes.path());
    inShapes.sort();
    EXPECT_EQ(inShapes, expected);
    QStringList expectedTemplates = templateOthers + QStringList{"PO4_Header.html", "PO4_body.html", "PO4_query.html"};
    expectedTemplates.sort();
    QStringList inTemplates = filesIn(templates.path());
    inTemplates.sort();
    EXPECT_EQ(inTemplates, expectedTemplates);
    for (const QString& file : others)
        EXPECT_EQ(readAll(QDir(shapes.path()).filePath(file)), file.toUtf8());
}

// Replays the renames of a commit over the final names of shapes A and B and checks, after each
// one, what a reader of the folders would see: never files of the earlier set beside files of the
// new one, and a .shp only with every other part of its own set. Step failed (1-based) did not
// happen. Returns the generations the final names end with.
QString replayRenames(const QStringList& steps, int failed = 0)
{
    const QStringList parts = kShapeSuffixes + kTemplateSuffixes;
    QMap<QString, char> finals; // final name -> 'o' earlier set, 'n' new set
    for (const QString& shape : {QStringLiteral("A"), QStringLiteral("B")})
        for (const QString& suffix : parts)
            finals[shape + suffix] = 'o';
    const QRegularExpression renameStep(QStringLiteral("^rename (\\S+) -> (\\S+)$"));
    const QRegularExpression marked(QStringLiteral("[~#]"));
    for (int number = 1; number <= steps.size(); ++number) {
        const QString& step = steps[number - 1];
        const QRegularExpressionMatch match = renameStep.match(step);
        if (!match.hasMatch() || number == failed)
            continue;
        const QString from = match.captured(1);
        const QString to = match.captured(2);
        finals.remove(from);      // a file leaves its final name
        if (!to.contains(marked)) // and one arrives: new from its ~ name, earlier from its # name
            finals[to] = from.contains(QLatin1Char('~')) ? 'n' : 'o';
        for (const QString& shape : {QStringLiteral("A"), QStringLiteral("B")}) {
            QString generations;
            for (const QString& suffix : parts)
                if (finals.contains(shape + suffix))
                    generations += QLatin1Char(finals[shape + suffix]);
            SCOPED_TRACE(step.toStdString() + " shape " + shape.toStdString() + ": " + generations.toStdString());
            EXPECT_FALSE(generations.contains(QLatin1Char('o')) && generations.contains(QLatin1Char('n')));
            if (finals.contains(shape + QStringLiteral(".shp"))) {
                for (const QString& suffix : kShapeSuffixes)
                    EXPECT_TRUE(finals.contains(shape + suffix)) << suffix.toStdString();
            }
        }
    }
    QString result;
    for (const char generation : finals)
        result += QLatin1Char(generation);
    return result;
}

TEST_F(StagedOutputTest, FinalNamesNeverHoldAMixedSetWhileReplacedOrPutBack)
{
    const auto writeBoth = [this](FaultyFileSystem& fs) {
        const FileSystemOverride seam(fs);
        StagedOutput output;
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            TestShape table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                             {{{2, 1, 1}, {"p", "h", "m", "l", "o"}, QDate(2021, 1, 1), 100, 200}});
            writeTestShape(jobFor(ShapeKind::Parameter, {}, name, shapes.path(), templates.path()), table, ui, output);
        }
        output.commit();
    };
    const int parts = int((kShapeSuffixes + kTemplateSuffixes).size());

    // Replaced: every final name ends with the new set, and no set-aside file stays.
    writeShape(QStringLiteral("A"), 1);
    writeShape(QStringLiteral("B"), 1);
    FaultyFileSystem recording; // fails nothing, names every step
    writeBoth(recording);
    EXPECT_EQ(replayRenames(recording.steps), QString(2 * parts, QLatin1Char('n')));
    EXPECT_EQ(recording.steps.filter(QStringLiteral("rename ")).size(), 2 * 2 * parts);
    EXPECT_EQ(filesIn(shapes.path()).size(), 2 * kShapeSuffixes.size());
    EXPECT_EQ(filesIn(templates.path()).size(), 2 * kTemplateSuffixes.size());

    // Put back: the last rename (B's new .shp) fails once A is wholly new; both come back whole.
    writeShape(QStringLiteral("A"), 1);
    writeShape(QStringLiteral("B"), 1);
    const QByteArray earlierA = readAll(QDir(shapes.path()).filePath("A.shp"));
    FaultyFileSystem faulty;
    faulty.failAt = int(recording.steps.size());
    ASSERT_EQ(recording.steps.last(), QStringLiteral("rename B~shp -> B.shp"));
    EXPECT_THROW(writeBoth(faulty), Error);
    EXPECT_EQ(replayRenames(faulty.steps, faulty.failAt), QString(2 * parts, QLatin1Char('o')));
    EXPECT_EQ(readAll(QDir(shapes.path()).filePath("A.shp")), earlierA);
    EXPECT_EQ(filesIn(shapes.path()).size(), 2 * kShapeSuffixes.size());
    EXPECT_EQ(filesIn(templates.path()).size(), 2 * kTemplateSuffixes.size());
}

TEST_F(StagedOutputTest, AShapeWhoseTemplatesFailKeepsNothingNew)
{
    writeShape(QStringLiteral("S"), 1);
    const QByteArray oldDbf = readAll(QDir(shapes.path()).filePath("S.dbf"));
    // Fail the first step that touches a template.
    FaultyFileSystem counting;
    {
        const FileSystemOverride seam(counting);
        writeShape(QStringLiteral("S"), 2);
    }
    const auto firstTemplateStep =
        std::find_if(counting.steps.cbegin(), counting.steps.cend(),
                     [](const QString& step) { return step.contains(QStringLiteral("Header")); });
    ASSERT_NE(firstTemplateStep, counting.steps.cend());
    writeShape(QStringLiteral("S"), 1);

    FaultyFileSystem faulty;
    faulty.failAt = int(firstTemplateStep - counting.steps.cbegin()) + 1;
    const FileSystemOverride seam(faulty);
    const QString message = errorOf([&] { writeShape(QStringLiteral("S"), 2); });
    EXPECT_TRUE(message.contains(QStringLiteral("S_Header.html"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String(FaultyFileSystem::kReason))) << message.toStdString();
    EXPECT_EQ(readAll(QDir(shapes.path()).filePath("S.dbf")), oldDbf);
    EXPECT_EQ(filesIn(shapes.path()), QStringList({"S.cpg", "S.dbf", "S.map", "S.prj", "S.shp", "S.shx"}));
}

TEST_F(StagedOutputTest, AFileThatCannotBePutBackIsNamed)
{
    writeShape(QStringLiteral("S"), 1);
    FaultyFileSystem counting;
    {
        const FileSystemOverride seam(counting);
        writeShape(QStringLiteral("S"), 2);
    }
    const int firstArrival = int(counting.steps.indexOf(QStringLiteral("rename S~cpg -> S.cpg"))) + 1;
    ASSERT_GT(firstArrival, 0) << counting.steps.join(QLatin1Char('\n')).toStdString();
    // Where the earlier files start to come back after that failure.
    FaultyFileSystem once;
    once.failAt = firstArrival;
    {
        const FileSystemOverride seam(once);
        EXPECT_THROW(writeShape(QStringLiteral("S"), 3), Error);
    }
    const auto firstReturn =
        std::find_if(once.steps.cbegin() + firstArrival, once.steps.cend(),
                     [](const QString& step) { return step.startsWith(QStringLiteral("rename S#")); });
    ASSERT_NE(firstReturn, once.steps.cend());

    // The new .cpg cannot arrive, and the first earlier file to come back cannot either: the
    // message says where it waits.
    FaultyFileSystem faulty;
    faulty.failAt = firstArrival;
    faulty.alsoFailAt = int(firstReturn - once.steps.cbegin()) + 1;
    const FileSystemOverride seam(faulty);
    const QString message = errorOf([&] { writeShape(QStringLiteral("S"), 3); });
    EXPECT_TRUE(message.contains(QStringLiteral("could not be put back"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("S#"))) << message.toStdString();
    // No .shp stands without its set: the GIS sees no shape rather than a wrong one.
    EXPECT_FALSE(QFile::exists(QDir(shapes.path()).filePath("S.shp")) &&
                 !QFile::exists(QDir(shapes.path()).filePath("S.shx")));
}

TEST(RealFileSystem, ReportsTheSystemsReason)
{
    FileSystem& fs = realFileSystem();
    QString reason;
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        std::unique_ptr<OutputFile> full = fs.open(QStringLiteral("/dev/full"), FileSystem::Mode::Create, reason);
        ASSERT_TRUE(full) << reason.toStdString();
        const QByteArray block(4096, 'x');
        EXPECT_FALSE(full->writeAt(0, block.constData(), block.size()));
        EXPECT_TRUE(quotesSystemReason(full->error(), ENOSPC))
            << full->error().toStdString(); // "No space left on device"
    }
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(fs.rename(missing, dir.filePath(QStringLiteral("other")), reason));
    EXPECT_TRUE(quotesSystemReason(reason, ENOENT)) << reason.toStdString();
    EXPECT_FALSE(fs.open(missing, FileSystem::Mode::Update, reason));
    EXPECT_TRUE(quotesSystemReason(reason, ENOENT)) << reason.toStdString();
    EXPECT_TRUE(fs.remove(missing, reason)) << "a file that is not there counts as removed";
}

} // namespace

namespace {

// The one folder probe of the run's check and of each shape's writing.
TEST(FolderProblem, EachProblemIsNamedAndAWritableFolderKeepsNoProbe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain"));
    writeText(file, "x");
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(folderProblem(QString(), QStringLiteral("shape folder")), QStringLiteral("No shape folder was given."));
    EXPECT_EQ(folderProblem(missing, QStringLiteral("shape folder")),
              QStringLiteral("The shape folder '%1' does not exist.").arg(nativePath(missing)));
    EXPECT_EQ(folderProblem(file, QStringLiteral("shape folder")),
              QStringLiteral("The shape folder '%1' is not a folder.").arg(nativePath(file)));

    EXPECT_EQ(folderProblem(dir.path(), QStringLiteral("shape folder")), QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain")});
#ifdef Q_OS_LINUX
    // No file can be made in /proc, not even by root: the system's reason follows.
    const QString refused = folderProblem(QStringLiteral("/proc"), QStringLiteral("shape folder"));
    const QString opening = QStringLiteral("The shape folder '/proc' cannot be written: ");
    EXPECT_TRUE(refused.startsWith(opening) && refused.size() > opening.size()) << refused.toStdString();
#endif
}

} // namespace
