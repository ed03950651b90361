#pragma once

#include "core/basics/Error.h"
#include "core/database/NumberReading.h"
#include "core/database/RowWalk.h"

#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// The rows a shape's records refer to (points, methods, laboratories, promoters), read once per
// shape into tables keyed by identifier, so that a record costs look-ups in memory and never a
// statement of its own. Their size follows the reference tables, never the number of records.
namespace cartolin {

class Database;

// Position of a named column in a walk's rows. Throws Error naming the table when it has none.
int columnOf(const RowWalk& rows, QLatin1String name, QLatin1String table);

// An identifier read from a row: a whole number or Null.
struct Id {
    enum class Kind : quint8 { Null, Whole };
    qint64 value = 0;
    Kind kind = Kind::Null;

    bool isWhole() const { return kind == Kind::Whole; }
    QString text() const { return isWhole() ? QString::number(value) : QStringLiteral("Null"); }
};

// A key column's value. Anything but a whole number or Null stops the run: rounding 1.5 to a
// neighbour would put a record on a point or method it does not name.
Id idOf(const QVariant& value, QLatin1String table, QLatin1String column);
// The same for a column of a walk's current row.
Id idAt(const RowWalk& rows, int position, QLatin1String table, QLatin1String column);

// A measured number that is not Null (each caller has its own rule for a Null), which must be a
// finite number: a text from which no number can be read ("", "abc", "NaN") would be written as 0,
// a point in the sea at the grid's origin, and an infinite coordinate or value would spoil the
// shape's extent and every sum made from it. what names the row and column for the message.
template <class What> double finiteNumber(const QVariant& value, int decimals, const What& what)
{
    const MeasuredNumber number = readMeasuredNumber(value, decimals);
    if (number.kind == MeasuredNumber::Kind::Finite)
        return number.value;
    throw Error(QStringLiteral("%1 '%2', which is not %3.")
                    .arg(what(), value.toString(),
                         number.kind == MeasuredNumber::Kind::NoNumber ? QStringLiteral("a number")
                                                                       : QStringLiteral("a finite number")));
}

// The same for a column of a walk's current row that is not Null; a real number is read where it
// stands.
template <class What> double finiteNumberAt(const RowWalk& rows, int column, int decimals, const What& what)
{
    if (const std::optional<double> real = rows.realNumber(column)) {
        const MeasuredNumber number = readMeasuredNumber(*real, decimals);
        if (number.kind == MeasuredNumber::Kind::Finite)
            return number.value;
    }
    return finiteNumber(rows.value(column), decimals, what);
}

// Refuses a sample ID that more than one row of Amostras holds, among the IDs that sampleIds (a
// statement selecting Amostra_ID values, with its values) gives: a table without its key could
// hold one twice, and each analysis would then make a record per copy. One statement, before
// the walk.
void refuseRepeatedSamples(Database& db, const QString& sampleIds, const QVariantList& values);

// A text cell of a referenced row: the text, or Null.
struct TextCell {
    QString text;
    bool isNull = true;
};
TextCell textCell(const QVariant& value);

// Rows of a small reference table (methods, laboratories, promoters): one text per identifier,
// the first row of each identifier winning, as a look-up by identifier would find it.
struct NamedRows {
    QHash<qint64, TextCell> byId;
    std::optional<TextCell> dash; // the first row whose text is "-"

    const TextCell* find(const Id& id) const;
};
NamedRows loadNamedRows(Database& db, QLatin1String table, QLatin1String idColumn, QLatin1String textColumn,
                        const QString& purpose);

struct PointRow {
    TextCell name;
    bool hasCoordinates = false;
    double x = 0;
    double y = 0;
    bool maxDepthIsNull = true;
    double maxDepth = 0;
};

// The points of a statement's rows by Ponto_ID, with the coordinates of the chosen kind. A point's
// numbers are read when a record first names it, so a point no record names cannot stop the run.
class Points {
  public:
    Points(Database& db, const QString& text, const QVariantList& values, bool military);

    // The point, or null when there is none of that identifier. Throws Error when its numbers
    // cannot be read.
    const PointRow* find(const Id& id);

  private:
    struct Stored {
        PointRow row;
        QVariant latitude, longitude, maxDepth;
        bool read = false;
    };
    void read(qint64 id, Stored& point) const;

    bool military_;
    QHash<qint64, Stored> byId_;
};

} // namespace cartolin
