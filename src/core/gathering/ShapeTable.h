#pragma once

#include "core/basics/OneBasedList.h"

#include <QDate>
#include <QList>
#include <QString>
#include <stdexcept>

namespace cartolin {

// A table of values whose rows and columns count from 1, stored row after row.
template <class T> class Grid {
  public:
    Grid() = default;
    Grid(qsizetype rows, qsizetype columns, const T& value = T{})
        : rows_(rows), columns_(columns), cells_(rows * columns, value)
    {
    }

    T& operator()(qsizetype row, qsizetype column) { return cells_[index(row, column)]; }
    const T& operator()(qsizetype row, qsizetype column) const { return cells_[index(row, column)]; }

    qsizetype rows() const { return rows_; }
    qsizetype columns() const { return columns_; }

  private:
    qsizetype index(qsizetype row, qsizetype column) const
    {
        if (row < 1 || row > rows_ || column < 1 || column > columns_)
            throw std::out_of_range("grid cell out of range");
        return (row - 1) * columns_ + (column - 1);
    }

    qsizetype rows_ = 0;
    qsizetype columns_ = 0;
    QList<T> cells_;
};

// Value of a numeric cell that has no measurement, and of a text cell that has no text.
inline constexpr double kMissingNumber = -99.99;
inline QString missingText()
{
    return QStringLiteral("Unknown");
}

// The attribute table of the shape being made; rebuilt for every shape.
// Numeric attributes: the analysis parameters, then the two depths (always the last two).
// Text attributes: the point's name first (the wide field), then the others. One date: "Data".
struct ShapeTable {
    int RecordCount = 0;

    OneBasedList<QString> NumericFields;   // names (database names until shortened for writing)
    OneBasedList<QString> NumericUnits;    // unit text of each numeric attribute
    OneBasedList<QString> NumericParamIDs; // Parametro_ID of attributes 1 .. NumericFieldCount - 2
    int NumericFieldCount = 0;

    OneBasedList<QString> StringFields;
    int StringFieldFirst = 0;
    int StringFieldCount = 0;

    OneBasedList<QString> DateFields;
    int DateFieldCount = 0;

    Grid<double> NumericValues; // RecordCount x NumericFieldCount, kMissingNumber where missing
    Grid<QString> StringValues; // RecordCount x StringFieldCount, missingText() where missing
    Grid<QDate> DateValues;     // RecordCount x DateFieldCount
    OneBasedList<double> PointX;
    OneBasedList<double> PointY;

    // Null texts met per text attribute in the current shape (reset for every shape).
    OneBasedList<int> StringNullWarned;
    // Null numbers met per numeric attribute position since the run started (never reset;
    // grows as positions are met).
    OneBasedList<int> NumericNullWarned;

    // The chosen system's Sistema_Abreviatura, read with the shape and written into every record.
    QString SystemAbbreviation;
};

} // namespace cartolin
