// cartolin-cli preview on shapes that cannot be drawn, or not wholly: a part of the shape that is
// not a regular file, and points whose coordinates are not finite numbers; and nothing on stderr
// but the command's own lines.
#include "TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <shapefil.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace cartolin;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Point {
    double x;
    double y;
    double value;
};

// A point shapefile with a numeric field VAL, a name field PONTO and a .cpg, as a run writes one.
QString writeShape(const QString& folder, const QString& name, const QList<Point>& points)
{
    // Returns the .shp path; SHPCreate and DBFCreate are given the same base path, so the .shx and
    // .dbf are written beside it under the same name.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".shp"));
    const QByteArray encoded = QFile::encodeName(path);
    SHPHandle shp = SHPCreate(encoded.constData(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(encoded.constData());
    // Field 0 is VAL and field 1 is PONTO; the attribute writes below address the fields by these
    // indexes, not by name.
    DBFAddField(dbf, "VAL", FTDouble, 14, 4);
    DBFAddField(dbf, "PONTO", FTString, 25, 0);
    // Record i of the .dbf belongs to shape i only because shapes are appended in the same order
    // (index -1 in SHPWriteObject appends).
    for (int i = 0; i < points.size(); ++i) {
        double x = points[i].x;
        double y = points[i].y;
        // A single vertex with no Z or M; each object is freed as soon as it is written, so
        // nothing outlives one pass of the loop.
        SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteDoubleAttribute(dbf, i, 0, points[i].value);
        DBFWriteStringAttribute(dbf, i, 1, "P");
    }
    // Both handles are closed before the path is returned, so the files are complete when the
    // preview opens them.
    SHPClose(shp);
    DBFClose(dbf);
    // The .cpg is written only if it opens; if it does not, the shape simply lacks one and the
    // path is still returned.
    QFile cpg(QDir(folder).filePath(name + QStringLiteral(".cpg")));
    if (cpg.open(QIODevice::WriteOnly))
        cpg.write("1252");
    return path;
}

// The preview as a user runs it, stopped when it takes more than a few seconds: a preview that
// waits on a pipe must fail the test, not hang it. The exit code is -1 when it was stopped.
test::CliOutcome preview(const QStringList& args,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    // The environment is passed in so a test can remove variables from what the preview sees.
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CARTOLIN_CLI_PATH), QStringList{QStringLiteral("preview")} + args);
    test::CliOutcome outcome;
    // A program that never starts yields the default outcome, with empty out and err.
    if (!process.waitForStarted())
        return outcome;
    // Closing stdin gives the preview end of input at once, so it cannot sit waiting on the
    // terminal.
    process.closeWriteChannel();
    // 20000 ms; on timeout the child is killed and then reaped, so it has ended before the
    // QProcess goes out of scope.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    // A crash leaves exitCode at its default, so a crashed preview is never mistaken for one that
    // exited with 1 or 2.
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitCode = process.exitCode();
    outcome.out = QString::fromLocal8Bit(test::withLineFeeds(process.readAllStandardOutput()));
    outcome.err = QString::fromLocal8Bit(test::withLineFeeds(process.readAllStandardError()));
    return outcome;
}

// The failure: the last line on stderr (Qt may have warned of its own set-up before it).
std::string failureLine(const test::CliOutcome& outcome)
{
    // With a trailing newline the last section is empty, so section -2 is the last full line:
    // "warn\ncartolin-cli: X\n" gives "cartolin-cli: X"; without one, the whole of err is
    // returned.
    return outcome.err.endsWith(QLatin1Char('\n')) ? outcome.err.section(QLatin1Char('\n'), -2, -2).toStdString()
                                                   : outcome.err.toStdString();
}

} // namespace

// Each of six parts of the shape is replaced in turn by a named pipe or a folder; the preview must
// fail with exit code 1, name that path and its kind, print nothing on stdout and write no png.
TEST(PreviewCli, EachFileOfTheShapeMustBeARegularFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    enum class Kind { Folder, Pipe };
    struct Case {
        const char* extension;
        Kind kind;
    };
    for (const Case& c : {
             Case{".shp", Kind::Pipe},
             Case{".shx", Kind::Pipe},
             Case{".dbf", Kind::Pipe},
             Case{".cpg", Kind::Pipe},
             Case{".prj", Kind::Pipe},
             Case{".map", Kind::Pipe},
             Case{".shp", Kind::Folder},
             Case{".shx", Kind::Folder},
             Case{".dbf", Kind::Folder},
             Case{".cpg", Kind::Folder},
             Case{".prj", Kind::Folder},
             Case{".map", Kind::Folder},
         }) {
        const bool pipe = c.kind == Kind::Pipe;
        SCOPED_TRACE(std::string(c.extension) + (pipe ? " as a pipe" : " as a folder"));
        // A fresh folder for each case, so the pipe or folder of one case never reaches the next.
        QTemporaryDir dir;
        // Two good points, so that the odd part is the only reason for a refusal.
        const QString shp = writeShape(dir.path(), QStringLiteral("PO4"), {{0, 0, 1}, {100, 100, 2}});
        const QString odd = dir.filePath(QStringLiteral("PO4") + QLatin1String(c.extension));
        // writeShape made .shp, .shx, .dbf and .cpg but never .prj or .map; for those two the
        // remove finds nothing, and the pipe or folder is simply added beside the shape.
        QFile::remove(odd);
        if (pipe) {
#ifdef Q_OS_UNIX
            // A FIFO opened for reading blocks until a writer comes, so a preview that opened it
            // would hang, and preview() turns that into -1.
            ASSERT_EQ(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
#else
            continue; // no named pipes in the file system
#endif
        } else {
            ASSERT_TRUE(QDir().mkdir(odd));
        }
        const QString png = dir.filePath(QStringLiteral("p.png"));
        const test::CliOutcome refused = preview({shp, QStringLiteral("--png"), png});
        // -1 comes from preview(): the run timed out or did not exit normally.
        EXPECT_EQ(refused.exitCode, 1) << "-1: it hung or crashed";
        // The path is given in native separators, and the kind wording differs between the pipe
        // and the folder cases.
        EXPECT_EQ(failureLine(refused),
                  QStringLiteral("cartolin-cli: Cannot read '%1': it is not a regular file but %2.")
                      .arg(QDir::toNativeSeparators(odd),
                           pipe ? QStringLiteral("a pipe, a device or a socket") : QStringLiteral("a folder"))
                      .toStdString());
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(png));
    }
}

// Points with a NaN or infinite coordinate, and points at -99.99, are counted apart; the preview
// is refused when nothing is left to draw, and otherwise draws the rest and reports both counts.
TEST(PreviewCli, PointsWithoutFiniteCoordinatesAreLeftOutAndCounted)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    struct Case {
        const char* what;
        QList<Point> points;
        int exitCode;
        QString said; // the whole of stdout, or the failure on stderr when the preview is refused
    };
    // Cases: all non-finite (refused), non-finite plus -99.99 (refused, both counted), empty (its
    // own refusal), a mix (drawn with counts) and all good (drawn, with no counts).
    for (const Case& c : {
             // One NaN coordinate is enough: {kNaN, 0} counts as not finite, so all 3 of 3 fail.
             Case{"every coordinate NaN",
                  {{kNaN, kNaN, 1}, {kNaN, kNaN, 2}, {kNaN, 0, 3}},
                  1,
                  QStringLiteral("cartolin-cli: No point of 'S' can be drawn: none of its 3 point(s) has finite "
                                 "coordinates.")},
             Case{"NaN and the stand-in, nothing else",
                  {{kNaN, kNaN, 1}, {-99.99, -99.99, 2}},
                  1,
                  QStringLiteral("cartolin-cli: No point of 'S' can be drawn: of its 2 point(s), 1 with the -99.99 "
                                 "stand-in for coordinates and 1 whose coordinates are not finite numbers.")},
             Case{"no points at all",
                  {},
                  1,
                  QStringLiteral("cartolin-cli: 'S' holds no points: there is nothing to draw.")},
             Case{"some NaN, some infinite, some drawable",
                  {{0, 0, 1}, {kNaN, 5, 2}, {100, 100, 3}, {kInfinity, 0, 4}, {-99.99, -99.99, 5}},
                  0,
                  QStringLiteral("Drew 2 of 5 point(s) of 'S' by VAL into '%1'; left out 1 with the -99.99 stand-in "
                                 "for coordinates and 2 whose coordinates are not finite numbers.\n")},
             Case{"every point drawable",
                  {{0, 0, 1}, {100, 100, 3}},
                  0,
                  QStringLiteral("Drew 2 point(s) of 'S' by VAL into '%1'.\n")},
         }) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // An empty list still writes the files, with zero records.
        const QString shp = writeShape(dir.path(), QStringLiteral("S"), c.points);
        const QString png = dir.filePath(QStringLiteral("p.png"));
        const test::CliOutcome drawn = preview({shp, QStringLiteral("--png"), png});
        EXPECT_EQ(drawn.exitCode, c.exitCode) << drawn.err.toStdString();
        if (c.exitCode == 0) {
            // %1 becomes the png path; the whole of stdout must match, including its final
            // newline.
            EXPECT_EQ(drawn.out.toStdString(), c.said.arg(png).toStdString());
            EXPECT_TRUE(QFileInfo::exists(png));
        } else {
            EXPECT_EQ(failureLine(drawn), c.said.toStdString());
            EXPECT_TRUE(drawn.out.isEmpty()) << drawn.out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(png));
        }
    }
}

// stderr must be exactly the command's own line (empty on success), even with a field name ending
// in a full stop and without XDG_RUNTIME_DIR or QT_QPA_PLATFORM set.
TEST(PreviewCli, StderrHoldsOnlyTheCommandsOwnLines)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the shapefiles this test writes in process come out a point short";
#endif
    QTemporaryDir dir;
    // A table with a field whose name ends in a full stop, as the depth fields do.
    const QString shp = dir.filePath(QStringLiteral("S.shp"));
    {
        // Written by hand rather than by writeShape, because this table needs the PROF.MAX. field
        // next to VAL.
        const QByteArray encoded = QFile::encodeName(shp);
        SHPHandle handle = SHPCreate(encoded.constData(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(encoded.constData());
        DBFAddField(dbf, "VAL", FTDouble, 14, 4);
        DBFAddField(dbf, "PROF.MAX.", FTDouble, 7, 4);
        for (int i = 0; i < 2; ++i) {
            // Two points, (0,0) and (100,50), with VAL 1.5 and 2.5 and PROF.MAX. 3.0 for both.
            double x = i * 100.0, y = i * 50.0;
            SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
            SHPWriteObject(handle, -1, object);
            SHPDestroyObject(object);
            DBFWriteDoubleAttribute(dbf, i, 0, i + 1.5);
            DBFWriteDoubleAttribute(dbf, i, 1, 3.0);
        }
        SHPClose(handle);
        DBFClose(dbf);
    }
    const QString missing = dir.filePath(QStringLiteral("nothere.shp"));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    // As from a terminal of a session without a runtime folder, and no platform asked for.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these gone, any line Qt printed about them would make err differ from the exact text
    // expected below.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        QString err;
    };
    // Exit 0 for a drawn preview, 1 for a run that fails, 2 for a bad argument; the error lists
    // the fields in table order.
    for (const Case& c : {
             Case{"a good shape", {shp, QStringLiteral("--png"), png}, 0, {}},
             Case{"the smallest size", {shp, QStringLiteral("--png"), png, QStringLiteral("--size=400x300")}, 0, {}},
             Case{"a missing shapefile",
                  {missing, QStringLiteral("--png"), png},
                  1,
                  QStringLiteral("cartolin-cli: Could not read the shapefile '%1'.\n").arg(missing)},
             Case{"a field it has not",
                  {shp, QStringLiteral("--png"), png, QStringLiteral("--field"), QStringLiteral("PH")},
                  1,
                  QStringLiteral("cartolin-cli: 'S' has no numeric field 'PH'; it has 'VAL', 'PROF.MAX.'.\n")},
             Case{"below the smallest size",
                  {shp, QStringLiteral("--png"), png, QStringLiteral("--size=399x300")},
                  2,
                  QStringLiteral("cartolin-cli: preview: --size takes WIDTHxHEIGHT in pixels, from 400x300 to "
                                 "10000x10000, not '399x300' (see preview --help)\n")},
         }) {
        SCOPED_TRACE(c.what);
        // The png is removed before each case so the last check reflects this run only; the first
        // two cases both write it.
        QFile::remove(png);
        const test::CliOutcome outcome = preview(c.args, environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // All of stderr is compared, not just failureLine, so a single extra line fails the case.
        EXPECT_EQ(outcome.err.toStdString(), c.err.toStdString());
        EXPECT_EQ(QFileInfo::exists(png), c.exitCode == 0);
    }
}
