#pragma once

#include <QDate>
#include <QString>

namespace cartolin {

struct Choices;

// A day as "ddMMyy", the tail of a campaign shape's name.
QString SQLDate2(const QDate& day);

// A name made safe to be a file name on every platform: path separators, "..", ":" and control
// characters cannot reach the file system. A name that is already safe is returned unchanged.
QString safeShapeName(const QString& name);

// Fills Choices::ShapeNames for every shape: the campaign type's abbreviation and the day, or the
// parameter's identifier; each made safe once, here, so files, messages and catalogue agree.
void fillShapeNames(Choices& choices);

} // namespace cartolin
