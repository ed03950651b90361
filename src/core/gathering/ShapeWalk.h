#pragma once

#include "core/basics/OneBasedList.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// Private to gathering: what the two kinds of shape share, and how each is walked.
namespace cartolin {

struct Choices;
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
};

// The records of one kind of shape: what decides its layout, and the walk over its records.
class ShapeWalk {
  public:
    virtual ~ShapeWalk() = default;
    // Counts the records and decides the parameters. Throws Error when there are none.
    virtual ShapeAttributes attributes() = 0;
    virtual QStringList textColumns() const = 0;
    virtual void walk(RecordFiller& fill, RecordSink& sink) = 0;
};

std::unique_ptr<ShapeWalk> campaignWalk(int n, Choices& choices, Database& db, FrontEnd& ui, bool military);
std::unique_ptr<ShapeWalk> parameterWalk(int n, Choices& choices, Database& db, FrontEnd& ui, bool military);

// ---- the shape's frame ----

QString readSystemAbbreviation(Database& db, const QString& systemName);
// The identifier of the row named name, read by text (one bound value); Error when none.
QVariant readId(Database& db, const QString& text, const QString& name, QLatin1String idColumn, const QString& what,
                QLatin1String table);
// The first row's named column; Error with `missing` when there is no row.
QVariant firstValue(Database& db, const Statement& statement, QLatin1String columnName, const QString& missing);
// Entry n of a list of choices; Error when there is none.
const QString& entryOf(const OneBasedList<QString>& list, int n, const QString& what);
QStringList chosenPromoters(const Choices& choices);

// The per-record bookkeeping of a walk: events, status text, record number and progress.
class RecordCounter {
  public:
    RecordCounter(int n, const Choices& choices, int records, FrontEnd& ui, bool campaign);
    // Before each record; Error when more records come than were counted.
    void next();
    // After the walk: every counted record must have come.
    void finish() const;

  private:
    QString status_;
    int records_;
    FrontEnd& ui_;
    int r_ = 0;
};

} // namespace cartolin
