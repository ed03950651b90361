#pragma once

#include "core/basics/OneBasedList.h"
#include "core/job/ShapeJob.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// Private to gathering: what the two kinds of shape share, and how each is walked.
namespace cartolin {

struct ShapeLayout;
struct MissingNumberCounts;
struct Statement;
class Database;
class FrontEnd;
class RecordFiller;
class RecordSink;

// The attributes of a shape, before its records.
struct ShapeAttributes {
    QStringList ids, names, units;
    int recordCount = 0;
    // recordCount is at least the records, not their number: counting them would cost a pass
    // over them as long as the walk's.
    bool recordCountIsBound = false;
};

// The records of one kind of shape: what decides its layout, and the walk over its records.
class ShapeWalk {
  public:
    virtual ~ShapeWalk() = default;
    // Counts the records (or bounds them) and decides the parameters. Throws Error when there are none.
    virtual ShapeAttributes attributes() = 0;
    // The exact number of records, where attributes() gave a bound.
    virtual int exactRecordCount() = 0;
    virtual QStringList textColumns() const = 0;
    virtual void walk(RecordFiller& fill, RecordSink& sink) = 0;
};

std::unique_ptr<ShapeWalk> campaignWalk(const ShapeJob& job, Database& db, FrontEnd& ui);
std::unique_ptr<ShapeWalk> parameterWalk(const ShapeJob& job, Database& db, FrontEnd& ui);

// ---- the shape's frame ----

QString readSystemAbbreviation(Database& db, const QString& systemName);
// The identifier of the row named name, read by text (one bound value); Error when none.
QVariant readId(Database& db, const QString& text, const QString& name, QLatin1String idColumn, const QString& what,
                QLatin1String table);
// The first row's named column; Error with `missing` when there is no row.
QVariant firstValue(Database& db, const Statement& statement, QLatin1String columnName, const QString& missing);
// The job's promoters; Error when there is none.
QStringList chosenPromoters(const ShapeJob& job);
// Whether the job's points are read from the grid coordinates (rather than degrees).
inline bool militaryCoordinates(const ShapeJob& job)
{
    return job.coordinates == CoordinateKind::Military;
}

// The per-record bookkeeping of a walk: events, status text, record number and progress.
class RecordCounter {
  public:
    // records: as counted, or (exact false) at least as many as will come.
    RecordCounter(const ShapeJob& job, int records, FrontEnd& ui, bool exact = true);
    // Before each record; Error when more records come than were counted (or bounded).
    void next();
    // After the walk: every counted record must have come; a bound's bar is filled.
    void finish() const;

  private:
    QString status_;
    int records_;
    bool exact_;
    FrontEnd& ui_;
    int r_ = 0;
};

} // namespace cartolin
