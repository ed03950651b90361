// The classes the preview and the map file both draw a field in, and the names a web map serves.
#include "core/output/ValueClasses.h"
#include "core/output/MapNames.h"

#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace cartolin;

// Each case traces classOf: 0 to 10 in five classes gives steps of 2, so 1.999 is in class 0, 2
// starts class 1, 5.9 is in class 2, and 8 and 10 are both in class 4. From -4 to 1 the steps are
// 1, so -3 starts class 1. Values below the smallest or above the largest value fall in the first
// or last class, as -3 and 12 do.
TEST(ValueClasses, EqualStepsBetweenTheSmallestAndLargestValueAndEveryValueInOne)
{
    struct Case {
        const char* what;
        QList<double> values;
        int classes;
        QList<std::pair<double, int>> classOf; // value, its class
    };
    const QList<Case> cases{
        {"five steps", {0, 10, 3.5}, 5, {{0, 0}, {1.999, 0}, {2, 1}, {5.9, 2}, {8, 4}, {10, 4}, {-3, 0}, {12, 4}}},
        {"negative values", {-4, 1}, 5, {{-4, 0}, {-3, 1}, {0.999, 4}, {1, 4}}},
        {"one value: one class", {7.25, 7.25}, 1, {{7.25, 0}, {100, 0}}},
        {"no value: no class", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the smallest and largest values added set the bounds: 3.5 changes neither of them
        // in the first case.
        ValueRange range;
        for (const double value : c.values)
            range.add(value);
        const ValueClasses classes(range);
        // This is an ASSERT because the loops below index bounds up to classes() - 1.
        ASSERT_EQ(classes.classes(), c.classes);
        for (const auto& [value, k] : c.classOf)
            EXPECT_EQ(classes.classOf(value), k) << value;
        for (int k = 0; k < classes.classes(); ++k) {
            // The bounds meet, run from the smallest to the largest value, and decide classOf.
            EXPECT_EQ(classes.lower(k), k == 0 ? range.minimum : classes.upper(k - 1));
            // A class's lower bound belongs to that class, not to the class below it.
            EXPECT_EQ(classes.classOf(classes.lower(k)), k);
        }
        // With no classes, there is no last upper bound to check.
        if (classes.classes() > 0) {
            EXPECT_EQ(classes.upper(classes.classes() - 1), range.maximum);
        }
    }
}

// From 9.2 to 26 the span is 16.8, so each of the five steps is 3.36. That puts class 0 at 9.20 –
// 12.56 and class 4 at 22.64 – 26.00: two decimals, an en dash, and the unit after a space only
// when one is given.
TEST(ValueClasses, NamesCarryTheUnitAndColoursAreDistinctFromTheStandIns)
{
    ValueRange range;
    range.add(9.2);
    range.add(26);
    const ValueClasses classes(range);
    EXPECT_EQ(classes.name(0, QStringLiteral("ºC")), QStringLiteral("9.20 – 12.56 ºC"));
    EXPECT_EQ(classes.name(4, QString()), QStringLiteral("22.64 – 26.00"));
    // Each colour is keyed by its "r g b" text. A set of kMostClasses + 1 keys then proves that
    // the class colours differ from one another and from standInColour.
    QSet<QString> colours;
    for (int k = 0; k < ValueClasses::kMostClasses; ++k) {
        const Rgb rgb = ValueClasses::colour(k);
        colours << QStringLiteral("%1 %2 %3").arg(rgb.red).arg(rgb.green).arg(rgb.blue);
    }
    const Rgb grey = ValueClasses::standInColour();
    colours << QStringLiteral("%1 %2 %3").arg(grey.red).arg(grey.green).arg(grey.blue);
    EXPECT_EQ(colours.size(), ValueClasses::kMostClasses + 1);

    for (const double standIn :
         {-99.99, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(isStandIn(standIn)) << standIn;
    for (const double value : {-99.98, 0.0, 99.99})
        EXPECT_FALSE(isStandIn(value)) << value;
}

// Shapes that differ only in one sign, such as NH4+, NH4% and NH4_, must still get distinct served
// names. The set size checked at the end proves it.
TEST(MapNames, EveryServedNameIsPlainStableAndDistinct)
{
    const QStringList shapes{QStringLiteral("PO4"),      QStringLiteral("NH4+"),      QStringLiteral("NH4%"),
                             QStringLiteral("NH4_"),     QStringLiteral("água+%"),    QStringLiteral("1st"),
                             QStringLiteral("a b"),      QStringLiteral("x\"<y>&'z"), QStringLiteral("Temp"),
                             QStringLiteral("CIV100719")};
    QSet<QString> served;
    for (const QString& shape : shapes) {
        SCOPED_TRACE(shape.toStdString());
        const QString name = servedLayerName(shape);
        EXPECT_TRUE(isPlainName(name)) << name.toStdString();
        EXPECT_EQ(servedLayerName(shape), name);
        if (isPlainName(shape)) {
            EXPECT_EQ(name, shape) << "a plain name is kept";
        }
        served << name;
    }
    EXPECT_EQ(served.size(), shapes.size());
}

// Only fields that fail as names get an alias: TEMP and PROF.MAX. get none. A leading digit gets a
// "_" prefix, and a name taken by a real field gets a "_2" suffix.
TEST(MapNames, FieldsThatAreNoXmlNamesGetDistinctAliases)
{
    const QStringList fields{QStringLiteral("TEMP"),   QStringLiteral("OD%"),  QStringLiteral("NH4+"),
                             QStringLiteral("OD_pct"), QStringLiteral("SAL‰"), QStringLiteral("PROF.MAX."),
                             QStringLiteral("2X")};
    const QHash<QString, QString> aliases = fieldAliases(fields);
    EXPECT_EQ(aliases.value(QStringLiteral("NH4+")), QStringLiteral("NH4_plus"));
    EXPECT_EQ(aliases.value(QStringLiteral("SAL‰")), QStringLiteral("SAL_"));
    EXPECT_EQ(aliases.value(QStringLiteral("2X")), QStringLiteral("_2X"));
    // "OD_pct" is a field already: the alias of "OD%" is another name.
    EXPECT_EQ(aliases.value(QStringLiteral("OD%")), QStringLiteral("OD_pct_2"));
    EXPECT_FALSE(aliases.contains(QStringLiteral("TEMP")));
    EXPECT_FALSE(aliases.contains(QStringLiteral("PROF.MAX.")));
    QSet<QString> names(fields.begin(), fields.end());
    for (const QString& alias : aliases) {
        EXPECT_TRUE(isPlainName(alias)) << alias.toStdString();
        names << alias;
    }
    // The sizes add up only if no alias equals a field name or another alias.
    EXPECT_EQ(names.size(), fields.size() + aliases.size());
}
