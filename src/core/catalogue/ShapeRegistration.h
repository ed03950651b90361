#pragma once

#include <QStringList>

namespace cartolin {

struct Choices;
class FrontEnd;

// Records shape n (1-based) in the database's catalogue, in one transaction: its Shapes row
// (asking through ui before replacing an existing one), its parameters and, for a campaign
// shape, its campaign type and day. parameterIDs are the shape's own parameters.
// Throws Error when the database refuses; the shape's rows are then as they were.
void RecordShape(int n, Choices& choices, const QStringList& parameterIDs, FrontEnd& ui);

} // namespace cartolin
