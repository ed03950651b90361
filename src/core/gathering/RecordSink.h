#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace cartolin {

// Value of a numeric cell that has no measurement, and of a text cell that has no text.
inline constexpr double kMissingNumber = -99.99;
inline QString missingText()
{
    return QStringLiteral("Unknown");
}

// One record of a shape as gathering hands it on: its point and one cell per attribute of the
// shape's layout (numbers, texts, dates, each list in attribute order).
struct ShapeRecord {
    double x = 0;
    double y = 0;
    QList<double> numbers; // kMissingNumber where missing
    QList<QString> texts;  // missingText() where missing
    QList<QDate> dates;
};

// Where the records of a shape go, one at a time, in order. A record is valid only during take().
class RecordSink {
  public:
    virtual ~RecordSink() = default;
    virtual void take(const ShapeRecord& record) = 0;
};

} // namespace cartolin
