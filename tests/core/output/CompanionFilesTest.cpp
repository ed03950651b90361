// The .prj and the map file join the shapefile's set: written with it, or not at all.
#include "OutputFixtures.h"
#include "RecordingFrontEnd.h"
#include "TestHelpers.h"

#include "core/output/CompanionFiles.h"
#include "core/output/CoordinateSystems.h"
#include "core/output/ShapefileWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cartolin;

namespace {

// Each test gets a fresh temporary folder holding Shapes and Templates, and a parameter job for
// UMEK that writes the shape OD into Shapes and takes its templates from Templates.
class CompanionFilesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("Shapes")));
        QDir().mkpath(dir.filePath(QStringLiteral("Templates")));
        // Both folders are made before the job is built. The map file's header is then found from
        // Shapes by the relative path ../Templates, as the later test checks.
        job = test::jobFor(ShapeKind::Parameter, {QStringLiteral("UMEK")}, QStringLiteral("OD"), shapes(),
                           dir.filePath(QStringLiteral("Templates")));
    }

    QString shapes() const { return dir.filePath(QStringLiteral("Shapes")); }

    // Two rows on the same date, each with its own point, value and position, so the written shape
    // has two records.
    test::TestShape table() const
    {
        return test::parameterTable(QStringLiteral("OD"), QStringLiteral("Oxigénio dissolvido"), QStringLiteral("mg/l"),
                                    {{{7.5, 1, 4}, {QStringLiteral("P1")}, QDate(2024, 3, 1), -8.61, 41.1},
                                     {{8.25, 2, 4}, {QStringLiteral("P2")}, QDate(2024, 3, 1), -8.6, 41.2}});
    }

    QTemporaryDir dir;
    ShapeJob job;
    test::RecordingFrontEnd ui;
};

} // namespace

TEST_F(CompanionFilesTest, TheCoordinateKindPicksTheDefaultAndAChosenCodeWins)
{
    struct Case {
        CoordinateKind kind;
        QString chosen;
        QString expected;
    };
    // With no chosen code, Military gives EPSG:20790 and Normal gives EPSG:4326. A chosen code
    // overrides the kind, as the third case shows with Normal still set.
    for (const Case& c : {Case{CoordinateKind::Military, {}, QStringLiteral("EPSG:20790")},
                          Case{CoordinateKind::Normal, {}, QStringLiteral("EPSG:4326")},
                          Case{CoordinateKind::Normal, QStringLiteral("EPSG:4258"), QStringLiteral("EPSG:4258")}}) {
        job.coordinates = c.kind;
        job.coordinateSystemCode = c.chosen;
        EXPECT_EQ(chosenCoordinateSystem(job), c.expected);
    }
}

TEST_F(CompanionFilesTest, TheyAreWrittenBesideTheShapefileAndReplaceEarlierOnes)
{
    job.coordinates = CoordinateKind::Normal;
    test::TestShape first = table();
    // The first write leaves six files: the .prj and .map beside the .shp, .shx, .dbf and .cpg of
    // the shapefile's set.
    writeTestShape(job, first, ui);
    EXPECT_EQ(test::filesIn(shapes()),
              (QStringList{QStringLiteral("OD.cpg"), QStringLiteral("OD.dbf"), QStringLiteral("OD.map"),
                           QStringLiteral("OD.prj"), QStringLiteral("OD.shp"), QStringLiteral("OD.shx")}));
    EXPECT_EQ(test::readAll(dir.filePath(QStringLiteral("Shapes/OD.prj"))), esriWkt(QStringLiteral("EPSG:4326")));
    const QString map = QString::fromUtf8(test::readAll(dir.filePath(QStringLiteral("Shapes/OD.map"))));
    // The header path is relative to the Shapes folder, and the degree-based default puts UNITS DD
    // in the map file.
    EXPECT_TRUE(map.contains(QStringLiteral("    HEADER \"../Templates/OD_Header.html\"\n")));
    EXPECT_TRUE(map.contains(QStringLiteral("  UNITS DD\n")));
    EXPECT_TRUE(map.contains(QStringLiteral("\"cartolin_title_OD\" \"Oxigénio dissolvido\"")));

    // The same shape on the military grid: both files follow.
    job.coordinates = CoordinateKind::Military;
    test::TestShape second = table();
    // The same name is written again with the kind switched to Military. The .prj now holds
    // EPSG:20790's ESRI text and the map file says METERS, so both companions are replaced rather
    // than left from the first run.
    writeTestShape(job, second, ui);
    EXPECT_EQ(test::readAll(dir.filePath(QStringLiteral("Shapes/OD.prj"))), esriWkt(QStringLiteral("EPSG:20790")));
    EXPECT_TRUE(test::readAll(dir.filePath(QStringLiteral("Shapes/OD.map"))).contains("  UNITS METERS\n"));
}

TEST_F(CompanionFilesTest, AnUnknownCodeStopsTheShapeBeforeAnyFileIsWritten)
{
    test::TestShape first = table();
    writeTestShape(job, first, ui);
    const QByteArray shp = test::readAll(dir.filePath(QStringLiteral("Shapes/OD.shp")));
    const QStringList before = test::filesIn(shapes());

    // A well-formed code that the lookup does not know. The message below is the lookup's own
    // refusal text.
    job.coordinateSystemCode = QStringLiteral("EPSG:99999");
    test::TestShape second = test::parameterTable(QStringLiteral("OD"), QStringLiteral("O"), QStringLiteral("mg/l"),
                                                  {{{1, 1, 1}, {QStringLiteral("P9")}, QDate(2024, 4, 1), 1, 1}});
    // errorOf runs the write and returns the message of the error it raised.
    const QString message = test::errorOf([&] { writeTestShape(job, second, ui); });
    EXPECT_TRUE(message.contains(QStringLiteral("'EPSG:99999' is unknown: crs not found"))) << message.toStdString();
    // The file list and the .shp bytes still equal those from the first write, so the refusal came
    // before anything in the set was touched.
    EXPECT_EQ(test::filesIn(shapes()), before);
    EXPECT_EQ(test::readAll(dir.filePath(QStringLiteral("Shapes/OD.shp"))), shp);
}
