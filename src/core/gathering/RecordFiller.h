#pragma once

#include "core/basics/OneBasedList.h"
#include "core/gathering/RecordSink.h"
#include "core/gathering/ReferenceRows.h"

#include <QDate>
#include <QString>

namespace cartolin {

struct ShapeLayout;
class FrontEnd;

// Null numbers met per numeric attribute position since the run started. It outlives a shape, so
// that a Null depth is announced once per run, not once per shape.
struct MissingNumberCounts {
    OneBasedList<int> perPosition;
};

// A sample row as a record uses it.
struct SampleRow {
    static constexpr qint16 kNullTime = -1;
    static constexpr qint16 kBadTime = -2;

    Id id;
    Id point;
    Id promoter;
    double depth = 0;
    QDate day;
    qint16 minute = kNullTime; // minute of the day of the sampling time
    bool depthIsNull = true;
    bool dayIsNull = true;
};

// Reads the sample columns of a walk's rows, whichever statement the walk runs.
class SampleReader {
  public:
    explicit SampleReader(const RowWalk& rows);

    // The current row of rows; badTime receives the text of a time that cannot be read.
    SampleRow read(const RowWalk& rows, QString& badTime) const;

  private:
    int idAt_, pointAt_, promoterAt_, depthAt_, timeAt_, dayAt_;
};

// Fills the cells of one record after the other, announcing the first Null of each attribute.
class RecordFiller {
  public:
    RecordFiller(const ShapeLayout& layout, FrontEnd& ui, MissingNumberCounts& counts, bool military);

    // Starts the next record with every number missing; the walk sets every text, date and point.
    ShapeRecord& start();

    void point(const SampleRow& sample, Points& points);
    // The point the sample names; point() must have been called for the record.
    const PointRow& currentPoint() const { return *point_; }

    void depths(const SampleRow& sample);
    void number(int j, bool isNull, double value);
    void text(int j, const TextCell& cell) { text(j, cell.text, cell.isNull); }
    void text(int j, const QString& value, bool isNull);
    // badTime: the text of the sample's time when it cannot be read.
    void time(const SampleRow& sample, const QString& badTime);
    void day(const SampleRow& sample);

  private:
    void warn(const QString& text);

    const ShapeLayout& layout_;
    FrontEnd& ui_;
    MissingNumberCounts& numberNulls_;
    OneBasedList<int> textNulls_; // per text attribute, in this shape
    bool military_;
    ShapeRecord record_;
    const PointRow* point_ = nullptr;
};

} // namespace cartolin
