#include "core/gathering/Gathering.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/database/ReadSnapshot.h"
#include "core/database/Schema.h"
#include "core/gathering/ReferenceRows.h"
#include "core/gathering/ShapeWalk.h"

#include <algorithm>
#include <cmath>

// A shape is read with a fixed handful of statements, whatever its number of records: the walk
// over its records, which joins each record's own rows so that they come in the database's own
// order, and the small tables the records refer to (points, methods, laboratories, promoters),
// read once. Rows are resolved while the records are filled, in record order, so warnings and
// errors come where a row-by-row reading would meet them. Nothing is kept of a record once it is
// handed on.

namespace cartolin {

using namespace Qt::StringLiterals;

// ---- the shape's frame ----

QVariant firstValue(Database& db, const Statement& statement, QLatin1String columnName, const QString& missing)
{
    Result result = db.execute(statement);
    if (result.eof())
        throw Error(missing);
    return result.field(columnName);
}

QString readSystemAbbreviation(Database& db, const QString& systemName)
{
    const QVariant abbreviation = firstValue(
        db, {u"Select * from Sistemas WHERE (Sistema_Nome = ?)"_s, {systemName}, u"reading the chosen system"_s},
        column::Sistema_Abreviatura, u"The system '%1' is not in Sistemas."_s.arg(systemName));
    if (abbreviation.isNull())
        throw Error(u"The system '%1' has no abbreviation (its Sistema_Abreviatura is Null)."_s.arg(systemName));
    return abbreviation.toString();
}

QVariant readId(Database& db, const QString& text, const QString& name, QLatin1String idColumn, const QString& what,
                QLatin1String table)
{
    const QVariant id = firstValue(db, {text, {name}, u"reading the chosen "_s + what}, idColumn,
                                   u"The %1 '%2' is not in %3."_s.arg(what, name, table));
    if (id.isNull())
        throw Error(u"The %1 '%2' has no %3 in %4."_s.arg(what, name, idColumn, table));
    return idOf(id, table, idColumn).value;
}

QStringList chosenPromoters(const ShapeJob& job)
{
    if (job.promoters.isEmpty())
        throw Error(u"No promoter was chosen."_s);
    return job.promoters;
}

// ---- progress ----

RecordCounter::RecordCounter(const ShapeJob& job, int records, FrontEnd& ui, bool exact)
    : status_((job.kind == ShapeKind::Campaign ? u"(%1/%2) Reading database..."_s : u"(%1/%2) Reading database ..."_s)
                  .arg(job.number)
                  .arg(job.count)),
      records_(records), exact_(exact), ui_(ui)
{
    ui.setProgressMax(FrontEnd::Bar::Gathering,
                      static_cast<float>(std::max(1.0, std::floor(0.1 * static_cast<double>(records)))));
    ui.setProgressMin(FrontEnd::Bar::Gathering, 0);
}

void RecordCounter::next()
{
    ui_.breathe();
    ui_.setStatusText(1, status_);
    // A bound holds as a count does: the snapshot keeps out what others add meanwhile.
    if (++r_ > records_)
        throw Error(u"The database changed while the shape was being read: it has more records than counted."_s);
    ui_.setProgressValue(FrontEnd::Bar::Gathering, static_cast<float>(std::floor(0.1 * static_cast<double>(r_))));
}

void RecordCounter::finish() const
{
    if (!exact_) {
        ui_.setProgressValue(FrontEnd::Bar::Gathering,
                             static_cast<float>(std::floor(0.1 * static_cast<double>(records_))));
        return;
    }
    if (r_ < records_)
        throw Error(u"The database changed while the shape was being read: it has fewer records than counted "
                    u"(%1 of %2)."_s.arg(r_)
                        .arg(records_));
}

// ---- the shape ----

namespace {

Database& openConnection(Database& db)
{
    if (!db.isOpen())
        throw Error(u"The database is not open."_s);
    return db;
}

} // namespace

ShapeGathering::ShapeGathering(const ShapeJob& job, Database& connection, FrontEnd& ui, MissingNumberCounts& counts)
    : job_(job), ui_(ui), counts_(counts)
{
    Database& db = openConnection(connection);
    // The count and every statement that feeds the records see the same data, whatever other
    // users of the database change meanwhile.
    snapshot_ = std::make_unique<ReadSnapshot>(db);
    const QString system = readSystemAbbreviation(db, job_.systemName);
    walk_ = job_.kind == ShapeKind::Campaign ? campaignWalk(job_, db, ui) : parameterWalk(job_, db, ui);
    const ShapeAttributes attributes = walk_->attributes();
    // A parameter's identifier names its dBASE field and its "[FIELD]" in the templates: without one
    // the field would have no name.
    for (qsizetype j = 0; j < attributes.ids.size(); ++j)
        if (attributes.ids[j].trimmed().isEmpty())
            throw Error(u"The parameter '%1' has an empty Parametro_ID in Parametros: give it one there."_s.arg(
                attributes.names.value(j)));
    layout_ = makeShapeLayout(job_.kind, attributes.ids, attributes.names, attributes.units, walk_->textColumns(),
                              system, attributes.recordCount);
    layout_.RecordCountIsBound = attributes.recordCountIsBound;
}

void ShapeGathering::countRecordsExactly()
{
    if (!layout_.RecordCountIsBound)
        return;
    layout_.RecordCount = walk_->exactRecordCount();
    layout_.RecordCountIsBound = false;
}

ShapeGathering::~ShapeGathering() = default;

void ShapeGathering::ReadShapeData(RecordSink& sink)
{
    RecordFiller fill(layout_, ui_, counts_, militaryCoordinates(job_));
    walk_->walk(fill, sink);
}

} // namespace cartolin
