#pragma once

#include "core/gathering/RecordFiller.h"
#include "core/gathering/ShapeLayout.h"
#include "core/job/ShapeJob.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

namespace cartolin {

class Database;
class FrontEnd;
class ReadSnapshot;
class RecordSink;

class ShapeWalk;

// The reading of a job's shape from db. Made in two steps, so that the writers can be
// set up from the layout before the first record comes:
//  - construction takes one consistent view of the database (kept until the object goes), reads
//    the shape's frame, counts its records and lays out its attributes; where the layout depends on
//    the data (a campaign day's parameters, in the order the analyses come) a query made now
//    decides it;
//  - ReadShapeData() walks the records in the database's order and hands each to a sink, reporting
//    progress, Null warnings and status texts through ui.
// Both throw Error with the message for the user when the run cannot go on (no records, a point
// without coordinates, a row that does not exist).
class ShapeGathering {
  public:
    ShapeGathering(const ShapeJob& job, Database& db, FrontEnd& ui, MissingNumberCounts& counts);
    ~ShapeGathering();
    ShapeGathering(const ShapeGathering&) = delete;
    ShapeGathering& operator=(const ShapeGathering&) = delete;

    const ShapeLayout& layout() const { return layout_; }
    // Makes the layout's record count exact where it was a bound: a pass over the records.
    void countRecordsExactly();
    void ReadShapeData(RecordSink& sink);

  private:
    ShapeJob job_;
    FrontEnd& ui_;
    MissingNumberCounts& counts_;
    std::unique_ptr<ReadSnapshot> snapshot_;
    std::unique_ptr<ShapeWalk> walk_;
    ShapeLayout layout_;
};

} // namespace cartolin
