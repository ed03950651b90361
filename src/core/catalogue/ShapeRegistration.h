#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin {

struct ShapeJob;
class Database;
class FrontEnd;

// Records the jobs' shapes in db's catalogue in order, parametersOfShape[i] being jobs[i]'s own
// parameters. Each shape in one transaction: its Shapes row (asking through ui before replacing an
// existing one; the questions come first), its parameters and, for a campaign shape, its campaign
// type and day. The jobs of one run share their system, kind and campaign type. When the database refuses, the shapes
// recorded before stay, and the Error names in words which shapes were recorded and which were not, with the database's
// reason after them.
void RecordShapes(Database& db, const QList<ShapeJob>& jobs, const QList<QStringList>& parametersOfShape, FrontEnd& ui);

// Why shapes cannot be recorded in this database, found without writing anything: a working copy,
// an SQLite file opened read-only (its permissions, a read-only mount), a PostgreSQL session that
// is read-only or whose role may not add or change the catalogue's rows. Empty when they can.
QString catalogueWriteProblem(Database& database);

// The question asked before an existing catalogue entry of that shape name is replaced.
QString replaceQuestion(const QString& shapeName);

// Why shapes cannot be recorded in a working copy, and how to get a database that can.
QString readOnlyCatalogueMessage(const Database& database);

} // namespace cartolin
