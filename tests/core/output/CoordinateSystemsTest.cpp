// Coordinate systems come from PROJ's database; the .prj holds PROJ's ESRI form of them.
#include "NoProjData.h"
#include "TestHelpers.h"

#include "core/basics/ShapeKinds.h"
#include "core/output/CoordinateSystems.h"

#include <gtest/gtest.h>

using namespace cartolin;

TEST(CoordinateSystems, TheTwoDefaultsGiveTheMilitaryGridAndWgs84)
{
    EXPECT_EQ(defaultCoordinateSystem(CoordinateKind::Military), QStringLiteral("EPSG:20790"));
    EXPECT_EQ(defaultCoordinateSystem(CoordinateKind::Normal), QStringLiteral("EPSG:4326"));

    const CoordinateSystem grid = lookUpCoordinateSystem(QStringLiteral("EPSG:20790"));
    EXPECT_EQ(grid.name, QStringLiteral("Lisbon (Lisbon) / Portuguese National Grid"));
    EXPECT_FALSE(grid.geographic);
    EXPECT_EQ(grid.mapUnits, QStringLiteral("METERS"));
    // The Hayford-Gauss grid: Transverse Mercator on the Lisbon datum, origin moved 200 km west, 300 km south.
    for (const char* piece :
         {"PROJCS[\"Portuguese_National_Grid\"", "DATUM[\"D_Lisbon\"", "PRIMEM[\"Lisbon\",-9.1319061111",
          "PROJECTION[\"Transverse_Mercator\"]", "PARAMETER[\"False_Easting\",200000.0]",
          "PARAMETER[\"False_Northing\",300000.0]", "UNIT[\"Meter\",1.0]"})
        EXPECT_TRUE(grid.esriWkt.contains(piece)) << piece << "\n" << grid.esriWkt.constData();

    const CoordinateSystem wgs84 = lookUpCoordinateSystem(QStringLiteral("epsg:4326"));
    EXPECT_EQ(wgs84.code, QStringLiteral("EPSG:4326"));
    EXPECT_TRUE(wgs84.geographic);
    EXPECT_EQ(wgs84.mapUnits, QStringLiteral("DD"));
    EXPECT_TRUE(wgs84.esriWkt.startsWith("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"")) << wgs84.esriWkt.constData();
    EXPECT_EQ(esriWkt(QStringLiteral("EPSG:4326")), wgs84.esriWkt);

    // A grid in feet is named so in the map file.
    EXPECT_EQ(lookUpCoordinateSystem(QStringLiteral("EPSG:2227")).mapUnits, QStringLiteral("FEET"));
}

TEST(CoordinateSystems, AnUnusableCodeIsRefusedWithTheReason)
{
    struct Case {
        const char* code;
        const char* reason;
    };
    for (const Case& c : {
             Case{"EPSG:99999", "The coordinate system 'EPSG:99999' is unknown: crs not found"},
             Case{"NOSUCH:1", "The coordinate system 'NOSUCH:1' is unknown: "},
             Case{"Lisbon", "The coordinate system 'Lisbon' is not an authority code such as EPSG:20790."},
             Case{"", "is not an authority code"},
         }) {
        SCOPED_TRACE(c.code);
        const QString message = test::errorOf([&] { lookUpCoordinateSystem(QString::fromUtf8(c.code)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
    }
}

// Without proj.db nothing can be looked up; a well-formed code then says nothing of the choice
// (the run goes on), while a code that is no authority code is refused as ever.
TEST(CoordinateSystems, WithoutProjDataAWellFormedCodeIsMissingDataAndAMalformedOneStaysRefused)
{
    const test::NoProjData noData;
    struct Case {
        const char* code;
        bool missingData; // ProjDataMissing rather than a refusal of the code
        const char* words;
    };
    for (const Case& c : {
             Case{"EPSG:20790", true, "PROJ's database of coordinate systems (proj.db) cannot be opened: "},
             Case{"EPSG:99999", true, "(proj.db) cannot be opened"},
             Case{"Lisbon", false, "The coordinate system 'Lisbon' is not an authority code such as EPSG:20790."},
         }) {
        SCOPED_TRACE(c.code);
        bool missing = false;
        const QString message = test::errorOf([&] {
            try {
                lookUpCoordinateSystem(QString::fromUtf8(c.code));
            } catch (const ProjDataMissing&) {
                missing = true;
                throw;
            }
        });
        EXPECT_EQ(missing, c.missingData);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.words))) << message.toStdString();
    }
    const CoordinateSystem degrees = unknownCoordinateSystem(CoordinateKind::Normal);
    EXPECT_TRUE(degrees.code.isEmpty() && degrees.esriWkt.isEmpty());
    EXPECT_EQ(degrees.mapUnits, QStringLiteral("DD"));
    EXPECT_EQ(unknownCoordinateSystem(CoordinateKind::Military).mapUnits, QStringLiteral("METERS"));
}

// With the data, an unknown code is the choice's fault, never missing data.
TEST(CoordinateSystems, WithProjDataAnUnknownCodeIsNoMissingData)
{
    EXPECT_THROW(
        {
            try {
                lookUpCoordinateSystem(QStringLiteral("EPSG:99999"));
            } catch (const ProjDataMissing&) {
                ADD_FAILURE() << "taken for missing data";
            }
        },
        Error);
}

// Points are placed by a pair of coordinates: only projected and geographic 2D systems can do
// that; any other kind is refused with PROJ's name for it, and a compound one names its
// horizontal part.
TEST(CoordinateSystems, OnlySystemsThatPlacePointsAreAccepted)
{
    struct Case {
        const char* code;
        const char* refusal; // nullptr: accepted
        const char* hint;    // what else the refusal says
    };
    for (const Case& c : {
             Case{"EPSG:20790", nullptr, nullptr},
             Case{"EPSG:4326", nullptr, nullptr},
             Case{"EPSG:3763", nullptr, nullptr},
             Case{"EPSG:5703",
                  "EPSG:5703 is 'NAVD88 height', a vertical system: points need a projected or a "
                  "geographic 2D system",
                  "EPSG:20790"},
             Case{"epsg:4978", "EPSG:4978 is 'WGS 84', a geocentric system: ", "EPSG:4326"},
             Case{"EPSG:4979", "EPSG:4979 is 'WGS 84', a geographic 3D system", "EPSG:4326"},
             Case{"EPSG:7405", "EPSG:7405 is 'OSGB36 / British National Grid + ODN height', a compound system: ",
                  "Its horizontal part is EPSG:27700 'OSGB36 / British National Grid'."},
             Case{"EPSG:99999", "The coordinate system 'EPSG:99999' is unknown: crs not found", nullptr},
             Case{"EPSG:5703x", "The coordinate system 'EPSG:5703x' is unknown: ", nullptr},
         }) {
        SCOPED_TRACE(c.code);
        if (!c.refusal) {
            const CoordinateSystem system = lookUpCoordinateSystem(QString::fromUtf8(c.code));
            EXPECT_EQ(system.code, QString::fromUtf8(c.code));
            EXPECT_FALSE(system.esriWkt.isEmpty());
            continue;
        }
        const QString message = test::errorOf([&] { lookUpCoordinateSystem(QString::fromUtf8(c.code)); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.refusal))) << message.toStdString();
        if (c.hint) {
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.hint))) << message.toStdString();
        }
    }
    // ETRS89 / Portugal TM06 is a grid in metres.
    const CoordinateSystem tm06 = lookUpCoordinateSystem(QStringLiteral("EPSG:3763"));
    EXPECT_EQ(tm06.name, QStringLiteral("ETRS89 / Portugal TM06"));
    EXPECT_FALSE(tm06.geographic);
    EXPECT_EQ(tm06.mapUnits, QStringLiteral("METERS"));
}
