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

// Records shapes 1 to choices.ShapeCount in order, parametersOfShape(i - 1) being shape i's own
// parameters, each in its own transaction as RecordShape does (the replace questions come first).
// When the database refuses, the shapes recorded before stay, and the Error names in words which
// shapes were recorded and which were not, with the database's reason after them.
void RecordShapes(Choices& choices, const QList<QStringList>& parametersOfShape, FrontEnd& ui);

// Why shapes cannot be recorded in this database, found without writing anything: a working copy,
// an SQLite file opened read-only (its permissions, a read-only mount), a PostgreSQL session that
// is read-only or whose role may not add or change the catalogue's rows. Empty when they can.
QString catalogueWriteProblem(Database& database);

// The question asked before an existing catalogue entry of that shape name is replaced.
QString replaceQuestion(const QString& shapeName);

// Why shapes cannot be recorded in a working copy, and how to get a database that can.
QString readOnlyCatalogueMessage(const Database& database);

} // namespace cartolin
