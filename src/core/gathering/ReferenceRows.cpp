/*
 * Resolves the cells of a walk into column positions, IDs and texts, and loads the small tables
 * that records refer to. columnOf, idOf and idAt throw Error on a missing column or on an ID that
 * is not whole. loadNamedRows reads a whole table into a map by ID and sets its '-' row apart.
 * Points reads the points table once but converts a point only when a record first asks for it.
 * refuseRepeatedSamples checks that no sample ID the walk joins appears twice.
 */
#include "core/gathering/ReferenceRows.h"

#include "core/database/Database.h"
#include "core/database/Schema.h"

namespace cartolin {

using namespace Qt::StringLiterals;

int columnOf(const RowWalk& rows, QLatin1String name, QLatin1String table)
{
    const int position = rows.indexOf(name);
    if (position < 0)
        throw Error(u"The table %1 has no column %2."_s.arg(table, name));
    return position;
}

Id idOf(const QVariant& value, QLatin1String table, QLatin1String column)
{
    // A Null ID yields a default Id rather than an error; each caller decides whether a Null key
    // is allowed.
    if (value.isNull())
        return {};
    if (const std::optional<qint64> id = readWholeNumber(value))
        return {*id, Id::Kind::Whole};
    throw Error(u"The table %1 holds the %2 '%3', which is not a whole number."_s.arg(table, column, value.toString()));
}

Id idAt(const RowWalk& rows, int position, QLatin1String table, QLatin1String column)
{
    // The walk's direct whole-number read is tried first. Otherwise the cell goes through idOf, so
    // a Null gives the default Id and any other value that is not whole throws.
    if (const std::optional<qint64> whole = rows.wholeNumber(position))
        return {*whole, Id::Kind::Whole};
    return idOf(rows.value(position), table, column);
}

TextCell textCell(const QVariant& value)
{
    if (value.isNull())
        return {};
    return {value.toString(), false};
}

const TextCell* NamedRows::find(const Id& id) const
{
    if (!id.isWhole())
        return nullptr;
    const auto found = byId.constFind(id.value);
    return found == byId.cend() ? nullptr : &*found;
}

namespace {

// Whether SQLite keeps every value of Amostras.Amostra_ID once: the column is the table's one-column
// key, or a unique index that covers every row holds it alone. A Null may still repeat, but no
// Null matches a sample ID.
bool sampleIdsKeptOnce(Database& db)
{
    if (db.kind() != Database::Kind::SQLite && db.kind() != Database::Kind::Access)
        return false;
    // True when the primary key is exactly one column named Amostra_ID (compared without case), or
    // when a unique, non-partial index covers Amostra_ID alone; no answer counts as false.
    return db
        .scalar({u"SELECT (SELECT COUNT(*) FROM pragma_table_info(?) WHERE pk > 0) = 1 AND EXISTS (SELECT 1 FROM "
                 u"pragma_table_info(?) WHERE pk > 0 AND name = ? COLLATE NOCASE) OR EXISTS (SELECT 1 FROM "
                 u"pragma_index_list(?) il WHERE il.\"unique\" = 1 AND il.partial = 0 AND (SELECT COUNT(*) FROM "
                 u"pragma_index_info(il.name)) = 1 AND (SELECT name FROM pragma_index_info(il.name)) = ? COLLATE "
                 u"NOCASE)"_s,
                 {QString(table::Amostras), QString(table::Amostras), QString(column::Amostra_ID),
                  QString(table::Amostras), QString(column::Amostra_ID)},
                 u"looking for the key of the samples"_s})
        .value_or(false)
        .toBool();
}

} // namespace

void refuseRepeatedSamples(Database& db, const QString& sampleIds, const QVariantList& values)
{
    // Where the table's key or a unique index keeps each ID once, no ID can repeat: the look-up
    // below, a pass over every record of the shape, is spared.
    if (sampleIdsKeptOnce(db))
        return;
    // sampleIds is a whole SELECT placed inside IN (...), with values bound to its placeholders.
    // Ordering by ID makes the lowest repeated ID the one reported.
    Result repeated = db.execute({u"Select Amostra_ID, Count(*) from Amostras WHERE Amostra_ID IN ("_s + sampleIds +
                                      u") GROUP BY Amostra_ID HAVING Count(*) > 1 ORDER BY Amostra_ID"_s,
                                  values, u"looking for sample IDs held twice"_s});
    if (repeated.eof())
        return;
    // An ID held twice reads 'appears twice'; an ID held three times reads 'appears 3 times'.
    const qint64 copies = repeated.column(1).toLongLong();
    throw Error(u"The sample ID %1 appears %2 in table %3; each analysis must lead to one sample, so give every "
                u"sample an ID of its own (%4 as the table's key)."_s.arg(
                    repeated.column(0).toString(), copies == 2 ? u"twice"_s : u"%1 times"_s.arg(copies),
                    table::Amostras, column::Amostra_ID));
}

NamedRows loadNamedRows(Database& db, QLatin1String table, QLatin1String idColumn, QLatin1String textColumn,
                        const QString& purpose)
{
    RowWalk query(db, u"Select * from "_s + table, {}, purpose);
    const int idAt = columnOf(query, idColumn, table);
    const int textAt = columnOf(query, textColumn, table);
    NamedRows rows;
    while (query.next()) {
        const TextCell cell = textCell(query.value(textAt));
        // The first row of an ID wins, and rows whose ID is Null stay out of the map.
        if (const Id id = idOf(query.value(idAt), table, idColumn); id.isWhole() && !rows.byId.contains(id.value))
            rows.byId.insert(id.value, cell);
        // The '-' row is the first non-Null text equal to '-', taken even from a row whose ID is
        // Null.
        if (!rows.dash && !cell.isNull && cell.text == "-"_L1)
            rows.dash = cell;
    }
    return rows;
}

Points::Points(Database& db, const QString& text, const QVariantList& values, bool military) : military_(military)
{
    RowWalk query(db, text, values, u"reading the sampling points"_s);
    const int idAt = columnOf(query, column::Ponto_ID, table::Pontos);
    const int nameAt = columnOf(query, column::Nome, table::Pontos);
    const int latAt = columnOf(query, military ? column::LatitudeMilitar : column::Latitude, table::Pontos);
    const int lonAt = columnOf(query, military ? column::LongitudeMilitar : column::Longitude, table::Pontos);
    const int depthAt = columnOf(query, column::ProfundidadeMaxima, table::Pontos);
    while (query.next()) {
        const Id id = idOf(query.value(idAt), table::Pontos, column::Ponto_ID);
        // As in loadNamedRows, the first row of an ID is kept and rows without a whole ID are
        // skipped.
        if (!id.isWhole() || byId_.contains(id.value))
            continue;
        Stored point;
        point.row.name = textCell(query.value(nameAt));
        // Values are stored raw and converted only by find(), so a point that no record names is
        // never checked.
        point.latitude = query.value(latAt);
        point.longitude = query.value(lonAt);
        point.maxDepth = query.value(depthAt);
        byId_.insert(id.value, point);
    }
}

const PointRow* Points::find(const Id& id)
{
    if (!id.isWhole())
        return nullptr;
    const auto found = byId_.find(id.value);
    if (found == byId_.end())
        return nullptr;
    // Each point is converted once, on its first find(); the read flag stops later calls from
    // repeating the work.
    if (!found->read)
        read(id.value, *found);
    return &found->row;
}

void Points::read(qint64 id, Stored& point) const
{
    PointRow& row = point.row;
    // Builds a lazy message prefix per column that includes the point's name when it has one:
    // point 12 named 'X' with the Latitude column gives 'The point 12 (X) has the Latitude'.
    const auto ofPoint = [&](QLatin1String columnName) {
        return [&, columnName] {
            return u"The point %1%2 has the %3"_s.arg(
                QString::number(id), row.name.isNull ? QString() : u" ("_s + row.name.text + u")"_s, columnName);
        };
    };
    const QLatin1String latName = military_ ? column::LatitudeMilitar : column::Latitude;
    const QLatin1String lonName = military_ ? column::LongitudeMilitar : column::Longitude;
    // Coordinates are converted only when both are present; otherwise hasCoordinates stays false,
    // and RecordFiller::point() throws when a record uses the point.
    row.hasCoordinates = !point.latitude.isNull() && !point.longitude.isNull();
    if (row.hasCoordinates) {
        row.y = finiteNumber(point.latitude, kCoordinateDecimals, ofPoint(latName));
        row.x = finiteNumber(point.longitude, kCoordinateDecimals, ofPoint(lonName));
    }
    row.maxDepthIsNull = point.maxDepth.isNull();
    if (!row.maxDepthIsNull)
        row.maxDepth = finiteNumber(point.maxDepth, kValueDecimals, ofPoint(column::ProfundidadeMaxima));
    point.read = true;
}

} // namespace cartolin
