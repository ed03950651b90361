#include "core/gathering/Gathering.h"

#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"
#include "core/database/NumberReading.h"
#include "core/database/ReadSnapshot.h"
#include "core/database/SampleValues.h"
#include "core/database/Schema.h"
#include "core/gathering/ShapeTable.h"
#include "core/wizard/Choices.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <optional>
#include <vector>

// A shape is read with a fixed handful of statements, whatever its number of records: the record
// query itself (so the records come in the database's own order), and the rows each record refers
// to (samples, points, parameters, methods, laboratories, promoters) read once into tables keyed
// by identifier. Everything a record needs is then a look-up in memory. Rows are resolved while
// the records are filled, in record order, so warnings and errors come where a row-by-row reading
// would meet them.

namespace cartolin {

using namespace Qt::StringLiterals;

QString FormatSqlDate(const QDate& day)
{
    return day.toString(u"MM-dd-yyyy");
}

double MaxOfArray(double start, const QList<double>& values)
{
    double result = start;
    for (const double value : values)
        if (value > result)
            result = value;
    return result;
}

namespace {

Database& connectionOf(const Choices& choices)
{
    if (!choices.Connection || !choices.Connection->isOpen())
        throw Error(u"The database is not open."_s);
    return *choices.Connection;
}

// A statement run for a walk over its rows; the query stands before its first row.
QSqlQuery open(Database& db, const QString& text, const QVariantList& values, const QString& purpose)
{
    QSqlQuery query = db.prepare(text, purpose);
    for (const QVariant& value : values)
        query.addBindValue(value);
    db.run(query, purpose);
    return query;
}

int columnOf(const QSqlQuery& query, QLatin1String name, QLatin1String table)
{
    const int position = query.record().indexOf(name);
    if (position < 0)
        throw Error(u"The table %1 has no column %2."_s.arg(table, name));
    return position;
}

// An identifier read from a row: a whole number or Null.
struct Id {
    enum class Kind : quint8 { Null, Whole };
    qint64 value = 0;
    Kind kind = Kind::Null;

    bool isWhole() const { return kind == Kind::Whole; }
    QString text() const { return isWhole() ? QString::number(value) : u"Null"_s; }
};

// A key column's value. Anything but a whole number or Null stops the run: rounding 1.5 to a
// neighbour would put a record on a point or method it does not name.
Id idOf(const QVariant& value, QLatin1String table, QLatin1String column)
{
    if (value.isNull())
        return {};
    if (const std::optional<qint64> id = readWholeNumber(value))
        return {*id, Id::Kind::Whole};
    throw Error(u"The table %1 holds the %2 '%3', which is not a whole number."_s.arg(table, column, value.toString()));
}

// A measured number, which must be finite: an infinite coordinate or value would spoil the
// shape's extent and every sum made from it. what names the row and column for the message.
template <class What> double finiteNumber(const QVariant& value, int decimals, const What& what)
{
    if (const std::optional<double> number = readFiniteNumber(value, decimals))
        return *number;
    throw Error(u"%1 '%2', which is not a finite number."_s.arg(what(), value.toString()));
}

// Identifier -> position in a table of rows, by open addressing: a million samples cost two flat
// arrays rather than a million nodes. The first position stored for an identifier stays, as a
// look-up by identifier finds the first row.
class IdIndex {
  public:
    void insertFirst(qint64 id, int position)
    {
        if (2 * (size_ + 1) > static_cast<qsizetype>(positions_.size()))
            grow();
        std::size_t slot = slotOf(id);
        while (positions_[slot] >= 0) {
            if (keys_[slot] == id)
                return;
            slot = (slot + 1) & mask_;
        }
        keys_[slot] = id;
        positions_[slot] = position;
        ++size_;
    }

    // The position stored for id, or -1.
    int find(qint64 id) const
    {
        if (size_ == 0)
            return -1;
        for (std::size_t slot = slotOf(id);; slot = (slot + 1) & mask_) {
            if (positions_[slot] < 0)
                return -1;
            if (keys_[slot] == id)
                return positions_[slot];
        }
    }
    int find(const Id& id) const { return id.isWhole() ? find(id.value) : -1; }

  private:
    std::size_t slotOf(qint64 id) const
    {
        return static_cast<std::size_t>((static_cast<quint64>(id) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    void grow()
    {
        const std::vector<qint64> keys = std::move(keys_);
        const std::vector<int> positions = std::move(positions_);
        const std::size_t capacity = positions.empty() ? 64 : 2 * positions.size();
        keys_.assign(capacity, 0);
        positions_.assign(capacity, -1);
        mask_ = capacity - 1;
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --shift_;
        size_ = 0;
        for (std::size_t slot = 0; slot < positions.size(); ++slot)
            if (positions[slot] >= 0)
                insertFirst(keys[slot], positions[slot]);
    }

    std::vector<qint64> keys_;
    std::vector<int> positions_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    qsizetype size_ = 0;
};

// ---- rows read once per shape ----

// A text cell of a referenced row: the text, or Null.
struct TextCell {
    QString text;
    bool isNull = true;
};

TextCell textCell(const QVariant& value)
{
    if (value.isNull())
        return {};
    return {value.toString(), false};
}

// Rows of a small reference table (methods, laboratories, promoters): one text per identifier,
// the first row of each identifier winning, as a look-up by identifier would find it.
struct NamedRows {
    QHash<qint64, TextCell> byId;
    std::optional<TextCell> dash; // the first row whose text is "-"

    const TextCell* find(const Id& id) const
    {
        if (!id.isWhole())
            return nullptr;
        const auto found = byId.constFind(id.value);
        return found == byId.cend() ? nullptr : &*found;
    }
};

NamedRows loadNamedRows(Database& db, QLatin1String table, QLatin1String idColumn, QLatin1String textColumn,
                        const QString& purpose)
{
    QSqlQuery query = open(db, u"Select * from "_s + table, {}, purpose);
    const int idAt = columnOf(query, idColumn, table);
    const int textAt = columnOf(query, textColumn, table);
    NamedRows rows;
    while (query.next()) {
        const TextCell cell = textCell(query.value(textAt));
        if (const Id id = idOf(query.value(idAt), table, idColumn); id.isWhole() && !rows.byId.contains(id.value))
            rows.byId.insert(id.value, cell);
        if (!rows.dash && !cell.isNull && cell.text == "-"_L1)
            rows.dash = cell;
    }
    return rows;
}

struct PointRow {
    TextCell name;
    bool hasCoordinates = false;
    double x = 0;
    double y = 0;
    bool maxDepthIsNull = true;
    double maxDepth = 0;
};

// The points a shape's samples name, by Ponto_ID, with the coordinates of the chosen kind read.
// wanted, when given, leaves out every other point.
class Points {
  public:
    Points(Database& db, const QString& text, const QVariantList& values, bool military,
           const QSet<qint64>* wanted = nullptr)
    {
        QSqlQuery query = open(db, text, values, u"reading the sampling points"_s);
        const int idAt = columnOf(query, column::Ponto_ID, table::Pontos);
        const int nameAt = columnOf(query, column::Nome, table::Pontos);
        const int latAt = columnOf(query, military ? column::LatitudeMilitar : column::Latitude, table::Pontos);
        const int lonAt = columnOf(query, military ? column::LongitudeMilitar : column::Longitude, table::Pontos);
        const int depthAt = columnOf(query, column::ProfundidadeMaxima, table::Pontos);
        while (query.next()) {
            const Id id = idOf(query.value(idAt), table::Pontos, column::Ponto_ID);
            if (!id.isWhole() || (wanted && !wanted->contains(id.value)) || byId_.contains(id.value))
                continue;
            PointRow point;
            point.name = textCell(query.value(nameAt));
            const auto ofPoint = [&](QLatin1String columnName) {
                return [&, columnName] {
                    return u"The point %1%2 has the %3"_s.arg(
                        id.text(), point.name.isNull ? QString() : u" ("_s + point.name.text + u")"_s, columnName);
                };
            };
            const QLatin1String latName = military ? column::LatitudeMilitar : column::Latitude;
            const QLatin1String lonName = military ? column::LongitudeMilitar : column::Longitude;
            const QVariant lat = query.value(latAt);
            const QVariant lon = query.value(lonAt);
            point.hasCoordinates = !lat.isNull() && !lon.isNull();
            if (point.hasCoordinates) {
                point.y = finiteNumber(lat, kCoordinateDecimals, ofPoint(latName));
                point.x = finiteNumber(lon, kCoordinateDecimals, ofPoint(lonName));
            }
            const QVariant depth = query.value(depthAt);
            point.maxDepthIsNull = depth.isNull();
            if (!point.maxDepthIsNull)
                point.maxDepth = finiteNumber(depth, kValueDecimals, ofPoint(column::ProfundidadeMaxima));
            byId_.insert(id.value, point);
        }
    }

    const PointRow* find(const Id& id) const
    {
        if (!id.isWhole())
            return nullptr;
        const auto found = byId_.constFind(id.value);
        return found == byId_.cend() ? nullptr : &*found;
    }

  private:
    QHash<qint64, PointRow> byId_;
};

// A sample row as a record uses it, kept small: a parameter shape may hold a million. Problems
// (an unreadable time or date) are kept and raised only when a record reaches the sample.
struct SampleRow {
    static constexpr qint16 kNullTime = -1;
    static constexpr qint16 kBadTime = -2;

    Id id;
    Id point;
    Id promoter;
    double depth = 0;
    QDate day;
    qint16 minute = kNullTime; // minute of the day of the sampling time
    bool depthIsNull = true;
    bool dayIsNull = true;
};

class SampleReader {
  public:
    explicit SampleReader(const QSqlQuery& query)
        : idAt_(columnOf(query, column::Amostra_ID, table::Amostras)),
          pointAt_(columnOf(query, column::Ponto_ID, table::Amostras)),
          promoterAt_(columnOf(query, column::Promotor_ID, table::Amostras)),
          depthAt_(columnOf(query, column::Profundidade, table::Amostras)),
          timeAt_(columnOf(query, column::Hora, table::Amostras)),
          dayAt_(columnOf(query, column::Data, table::Amostras))
    {
    }

    // The current row of query; badTime receives the text of a time that cannot be read.
    SampleRow read(const QSqlQuery& query, QString& badTime) const
    {
        SampleRow row;
        row.id = idOf(query.value(idAt_), table::Amostras, column::Amostra_ID);
        row.point = idOf(query.value(pointAt_), table::Amostras, column::Ponto_ID);
        row.promoter = idOf(query.value(promoterAt_), table::Amostras, column::Promotor_ID);
        const QVariant depth = query.value(depthAt_);
        row.depthIsNull = depth.isNull();
        if (!row.depthIsNull)
            row.depth = finiteNumber(depth, kValueDecimals, [&] {
                return u"The sample %1 has the %2"_s.arg(row.id.text(), column::Profundidade);
            });
        const QVariant time = query.value(timeAt_);
        if (!time.isNull()) {
            if (const auto minute = sample::minuteOfDay(time)) {
                row.minute = static_cast<qint16>(*minute);
            } else {
                row.minute = SampleRow::kBadTime;
                badTime = time.toString();
            }
        }
        const QVariant day = query.value(dayAt_);
        row.dayIsNull = day.isNull();
        row.day = sample::dayOf(day);
        return row;
    }

  private:
    int idAt_, pointAt_, promoterAt_, depthAt_, timeAt_, dayAt_;
};

// ---- filling one record ----

// Writes the cells of one record, announcing the first Null of each attribute.
class RecordWriter {
  public:
    RecordWriter(Choices& choices, ShapeTable& table, FrontEnd& ui, bool military)
        : choices_(choices), table_(table), ui_(ui), military_(military)
    {
    }

    void point(int r, const SampleRow& sample, const Points& points)
    {
        if (sample.point.kind == Id::Kind::Null)
            throw Error(u"The sample %1 names no point (its Ponto_ID is Null)."_s.arg(sample.id.text()));
        point_ = points.find(sample.point);
        if (!point_)
            throw Error(u"The sample %1 names the point %2, which is not in Pontos."_s.arg(sample.id.text(),
                                                                                           sample.point.text()));
        if (!point_->hasCoordinates)
            throw Error(
                military_
                    ? u"Some Points haven't Military Coordinates defined. Correct this fault directly on Database"_s
                    : u"Some Points haven't Coordinates defined. Correct this fault directly on Database"_s);
        table_.PointY(r) = point_->y;
        table_.PointX(r) = point_->x;
    }

    // The point the sample names; point() must have been called for the record.
    const PointRow& currentPoint() const { return *point_; }

    void depths(int r, const SampleRow& sample)
    {
        const int j = table_.NumericFieldCount - 1;
        number(r, j, sample.depthIsNull, sample.depth);
        number(r, j + 1, point_->maxDepthIsNull, point_->maxDepth);
    }

    void number(int r, int j, bool isNull, double value)
    {
        if (isNull) {
            if (table_.NumericNullWarned.count() < j)
                table_.NumericNullWarned.resize(j);
            if (++table_.NumericNullWarned(j) == 1)
                warn(u"Attribute '"_s + table_.NumericFields(j) +
                     u"' has some null fields. These samples will be considered = -99.99 "_s);
            value = kMissingNumber;
        }
        table_.NumericValues(r, j) = value;
    }

    void text(int r, int j, const TextCell& cell) { text(r, j, cell.text, cell.isNull); }

    void text(int r, int j, const QString& value, bool isNull)
    {
        if (isNull) {
            if (++table_.StringNullWarned(j) == 1)
                warn(u"String Attribute "_s + table_.StringFields(j) +
                     u" has some null fields. These samples will be considered = 'unknown'"_s);
            table_.StringValues(r, j) = missingText();
            return;
        }
        table_.StringValues(r, j) = value;
    }

    // badTime: the text of the sample's time when it cannot be read.
    void time(int r, const SampleRow& sample, const QString& badTime)
    {
        if (sample.minute == SampleRow::kBadTime)
            throw Error(u"The sample %1 has the time '%2', which cannot be read as a time of day."_s.arg(
                sample.id.text(), badTime));
        if (sample.minute == SampleRow::kNullTime)
            text(r, 2, QString(), true);
        else
            text(r, 2, sample::minuteText(sample.minute), false);
    }

    void day(int r, const SampleRow& sample)
    {
        if (!sample.day.isValid())
            throw Error(sample.dayIsNull
                            ? u"The sample %1 has no date (its Data is Null)."_s.arg(sample.id.text())
                            : u"The sample %1 has a Data that cannot be read as a date."_s.arg(sample.id.text()));
        table_.DateValues(r, 1) = sample.day;
    }

  private:
    void warn(const QString& text)
    {
        choices_.WarningText = text;
        ui_.showWarning(text);
    }

    Choices& choices_;
    ShapeTable& table_;
    FrontEnd& ui_;
    bool military_;
    const PointRow* point_ = nullptr;
};

// ---- the shape's frame: system, campaign type, promoter, count ----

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

int readCount(Database& db, const Statement& statement)
{
    Result result = db.execute(statement);
    if (result.eof())
        return 0;
    return result.column(0).toInt();
}

template <class T> OneBasedList<T> listOf(std::initializer_list<T> values)
{
    return OneBasedList<T>(values);
}

const QString& entryOf(const OneBasedList<QString>& list, int n, const QString& what)
{
    if (n < 1 || n > list.count())
        throw Error(u"There is no %1 for shape %2."_s.arg(what).arg(n));
    return list(n);
}

QStringList chosenPromoters(const Choices& choices)
{
    QStringList promoters;
    const int count = qMin(choices.PromoterCount, static_cast<int>(choices.Promoters.count()));
    for (int j = 1; j <= count; ++j)
        promoters << choices.Promoters(j);
    if (promoters.isEmpty())
        throw Error(u"No promoter was chosen."_s);
    return promoters;
}

// ---- campaign shapes ----

// The selection of a campaign day's samples, with its three values.
const QString kDaySamples = u"(Data = ? AND TipoCampanha_ID = ? AND Promotor_ID = ? )"_s;

struct DayAnalysis {
    Id sampleId;
    QString parameterId; // null for a Null Parametro_ID
    bool valueIsNull = true;
    double value = 0;
    int column = 0; // numeric attribute, set by the layout
};

struct ParameterRow {
    TextCell name;
    TextCell units;
};

// The analyses of a campaign day in the database's order, and the Parametros rows they name.
struct CampaignDay {
    std::vector<DayAnalysis> analyses;
    QHash<QString, ParameterRow> parameters;
};

CampaignDay loadCampaignDay(Database& db, const QVariantList& dayValues, FrontEnd* ui)
{
    CampaignDay day;
    {
        QSqlQuery query = open(db,
                               u"Select * from Analises WHERE Amostra_ID IN (Select Amostra_ID from Amostras WHERE "_s +
                                   kDaySamples + u")"_s,
                               dayValues, u"reading the analyses of the day"_s);
        const int sampleAt = columnOf(query, column::Amostra_ID, table::Analises);
        const int parameterAt = columnOf(query, column::Parametro_ID, table::Analises);
        const int valueAt = columnOf(query, column::Valor, table::Analises);
        while (query.next()) {
            if (ui)
                ui->breathe();
            DayAnalysis analysis;
            analysis.sampleId = idOf(query.value(sampleAt), table::Analises, column::Amostra_ID);
            const QVariant parameter = query.value(parameterAt);
            if (!parameter.isNull())
                analysis.parameterId = parameter.toString();
            const QVariant value = query.value(valueAt);
            analysis.valueIsNull = value.isNull();
            if (!analysis.valueIsNull)
                analysis.value = finiteNumber(value, kValueDecimals, [&] {
                    return u"The analysis of sample %1 for the parameter '%2' has the %3"_s.arg(
                        analysis.sampleId.text(), analysis.parameterId, column::Valor);
                });
            day.analyses.push_back(std::move(analysis));
        }
    }
    QSqlQuery query = open(db,
                           u"Select * from Parametros WHERE Parametro_ID IN (Select Parametro_ID from Analises WHERE "
                           u"Amostra_ID IN (Select Amostra_ID from Amostras WHERE "_s +
                               kDaySamples + u"))"_s,
                           dayValues, u"reading the parameters of the day"_s);
    const int idAt = columnOf(query, column::Parametro_ID, table::Parametros);
    const int nameAt = columnOf(query, column::Nome, table::Parametros);
    const int unitsAt = columnOf(query, column::Unidades, table::Parametros);
    while (query.next()) {
        const QVariant id = query.value(idAt);
        if (id.isNull())
            continue;
        const QString key = id.toString();
        if (!day.parameters.contains(key))
            day.parameters.insert(key, {textCell(query.value(nameAt)), textCell(query.value(unitsAt))});
    }
    return day;
}

void layoutTexts(ShapeTable& table, const QStringList& names)
{
    table.StringFieldFirst = 1;
    table.StringFieldCount = static_cast<int>(names.size());
    table.StringFields.assign(names);
    table.DateFieldCount = 1;
    table.DateFields = listOf<QString>({QString::fromLatin1(column::Data)});
}

// The parameters of the day in order of first appearance, then the two depths. Sets each
// analysis's attribute column.
void layoutCampaign(ShapeTable& table, CampaignDay& day)
{
    layoutTexts(table, {column::Nome, column::Hora});
    QList<QString> names, units, ids;
    QHash<QString, int> seen; // exact, case-sensitive identifiers
    for (DayAnalysis& analysis : day.analyses) {
        if (analysis.parameterId.isNull())
            throw Error(u"The analysis of sample %1 names no parameter (its Parametro_ID is Null)."_s.arg(
                analysis.sampleId.text()));
        const auto known = seen.constFind(analysis.parameterId);
        if (known != seen.cend()) {
            analysis.column = *known;
            continue;
        }
        const auto row = day.parameters.constFind(analysis.parameterId);
        if (row == day.parameters.cend())
            throw Error(u"The analysis of sample %1 names the parameter '%2', which is not in Parametros."_s.arg(
                analysis.sampleId.text(), analysis.parameterId));
        if (row->name.isNull)
            throw Error(
                u"The parameter '%1' has no name (its Nome in Parametros is Null)."_s.arg(analysis.parameterId));
        names << row->name.text;
        units << row->units.text; // Null units show as no unit
        ids << analysis.parameterId;
        analysis.column = static_cast<int>(ids.size());
        seen.insert(analysis.parameterId, analysis.column);
    }
    table.NumericParamIDs.assign(ids);
    names << column::Profundidade << column::ProfundidadeMaxima;
    units << u"m"_s << u"m"_s;
    table.NumericFields.assign(names);
    table.NumericUnits.assign(units);
    table.NumericFieldCount = static_cast<int>(names.size());
}

void layoutParameter(Database& db, int n, const Choices& choices, ShapeTable& table)
{
    const QString& id = entryOf(choices.ParameterIDs, n, u"parameter"_s);
    const QString& name = entryOf(choices.ParameterNames, n, u"parameter name"_s);
    const QVariant units = firstValue(
        db, {u"Select * from Parametros WHERE (Parametro_ID = ?)"_s, {id}, u"reading the chosen parameter"_s},
        column::Unidades, u"The parameter '%1' is not in Parametros."_s.arg(id));
    layoutTexts(table,
                {column::Nome, column::Hora, column::Metodo_Nome, column::Laboratorio_Abreviatura, column::Nome});
    table.NumericFieldCount = 3;
    table.NumericFields = listOf<QString>({name, column::Profundidade, column::ProfundidadeMaxima});
    table.NumericUnits = listOf<QString>({units.isNull() ? QString() : units.toString(), u"m"_s, u"m"_s});
    table.NumericParamIDs = listOf<QString>({id});
}

// ---- the records ----

void prepareRecords(ShapeTable& table, FrontEnd& ui)
{
    const int records = table.RecordCount;
    table.NumericValues = Grid<double>(records, table.NumericFieldCount, kMissingNumber);
    table.StringValues = Grid<QString>(records, table.StringFieldCount);
    table.DateValues = Grid<QDate>(records, table.DateFieldCount);
    table.PointX = OneBasedList<double>(records, 0.0);
    table.PointY = OneBasedList<double>(records, 0.0);
    table.StringNullWarned = OneBasedList<int>(qMax(50, table.StringFieldCount), 0);
    ui.setProgressMax(FrontEnd::Bar::Gathering,
                      static_cast<float>(MaxOfArray(1, {std::floor(0.1 * static_cast<double>(records))})));
    ui.setProgressMin(FrontEnd::Bar::Gathering, 0);
}

// The per-record bookkeeping: events, status text, record number and progress.
class RecordCounter {
  public:
    RecordCounter(int n, const Choices& choices, const ShapeTable& table, FrontEnd& ui, bool campaign)
        : status_((campaign ? u"(%1/%2) Reading database..."_s : u"(%1/%2) Reading database ..."_s)
                      .arg(n)
                      .arg(choices.ShapeCount)),
          records_(table.RecordCount), ui_(ui)
    {
    }

    int next()
    {
        ui_.breathe();
        ui_.setStatusText(1, status_);
        if (++r_ > records_)
            throw Error(u"The database changed while the shape was being read: it has more records than counted."_s);
        ui_.setProgressValue(FrontEnd::Bar::Gathering, static_cast<float>(std::floor(0.1 * static_cast<double>(r_))));
        return r_;
    }

    // After the walk: every counted record must have come, or the table holds empty records.
    void finish() const
    {
        if (r_ < records_)
            throw Error(u"The database changed while the shape was being read: it has fewer records than counted "
                        u"(%1 of %2)."_s.arg(r_)
                            .arg(records_));
    }

  private:
    QString status_;
    int records_;
    FrontEnd& ui_;
    int r_ = 0;
};

void gatherCampaign(int n, Choices& choices, ShapeTable& table, FrontEnd& ui, Database& db, bool military)
{
    const QVariant typeId = readId(db, u"Select * from TiposCampanha WHERE (Nome = ?)"_s, choices.CampaignTypeName,
                                   column::TipoCampanha_ID, u"campaign type"_s, table::TiposCampanha);
    const QVariant promoterId = readId(db, u"Select * from Promotores WHERE (Nome = ?)"_s, chosenPromoters(choices)[0],
                                       column::Promotor_ID, u"promoter"_s, table::Promotores);
    const QDate chosenDay = choices.Days.count() >= n && n >= 1 ? choices.Days(n) : QDate();
    if (!chosenDay.isValid())
        throw Error(u"There is no day for shape %1."_s.arg(n));
    const QVariantList dayValues{chosenDay, typeId, promoterId};

    table.RecordCount = readCount(db, {u"Select Count(*) As CountTotalRecords FROM Amostras WHERE "_s + kDaySamples,
                                       dayValues, u"counting the samples of the day"_s});
    if (table.RecordCount == 0)
        throw Error(u"Parameter Chosen has no associated analysis. Application will stop."_s);

    CampaignDay day = loadCampaignDay(db, dayValues, &ui);
    layoutCampaign(table, day);
    prepareRecords(table, ui);

    // Each sample's analyses, in the order the database returned them.
    QHash<qint64, std::vector<int>> analysesOf;
    for (int i = 0; i < static_cast<int>(day.analyses.size()); ++i)
        if (const Id& id = day.analyses[static_cast<std::size_t>(i)].sampleId; id.isWhole())
            analysesOf[id.value].push_back(i);
    const Points points(
        db, u"Select * from Pontos WHERE Ponto_ID IN (Select Ponto_ID from Amostras WHERE "_s + kDaySamples + u")"_s,
        dayValues, military);

    QSqlQuery samples = open(db, u"Select * from Amostras WHERE "_s + kDaySamples + u" ORDER BY Data"_s, dayValues,
                             u"reading the samples of the day"_s);
    const SampleReader reader(samples);
    RecordWriter write(choices, table, ui, military);
    RecordCounter counter(n, choices, table, ui, true);
    const std::vector<int> none;
    QString badTime;
    while (samples.next()) {
        const int r = counter.next();
        const SampleRow sample = reader.read(samples, badTime);
        write.point(r, sample, points);
        const auto found = sample.id.isWhole() ? analysesOf.constFind(sample.id.value) : analysesOf.cend();
        for (const int i : found == analysesOf.cend() ? none : *found) {
            ui.breathe();
            const DayAnalysis& analysis = day.analyses[static_cast<std::size_t>(i)];
            if (analysis.valueIsNull)
                throw Error(u"The analysis of sample %1 for the parameter '%2' has no value (its Valor is Null)."_s.arg(
                    sample.id.text(), analysis.parameterId));
            table.NumericValues(r, analysis.column) = analysis.value; // a later analysis overwrites
            write.depths(r, sample);
        }
        write.time(r, sample, badTime);
        write.text(r, 1, write.currentPoint().name);
        write.day(r, sample);
    }
    counter.finish();
}

// ---- parameter shapes ----

// The samples of a parameter shape, by Amostra_ID.
struct Samples {
    std::vector<SampleRow> rows;
    IdIndex index;
    QHash<qint64, QString> badTimes; // texts of times that cannot be read, by Amostra_ID

    const SampleRow* find(const Id& id) const
    {
        const int position = index.find(id);
        return position < 0 ? nullptr : &rows[static_cast<std::size_t>(position)];
    }
};

void gatherParameter(int n, Choices& choices, ShapeTable& table, FrontEnd& ui, Database& db, bool military)
{
    const QString parameterId = entryOf(choices.ParameterIDs, n, u"parameter"_s);
    const QStringList promoters = chosenPromoters(choices);
    QString promoterTest = u"Promotor_ID = (Select Promotor_ID from Promotores WHERE (Nome = ?)) "_s;
    for (qsizetype j = 1; j < promoters.size(); ++j)
        promoterTest += u" OR Promotor_ID = (Select Promotor_ID from Promotores WHERE (Nome = ?)) "_s;
    const QString analysesOfShape =
        u"(Parametro_ID = ?) AND (Amostra_ID IN (Select Amostra_ID from Amostras WHERE ("_s + promoterTest + u"))) "_s;
    QVariantList values{parameterId};
    for (const QString& promoter : promoters)
        values << promoter;

    table.RecordCount = readCount(db, {u"Select Count(*) As CountTotalRecords FROM Analises Where "_s + analysesOfShape,
                                       values, u"counting the analyses of the parameter"_s});
    if (table.RecordCount == 0)
        throw Error(u"Parameter Chosen has no associated analysis. Application will stop."_s);

    layoutParameter(db, n, choices, table);
    prepareRecords(table, ui);

    Samples samples;
    QSet<qint64> pointIds;
    {
        QSqlQuery query = open(db,
                               u"Select * from Amostras WHERE Amostra_ID IN (Select Amostra_ID from Analises WHERE "_s +
                                   analysesOfShape + u")"_s,
                               values, u"reading the samples of the parameter"_s);
        const SampleReader reader(query);
        samples.rows.reserve(static_cast<std::size_t>(table.RecordCount));
        QString badTime;
        while (query.next()) {
            ui.breathe();
            const SampleRow row = reader.read(query, badTime);
            if (!row.id.isWhole() || samples.index.find(row.id) >= 0)
                continue;
            samples.index.insertFirst(row.id.value, static_cast<int>(samples.rows.size()));
            samples.rows.push_back(row);
            if (row.point.isWhole())
                pointIds.insert(row.point.value);
            if (row.minute == SampleRow::kBadTime)
                samples.badTimes.insert(row.id.value, badTime);
        }
    }
    // A points table is small beside the analyses: reading it whole costs less than selecting
    // its rows through the samples again.
    const Points points(db, u"Select * from Pontos"_s, {}, military, &pointIds);
    const NamedRows methods =
        loadNamedRows(db, table::Metodos, column::Metodo_ID, column::Metodo_Nome, u"reading the methods"_s);
    const NamedRows laboratories = loadNamedRows(db, table::Laboratorios, column::Laboratorio_ID,
                                                 column::Laboratorio_Abreviatura, u"reading the laboratories"_s);
    const NamedRows promoterRows =
        loadNamedRows(db, table::Promotores, column::Promotor_ID, column::Nome, u"reading the promoters"_s);

    QSqlQuery analyses = open(db, u"Select * from Analises WHERE "_s + analysesOfShape, values,
                              u"reading the analyses of the parameter"_s);
    const int sampleAt = columnOf(analyses, column::Amostra_ID, table::Analises);
    const int valueAt = columnOf(analyses, column::Valor, table::Analises);
    const int methodAt = columnOf(analyses, column::Metodo_ID, table::Analises);
    const int laboratoryAt = columnOf(analyses, column::Laboratorio_ID, table::Analises);

    // The method or laboratory row an analysis names, or the "-" row when it names none.
    const auto rowOf = [](const NamedRows& rows, const QVariant& value, QLatin1String idColumn, const Id& sampleId,
                          const QString& what, QLatin1String tableName, QLatin1String textColumn) -> const TextCell& {
        if (value.isNull()) {
            if (!rows.dash)
                throw Error(u"The analysis of sample %1 has no %2, and %3 has no row whose %4 is '-'."_s.arg(
                    sampleId.text(), what, tableName, textColumn));
            return *rows.dash;
        }
        const Id id = idOf(value, table::Analises, idColumn);
        const TextCell* found = rows.find(id);
        if (!found)
            throw Error(u"The analysis of sample %1 names the %2 %3, which is not in %4."_s.arg(sampleId.text(), what,
                                                                                                id.text(), tableName));
        return *found;
    };

    RecordWriter write(choices, table, ui, military);
    RecordCounter counter(n, choices, table, ui, false);
    while (analyses.next()) {
        const int r = counter.next();
        const Id sampleId = idOf(analyses.value(sampleAt), table::Analises, column::Amostra_ID);
        const SampleRow* sample = samples.find(sampleId);
        if (!sample)
            throw Error(u"An analysis of '%1' names the sample %2, which is not in Amostras."_s.arg(parameterId,
                                                                                                    sampleId.text()));
        write.point(r, *sample, points);
        const TextCell& method = rowOf(methods, analyses.value(methodAt), column::Metodo_ID, sampleId, u"method"_s,
                                       table::Metodos, column::Metodo_Nome);
        const TextCell& laboratory = rowOf(laboratories, analyses.value(laboratoryAt), column::Laboratorio_ID, sampleId,
                                           u"laboratory"_s, table::Laboratorios, column::Laboratorio_Abreviatura);
        if (sample->promoter.kind == Id::Kind::Null)
            throw Error(u"The sample %1 names no promoter (its Promotor_ID is Null)."_s.arg(sample->id.text()));
        const TextCell* promoter = promoterRows.find(sample->promoter);
        if (!promoter)
            throw Error(u"The sample %1 names the promoter %2, which is not in Promotores."_s.arg(
                sample->id.text(), sample->promoter.text()));

        const QVariant value = analyses.value(valueAt);
        if (value.isNull())
            throw Error(u"The analysis of sample %1 for the parameter '%2' has no value (its Valor is Null)."_s.arg(
                sampleId.text(), parameterId));
        table.NumericValues(r, 1) = finiteNumber(value, kValueDecimals, [&] {
            return u"The analysis of sample %1 for the parameter '%2' has the %3"_s.arg(sampleId.text(), parameterId,
                                                                                        column::Valor);
        });
        write.depths(r, *sample);
        write.time(r, *sample,
                   sample->minute == SampleRow::kBadTime ? samples.badTimes.value(sampleId.value) : QString());
        write.text(r, 1, write.currentPoint().name);
        write.text(r, 3, method);
        write.text(r, 4, laboratory);
        write.text(r, 5, *promoter);
        write.day(r, *sample);
    }
    counter.finish();
}

bool militaryCoordinates(const Choices& choices)
{
    if (choices.CoordinateType == coordinatesMilitary())
        return true;
    if (choices.CoordinateType == coordinatesNormal())
        return false;
    throw Error(u"The coordinate type '%1' is neither '%2' nor '%3'."_s.arg(
        choices.CoordinateType, coordinatesMilitary(), coordinatesNormal()));
}

} // namespace

void BuildFieldLists(int n, const Choices& choices, ShapeTable& table, int campaignTypeId, int promoterId)
{
    Database& db = connectionOf(choices);
    const ReadSnapshot snapshot(db); // the analyses and the parameters they name, as of one moment
    if (choices.ShapeKind == kindParameter()) {
        layoutParameter(db, n, choices, table);
    } else if (choices.ShapeKind == kindCampaign()) {
        if (n < 1 || n > choices.Days.count())
            throw Error(u"There is no day for shape %1."_s.arg(n));
        CampaignDay day = loadCampaignDay(db, {choices.Days(n), campaignTypeId, promoterId}, nullptr);
        layoutCampaign(table, day);
    } else {
        layoutTexts(table, {column::Nome, column::Hora});
    }
}

void ReadShapeData(int n, Choices& choices, ShapeTable& table, FrontEnd& ui)
{
    Database& db = connectionOf(choices);
    const bool campaign = choices.ShapeKind == kindCampaign();
    if (!campaign && choices.ShapeKind != kindParameter())
        throw Error(u"The kind of shape '%1' is neither '%2' nor '%3'."_s.arg(choices.ShapeKind, kindCampaign(),
                                                                              kindParameter()));
    // The count and every statement that feeds the records see the same data, whatever other
    // users of the database change meanwhile.
    const ReadSnapshot snapshot(db);
    table.SystemAbbreviation = readSystemAbbreviation(db, choices.SystemName);
    const bool military = militaryCoordinates(choices);
    if (campaign)
        gatherCampaign(n, choices, table, ui, db, military);
    else
        gatherParameter(n, choices, table, ui, db, military);
}

} // namespace cartolin
