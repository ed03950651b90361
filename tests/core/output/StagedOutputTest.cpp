// Staged output: temporary names, leftovers of earlier runs, the order files are put in place,
// and the real file system's reasons.
#include "FaultyFileSystem.h"
#include "OutputFixtures.h"
#include "RecordingFrontEnd.h"
#include "TestHelpers.h"

#include "choices/Error.h"
#include "choices/FileSystem.h"
#include "output/AtomicFiles.h"
#include "output/ShapefileWriter.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;
using namespace cartolin::test;

namespace {

const QStringList kShapeSuffixes{".shp", ".shx", ".dbf", ".cpg"};
const QStringList kTemplateSuffixes{"_Header.html", "_body.html"};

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
        ShapeTable table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                          {{{value, 1, 1}, {"p", "h", "m", "l", "o"}, QDate(2021, 1, 1), 100, 200}});
        CreateShapeFile(1,
                        choicesFor(kindParameter(), {QStringLiteral("CORVAN")}, name, shapes.path(), templates.path()),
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
    EXPECT_EQ(filesIn(shapes.path()).size(), 4);
    EXPECT_EQ(filesIn(templates.path()),
              QStringList({name + QStringLiteral("_Header.html"), name + QStringLiteral("_body.html")}));
}

TEST_F(StagedOutputTest, LeftoversOfTheShapeGoAndNothingElseIsTouched)
{
    // What a killed run of PO4 leaves: its temporary and set-aside files, and those of the
    // earlier hidden pattern; beside them, files that only look alike.
    const QStringList leftovers{"PO4~shp", "PO4~dbf", "PO4#shx", ".PO4-0123456789abcdef.dbf",
                                ".PO4-fedcba9876543210.shp"};
    const QStringList templateLeftovers{"PO4~Header.html", "PO4#body.html"};
    const QStringList others{
        "PO4~shp.bak", "PO5~shp",  "xPO4~shp", "PO4~shpx", "PO4~~shp", ".PO4-01234567.dbf", ".PO5-0123456789abcdef.dbf",
        "po4~SHP",     "notes.txt"};
    const QStringList templateOthers{"PO4~Header.html.old", "PO4~body.htm", "index.html"};
    for (const QString& file : leftovers + others)
        writeText(QDir(shapes.path()).filePath(file), file.toUtf8());
    for (const QString& file : templateLeftovers + templateOthers)
        writeText(QDir(templates.path()).filePath(file), file.toUtf8());

    writeShape(QStringLiteral("PO4"));

    QStringList expected = others + QStringList{"PO4.cpg", "PO4.dbf", "PO4.shp", "PO4.shx"};
    expected.sort();
    QStringList inShapes = filesIn(shapes.path());
    inShapes.sort();
    EXPECT_EQ(inShapes, expected);
    QStringList expectedTemplates = templateOthers + QStringList{"PO4_Header.html", "PO4_body.html"};
    expectedTemplates.sort();
    QStringList inTemplates = filesIn(templates.path());
    inTemplates.sort();
    EXPECT_EQ(inTemplates, expectedTemplates);
    for (const QString& file : others)
        EXPECT_EQ(readAll(QDir(shapes.path()).filePath(file)), file.toUtf8());
}

// Replays the renames of a run over the final names and checks, after each one, what a reader of
// the folders would see: never files of the earlier set beside files of the new one, and a .shp
// only with every other part of its own set.
TEST_F(StagedOutputTest, FinalNamesNeverHoldAMixedSet)
{
    writeShape(QStringLiteral("A"), 1);
    writeShape(QStringLiteral("B"), 1);
    FaultyFileSystem recording; // fails nothing, names every step
    {
        const FileSystemOverride seam(recording);
        StagedOutput output;
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            ShapeTable table = parameterTable(QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("u"),
                                              {{{2, 1, 1}, {"p", "h", "m", "l", "o"}, QDate(2021, 1, 1), 100, 200}});
            CreateShapeFile(1, choicesFor(kindParameter(), {}, name, shapes.path(), templates.path()), table, ui,
                            output);
        }
        output.commit();
    }

    const QStringList parts = kShapeSuffixes + kTemplateSuffixes;
    QMap<QString, char> finals; // final name -> 'o' earlier set, 'n' new set
    for (const QString& shape : {QStringLiteral("A"), QStringLiteral("B")})
        for (const QString& suffix : parts)
            finals[shape + suffix] = 'o';
    const QRegularExpression renameStep(QStringLiteral("^rename (\\S+) -> (\\S+)$"));
    int renames = 0;
    for (const QString& step : recording.steps) {
        const QRegularExpressionMatch match = renameStep.match(step);
        if (!match.hasMatch())
            continue;
        ++renames;
        const QString from = match.captured(1);
        const QString to = match.captured(2);
        if (finals.contains(from))
            finals.remove(from); // the earlier file leaves
        if (from.contains(QLatin1Char('~')))
            finals[to] = 'n'; // a new file arrives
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
    EXPECT_EQ(renames, 2 * 2 * parts.size()) << recording.steps.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filesIn(shapes.path()).size(), 8); // no set-aside file stays
    EXPECT_EQ(filesIn(templates.path()).size(), 4);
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
    EXPECT_EQ(filesIn(shapes.path()), QStringList({"S.cpg", "S.dbf", "S.shp", "S.shx"}));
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

    // The new .cpg cannot arrive, and the first earlier file to come back cannot either: the
    // message says where it waits.
    FaultyFileSystem faulty;
    faulty.failAt = firstArrival;
    faulty.alsoFailAt = firstArrival + 1;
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
        EXPECT_EQ(full->error(), QStringLiteral("No space left on device"));
    }
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(fs.rename(missing, dir.filePath(QStringLiteral("other")), reason));
    EXPECT_EQ(reason, QStringLiteral("No such file or directory"));
    EXPECT_FALSE(fs.open(missing, FileSystem::Mode::Update, reason));
    EXPECT_EQ(reason, QStringLiteral("No such file or directory"));
    EXPECT_TRUE(fs.remove(missing, reason)) << "a file that is not there counts as removed";
}

} // namespace
