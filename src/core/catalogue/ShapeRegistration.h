#pragma once

#include <QString>
#include <QStringList>

namespace cartolin {

struct Choices;
class Database;
class FrontEnd;

// Records shape n (1-based) in the database's catalogue, in one transaction: its Shapes row
// (asking through ui before replacing an existing one), its parameters and, for a campaign
// shape, its campaign type and day. parameterIDs are the shape's own parameters.
// Throws Error when the database refuses; the shape's rows are then as they were.
void RecordShape(int n, Choices& choices, const QStringList& parameterIDs, FrontEnd& ui);

// Records shapes 1 to choices.ShapeCount, parametersOfShape(i - 1) being shape i's own parameters,
// as RecordShape does but in one transaction: when the database refuses any statement, the
// catalogue stays as it was for every shape of the run.
void RecordShapes(Choices& choices, const QList<QStringList>& parametersOfShape, FrontEnd& ui);

// The question asked before an existing catalogue entry of that shape name is replaced.
QString replaceQuestion(const QString& shapeName);

// Why shapes cannot be recorded in a working copy, and how to get a database that can.
QString readOnlyCatalogueMessage(const Database& database);

} // namespace cartolin
