#pragma once

#include "core/output/PointExtent.h"
#include "core/output/ValueClasses.h"

#include <QDate>
#include <set>

namespace cartolin {

// What the map file needs of a shape's records, gathered while they are written: nothing per
// record is kept. The class field is the first numeric field (the one the preview draws first);
// its values count as written in the table, and only those of points with coordinates.
struct WrittenShape {
    PointExtent points;
    ValueRange classValues;
    std::set<QDate> days; // the distinct days of the date field: a handful per shape
};

} // namespace cartolin
