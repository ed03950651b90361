#pragma once

#include "RecordingFrontEnd.h"
#include "TestDatabases.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/gathering/Gathering.h"
#include "core/gathering/RecordSink.h"
#include "core/run/ShapeJobs.h"
#include "core/wizard/Choices.h"
#include "core/wizard/ShapeNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cartolin::test {

// Everything gathering hands on for one shape, kept whole so that a test can look at any cell.
// Attributes go by the database's names, as gathering knows them; rows and columns count from 1.
struct GatheredShape : RecordSink {
    void take(const ShapeRecord& record) override { records << record; }

    double NumericValues(int r, int j) const { return records.at(r - 1).numbers.at(j - 1); }
    QString StringValues(int r, int j) const { return records.at(r - 1).texts.at(j - 1); }
    QDate DateValues(int r, int j) const { return records.at(r - 1).dates.at(j - 1); }
    double PointX(int r) const { return records.at(r - 1).x; }
    double PointY(int r) const { return records.at(r - 1).y; }

    int RecordCount = 0; // the records read (before the walk: as counted, or their bound)
    OneBasedList<QString> NumericFields, NumericUnits, NumericParamIDs, StringFields, DateFields;
    int NumericFieldCount = 0, StringFieldFirst = 0, StringFieldCount = 0, DateFieldCount = 0;
    QString SystemAbbreviation;
    QList<ShapeRecord> records;
    MissingNumberCounts nullCounts; // kept from shape to shape, as a run keeps them
};

// The job of shape n of the choices as they stand, its points read as coordinates says.
inline ShapeJob jobOf(Choices& choices, int n, CoordinateKind coordinates = CoordinateKind::Military)
{
    fillShapeNames(choices);
    ShapeJob job = shapeJob(choices, n);
    job.coordinates = coordinates;
    return job;
}

// Reads shape n into table, as a run would hand it to the writers.
inline void ReadShapeData(int n, Choices& choices, GatheredShape& table, FrontEnd& ui,
                          CoordinateKind coordinates = CoordinateKind::Military)
{
    table.records.clear();
    ShapeGathering gathering(jobOf(choices, n, coordinates), *choices.Connection, ui, table.nullCounts);
    const ShapeLayout& layout = gathering.layout();
    table.RecordCount = layout.RecordCount;
    table.NumericFields = layout.NumericColumns;
    table.NumericUnits = layout.NumericUnits;
    table.NumericParamIDs = layout.NumericParamIDs;
    table.NumericFieldCount = layout.NumericFieldCount;
    table.StringFields = layout.StringColumns;
    table.StringFieldFirst = layout.StringFieldFirst;
    table.StringFieldCount = layout.StringFieldCount;
    table.DateFields = layout.DateFields;
    table.DateFieldCount = layout.DateFieldCount;
    table.SystemAbbreviation = layout.SystemAbbreviation;
    gathering.ReadShapeData(table);
    // A count made before the walk is that of the records read; a bound is at least that.
    const int read = static_cast<int>(table.records.size());
    if (layout.RecordCountIsBound)
        EXPECT_LE(read, layout.RecordCount);
    else
        EXPECT_EQ(read, layout.RecordCount);
    table.RecordCount = read;
}

// A run on a fresh copy of the fixture: choices, the shape table and a recording front end.
// Data can be bent with bend() before the connection is opened by campaign() or parameters().
class GatheringRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeSqliteFromScript(dir);
    }

    void bend(const QString& sql) { runSql(path, sql); }

    // Shape n read with the fixture's coordinates.
    void ReadShapeData(int n, Choices& of, GatheredShape& into, FrontEnd& with)
    {
        test::ReadShapeData(n, of, into, with, coordinates);
    }

    void openDatabase()
    {
        choices.Connection = std::make_unique<Database>();
        choices.Connection->open(path);
    }

    void campaign(const QString& system, const QString& promoter, const QString& type, const QList<QDate>& days,
                  CoordinateKind kind = CoordinateKind::Military)
    {
        openDatabase();
        choices.ShapeKind = ShapeKind::Campaign;
        choices.SystemName = system;
        choices.Promoters = {promoter};
        choices.CampaignTypeName = type;
        choices.Days.assign(days);
        coordinates = kind;
    }

    void parameters(const QString& system, const QStringList& promoters, const QStringList& ids,
                    const QStringList& names, CoordinateKind kind = CoordinateKind::Military)
    {
        openDatabase();
        choices.ShapeKind = ShapeKind::Parameter;
        choices.SystemName = system;
        choices.Promoters.assign(promoters);
        choices.ParameterIDs.assign(ids);
        choices.ParameterNames.assign(names);
        coordinates = kind;
    }

    // The text cells of one record, attribute 1 first.
    QStringList texts(int r) const
    {
        QStringList cells;
        for (int j = 1; j <= table.StringFieldCount; ++j)
            cells << table.StringValues(r, j);
        return cells;
    }
    QList<double> numbers(int r) const
    {
        QList<double> cells;
        for (int j = 1; j <= table.NumericFieldCount; ++j)
            cells << table.NumericValues(r, j);
        return cells;
    }

    QTemporaryDir dir;
    QString path;
    Choices choices;
    CoordinateKind coordinates = CoordinateKind::Military;
    GatheredShape table;
    RecordingFrontEnd ui;
};

inline const QString kRiaSaoTome = QStringLiteral("Ria de São Tomé");
inline const QString kLagoaFunda = QStringLiteral("Lagoa Funda");
inline const QString kMonthly = QStringLiteral("Monitorização Mensal");
inline const QString kSeasonal = QStringLiteral("Campanha Sazonal");
inline const QString kBathing = QStringLiteral("Qualidade Balnear");

inline QString hourWarning()
{
    return QStringLiteral("String Attribute Hora has some null fields. These samples will be considered = 'unknown'");
}
inline QString numberWarning(const QString& attribute)
{
    return QStringLiteral("Attribute '%1' has some null fields. These samples will be considered = -99.99 ")
        .arg(attribute);
}

} // namespace cartolin::test
