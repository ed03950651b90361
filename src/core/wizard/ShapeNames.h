#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace cartolin {

struct Choices;
struct StepCheck;

// A day as "ddMMyy", the tail of a campaign shape's name.
QString SQLDate2(const QDate& day);

// A name made safe to be a file name on every platform: path separators, "..", ":" and control
// characters cannot reach the file system. A name that is already safe is returned unchanged.
QString safeShapeName(const QString& name);

// Fills Choices::ShapeNames, one per chosen day or parameter: the campaign type's abbreviation and the day, or the
// parameter's identifier; each made safe once, here, so files, messages and catalogue agree.
void fillShapeNames(Choices& choices);

// Why the shape names of the run cannot all become files, or nothing when they can: a name too
// long for a file name once its longest suffix is added, or two shapes whose files would be the
// same once unsafe characters are replaced. Names are compared ignoring case everywhere, since a
// shape folder made on one system is often copied to one that ignores case (Windows).
QString shapeNameProblem(const Choices& choices);

// The parameter step's check of the shapes the chosen Parametro_IDs would make: the run's own test
// (shapeNameProblem) at the step where the user can still change the choice. Refused with
// StepRefusal::ShapeNamesClash and the run's message as subject.
StepCheck checkParameterShapeNames(const QStringList& parameterIds);

// The longest name a file may have, in the units the file system counts (bytes of the encoded
// name; UTF-16 units on Windows).
inline constexpr int kMaxFileNameLength = 255;

} // namespace cartolin
