/*
 * Turns each row of a walk into a shape record. SampleReader finds the sample columns once by name
 * and decodes each row's IDs, depth, time and day into a SampleRow. RecordFiller writes those
 * values, with the point's coordinates and the walk's own cells, into one ShapeRecord that it
 * reuses for every record. For each record, start() comes first and point() must come before
 * depths(); Nulls become kMissingNumber or missingText() with a warning, and unreadable keys,
 * times and days throw Error.
 */
#include "core/gathering/RecordFiller.h"

#include "core/basics/FrontEnd.h"
#include "core/database/SampleValues.h"
#include "core/database/Schema.h"
#include "core/gathering/ShapeLayout.h"

namespace cartolin {

using namespace Qt::StringLiterals;

// Each position is looked up once, by name, so every walk's statement must carry all six sample
// columns; a missing one throws Error before any row is read.
SampleReader::SampleReader(const RowWalk& query)
    : idAt_(columnOf(query, column::Amostra_ID, table::Amostras)),
      pointAt_(columnOf(query, column::Ponto_ID, table::Amostras)),
      promoterAt_(columnOf(query, column::Promotor_ID, table::Amostras)),
      depthAt_(columnOf(query, column::Profundidade, table::Amostras)),
      timeAt_(columnOf(query, column::Hora, table::Amostras)), dayAt_(columnOf(query, column::Data, table::Amostras))
{
}

namespace {

void setMinute(SampleRow& row, std::optional<int> minute, QStringView shown, QString& badTime)
{
    if (minute) {
        row.minute = static_cast<qint16>(*minute);
    } else {
        row.minute = SampleRow::kBadTime;
        badTime = shown.toString();
    }
}

} // namespace

SampleRow SampleReader::read(const RowWalk& query, QString& badTime) const
{
    SampleRow row;
    row.id = idAt(query, idAt_, table::Amostras, column::Amostra_ID);
    row.point = idAt(query, pointAt_, table::Amostras, column::Ponto_ID);
    row.promoter = idAt(query, promoterAt_, table::Amostras, column::Promotor_ID);
    // Depth is converted only when present; a Null leaves depth at 0 with depthIsNull set, which
    // number() later turns into kMissingNumber.
    row.depthIsNull = query.isNull(depthAt_);
    if (!row.depthIsNull)
        row.depth = finiteNumberAt(query, depthAt_, kValueDecimals, [&] {
            return u"The sample %1 has the %2"_s.arg(row.id.text(), column::Profundidade);
        });
    // Times and days held as text are read where they stand, without a copy, as the file holds
    // them where they are plain ASCII.
    if (const std::optional<QByteArrayView> asciiTime = query.asciiText(timeAt_)) {
        const std::optional<int> minute = sample::minuteOfTimeText(*asciiTime);
        // The ASCII view is copied into a QString only when the time cannot be read, so that the
        // error can quote it.
        setMinute(row, minute, minute ? QString() : QString::fromLatin1(*asciiTime), badTime);
    } else if (const std::optional<QStringView> time = query.text(timeAt_)) {
        setMinute(row, sample::minuteOfTimeText(*time), *time, badTime);
    } else if (const QVariant value = query.value(timeAt_); !value.isNull()) {
        // A Null time passes every branch and leaves minute at kNullTime, which time() reports as
        // a Null text.
        setMinute(row, sample::minuteOfDay(value), value.toString(), badTime);
    }
    if (const std::optional<QByteArrayView> asciiDay = query.asciiText(dayAt_)) {
        // A text day counts as present even when it does not parse; day() then reports it as
        // unreadable rather than missing.
        row.dayIsNull = false;
        row.day = sample::dayOfText(*asciiDay);
    } else if (const std::optional<QStringView> day = query.text(dayAt_)) {
        row.dayIsNull = false;
        row.day = sample::dayOfText(*day);
    } else {
        const QVariant value = query.value(dayAt_);
        row.dayIsNull = value.isNull();
        row.day = sample::dayOf(value);
    }
    return row;
}

// textNulls_ has at least 50 positions, and at least one per text attribute. The record's lists
// are sized once and reused for every record.
RecordFiller::RecordFiller(const ShapeLayout& layout, FrontEnd& ui, MissingNumberCounts& counts, bool military)
    : layout_(layout), ui_(ui), numberNulls_(counts), textNulls_(qMax(50, layout.StringFieldCount), 0),
      military_(military)
{
    record_.numbers.resize(layout.NumericFieldCount);
    record_.texts.resize(layout.StringFieldCount);
    record_.dates.resize(layout.DateFieldCount);
}

ShapeRecord& RecordFiller::start()
{
    // Every walk sets each text, the date and the point of every record; numbers may stay missing.
    record_.numbers.fill(kMissingNumber);
    // point() must run again for this record before depths() or currentPoint() may use the point.
    point_ = nullptr;
    return record_;
}

void RecordFiller::point(const SampleRow& sample, Points& points)
{
    if (sample.point.kind == Id::Kind::Null)
        throw Error(u"The sample %1 names no point (its Ponto_ID is Null)."_s.arg(sample.id.text()));
    point_ = points.find(sample.point);
    if (!point_)
        throw Error(
            u"The sample %1 names the point %2, which is not in Pontos."_s.arg(sample.id.text(), sample.point.text()));
    if (!point_->hasCoordinates)
        throw Error(military_
                        ? u"Some Points haven't Military Coordinates defined. Correct this fault directly on Database"_s
                        : u"Some Points haven't Coordinates defined. Correct this fault directly on Database"_s);
    record_.y = point_->y;
    record_.x = point_->x;
}

void RecordFiller::depths(const SampleRow& sample)
{
    // Depths take the last two numeric positions, which are 1-based: with NumericFieldCount 3, the
    // sample depth goes to position 2 (numbers[1]) and the point's maximum depth goes to position
    // 3 (numbers[2]).
    const int j = layout_.NumericFieldCount - 1;
    number(j, sample.depthIsNull, sample.depth);
    number(j + 1, point_->maxDepthIsNull, point_->maxDepth);
}

void RecordFiller::number(int j, bool isNull, double value)
{
    if (isNull) {
        OneBasedList<int>& counts = numberNulls_.perPosition;
        // The run-wide counts grow on demand, so a later shape with more numeric attributes still
        // has a slot for each position.
        if (counts.count() < j)
            counts.resize(j);
        // Only the first Null at a position in the whole run warns; later ones are only counted.
        if (++counts(j) == 1)
            warn(u"Attribute '"_s + layout_.NumericColumns(j) +
                 u"' has some null fields. These samples will be considered = -99.99 "_s);
        value = kMissingNumber;
    }
    record_.numbers[j - 1] = value;
}

void RecordFiller::text(int j, const QString& value, bool isNull)
{
    if (isNull) {
        // textNulls_ belongs to this shape, so each shape warns again on the first Null of an
        // attribute.
        if (++textNulls_(j) == 1)
            warn(u"String Attribute "_s + layout_.StringColumns(j) +
                 u" has some null fields. These samples will be considered = 'unknown'"_s);
        record_.texts[j - 1] = missingText();
        return;
    }
    QString& cell = record_.texts[j - 1];
    // Comparing the data pointer and size, rather than the contents, skips the assignment when the
    // cell already holds this very string.
    if (cell.constData() != value.constData() || cell.size() != value.size()) // often the last record's text
        cell = value;
}

void RecordFiller::time(const SampleRow& sample, const QString& badTime)
{
    if (sample.minute == SampleRow::kBadTime)
        throw Error(u"The sample %1 has the time '%2', which cannot be read as a time of day."_s.arg(sample.id.text(),
                                                                                                     badTime));
    if (sample.minute == SampleRow::kNullTime)
        text(2, QString(), true);
    else
        text(2, sample::minuteText(sample.minute), false);
}

void RecordFiller::day(const SampleRow& sample)
{
    // An invalid day is either a Null Data or one that did not parse; dayIsNull tells the two
    // apart for the message.
    if (!sample.day.isValid())
        throw Error(sample.dayIsNull
                        ? u"The sample %1 has no date (its Data is Null)."_s.arg(sample.id.text())
                        : u"The sample %1 has a Data that cannot be read as a date."_s.arg(sample.id.text()));
    record_.dates[0] = sample.day;
}

void RecordFiller::warn(const QString& text)
{
    ui_.showWarning(text);
}

} // namespace cartolin
