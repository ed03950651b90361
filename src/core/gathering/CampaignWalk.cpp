/*
 * Builds the shape walk for one campaign day. attributes() must run first: it resolves the chosen
 * campaign type and the first chosen promoter to ids and fixes the day's three selection values.
 * It then counts the day's samples and reads every analysis of those samples into memory, giving
 * each parameter a numeric attribute. walk() reuses those selection values and the in-memory
 * analyses. It visits the day's samples, fills one record per sample and hands each record to the
 * sink. campaignWalk is the only way out of this file to the walk.
 */
#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"
#include "core/gathering/RecordFiller.h"
#include "core/gathering/ReferenceRows.h"
#include "core/gathering/ShapeLayout.h"
#include "core/gathering/ShapeWalk.h"
#include "core/wizard/WizardQueries.h"

#include <QHash>
#include <vector>

// A campaign shape: one record per sample of the chosen day, campaign type and promoter, with a
// numeric attribute per parameter the day's analyses name, in the order they first come. The day's
// analyses are read before the walk to lay out those attributes; they are kept for the walk, as a
// day's sampling is small beside a parameter's whole history.

namespace cartolin {

using namespace Qt::StringLiterals;

namespace {

// The selection of a campaign day's samples, with its three values.
const QString kDaySamples = u"(Data = ? AND TipoCampanha_ID = ? AND Promotor_ID = ? )"_s;

// One stored analysis of the day. column is 1-based, so record.numbers is indexed at column - 1. A
// Null value is only rejected when walk() reaches its sample.
struct DayAnalysis {
    Id sampleId;
    bool valueIsNull = true;
    double value = 0;
    int column = 0; // numeric attribute
};

// Name and units of one Parametros row, each keeping whether the cell was Null.
struct ParameterRow {
    TextCell name;
    TextCell units;
};

class CampaignWalk : public ShapeWalk {
  public:
    // Whether coordinates are military is decided once from the job and passed to the Points of
    // walk().
    CampaignWalk(const ShapeJob& job, Database& db, FrontEnd& ui)
        : job_(job), db_(db), ui_(ui), military_(militaryCoordinates(job))
    {
    }

    ShapeAttributes attributes() override
    {
        // Both lookups go by name, and only the first chosen promoter takes part in the selection.
        const QVariant typeId = readId(db_, u"Select * from TiposCampanha WHERE (Nome = ?)"_s, job_.campaignTypeName,
                                       column::TipoCampanha_ID, u"campaign type"_s, table::TiposCampanha);
        const QVariant promoterId =
            readId(db_, u"Select * from Promotores WHERE (Nome = ?)"_s, chosenPromoters(job_)[0], column::Promotor_ID,
                   u"promoter"_s, table::Promotores);
        const QDate chosenDay = job_.day;
        if (!chosenDay.isValid())
            throw Error(u"There is no day for shape %1."_s.arg(job_.number));
        // The order must match the three placeholders of kDaySamples: day, campaign type, then
        // promoter.
        dayValues_ = {chosenDay, typeId, promoterId};

        ShapeAttributes attributes;
        // A scalar that yields nothing counts as zero samples and so ends in the error below.
        attributes.recordCount =
            db_.scalar({u"Select Count(*) As CountTotalRecords FROM Amostras WHERE "_s + kDaySamples, dayValues_,
                        u"counting the samples of the day"_s})
                .value_or(0)
                .toInt();
        if (attributes.recordCount == 0)
            throw Error(u"Parameter Chosen has no associated analysis. Application will stop."_s);
        // Kept so exactRecordCount() reports the same count the walk is sized by.
        records_ = attributes.recordCount;
        refuseRepeatedSamples(db_, u"Select Amostra_ID from Amostras WHERE "_s + kDaySamples, dayValues_);
        readAnalyses(attributes);
        return attributes;
    }

    int exactRecordCount() override { return records_; }

    QStringList textColumns() const override { return campaignTextColumns(); }

    void walk(RecordFiller& fill, RecordSink& sink) override
    {
        // Loads only the points that the day's samples refer to.
        Points points(db_,
                      u"Select * from Pontos WHERE Ponto_ID IN (Select Ponto_ID from Amostras WHERE "_s + kDaySamples +
                          u")"_s,
                      dayValues_, military_);
        RecordCounter counter(job_, records_, ui_);
        RowWalk samples(db_, u"Select * from Amostras WHERE "_s + kDaySamples + u" ORDER BY Data"_s, dayValues_,
                        u"reading the samples of the day"_s);
        const SampleReader reader(samples);
        // An empty list to iterate for samples that have no stored analyses.
        const std::vector<int> none;
        QString badTime;
        while (samples.next()) {
            counter.next();
            ShapeRecord& record = fill.start();
            const SampleRow sample = reader.read(samples, badTime);
            fill.point(sample, points);
            // Analyses are indexed by whole sample ids only, so a sample whose id is not whole
            // gets no numbers.
            const auto found = sample.id.isWhole() ? analysesOf_.constFind(sample.id.value) : analysesOf_.cend();
            for (const int i : found == analysesOf_.cend() ? none : *found) {
                ui_.breathe();
                const DayAnalysis& analysis = analyses_[static_cast<std::size_t>(i)];
                // A Null Valor fails here rather than while reading, naming the parameter through
                // its column.
                if (analysis.valueIsNull)
                    throw Error(
                        u"The analysis of sample %1 for the parameter '%2' has no value (its Valor is Null)."_s.arg(
                            sample.id.text(), parameterIds_[analysis.column - 1]));
                // Column 3, for example, writes numbers[2]. Two analyses of the same sample and
                // parameter leave the value that comes later in the database's order.
                record.numbers[analysis.column - 1] = analysis.value; // a later analysis overwrites
                // Called once per analysis, so a sample with no analyses never has its depths
                // filled.
                fill.depths(sample);
            }
            // Time, the point name as text column 1 and the day are filled after the numbers, and
            // then the record goes to the sink.
            fill.time(sample, badTime);
            fill.text(1, fill.currentPoint().name);
            fill.day(sample);
            sink.take(record);
        }
        counter.finish();
    }

  private:
    // The day's analyses in the database's order, and the day's parameters in the order of their
    // first analysis. Every analysis must name a parameter of Parametros that has a name.
    void readAnalyses(ShapeAttributes& attributes)
    {
        // Parameter rows keyed by the text of their id. Rows with a Null id are skipped, and the
        // first row wins for a repeated id.
        QHash<QString, ParameterRow> parameters;
        {
            // Scoped so this query is finished before the analyses query is opened.
            RowWalk query(db_,
                          u"Select * from Parametros WHERE Parametro_ID IN (Select Parametro_ID from "
                          u"Analises WHERE Amostra_ID IN (Select Amostra_ID from Amostras WHERE "_s +
                              kDaySamples + u"))"_s,
                          dayValues_, u"reading the parameters of the day"_s);
            const int idAt = columnOf(query, column::Parametro_ID, table::Parametros);
            const int nameAt = columnOf(query, column::Nome, table::Parametros);
            const int unitsAt = columnOf(query, column::Unidades, table::Parametros);
            while (query.next()) {
                const QVariant id = query.value(idAt);
                if (id.isNull())
                    continue;
                const QString key = id.toString();
                if (!parameters.contains(key))
                    parameters.insert(key, {textCell(query.value(nameAt)), textCell(query.value(unitsAt))});
            }
        }

        RowWalk query(db_,
                      u"Select * from Analises WHERE Amostra_ID IN (Select Amostra_ID from Amostras "
                      u"WHERE "_s +
                          kDaySamples + u")"_s,
                      dayValues_, u"reading the analyses of the day"_s);
        const int sampleAt = columnOf(query, column::Amostra_ID, table::Analises);
        const int parameterAt = columnOf(query, column::Parametro_ID, table::Analises);
        const int valueAt = columnOf(query, column::Valor, table::Analises);
        // Keeps the parameter id beside each analysis until it is resolved to a column.
        struct Read {
            DayAnalysis analysis;
            QString parameterId;
        };
        std::vector<Read> read;
        while (query.next()) {
            ui_.breathe();
            Read row;
            // The rows are all read before any parameter is checked, so value errors surface
            // before parameter errors.
            row.analysis.sampleId = idOf(query.value(sampleAt), table::Analises, column::Amostra_ID);
            const QVariant parameter = query.value(parameterAt);
            if (!parameter.isNull())
                row.parameterId = parameter.toString();
            const QVariant value = query.value(valueAt);
            row.analysis.valueIsNull = value.isNull();
            if (!row.analysis.valueIsNull)
                row.analysis.value = finiteNumber(value, kValueDecimals, [&] {
                    return u"The analysis of sample %1 for the parameter '%2' has the %3"_s.arg(
                        row.analysis.sampleId.text(), row.parameterId, column::Valor);
                });
            read.push_back(std::move(row));
        }

        // Maps a parameter id to its 1-based column. Because the match is exact, ids differing
        // only in case get separate columns.
        QHash<QString, int> seen; // exact, case-sensitive identifiers
        for (Read& row : read) {
            DayAnalysis& analysis = row.analysis;
            // Only a Null Parametro_ID leaves the id null; any other value converts to a non-null
            // string.
            if (row.parameterId.isNull())
                throw Error(u"The analysis of sample %1 names no parameter (its Parametro_ID is Null)."_s.arg(
                    analysis.sampleId.text()));
            const auto known = seen.constFind(row.parameterId);
            if (known != seen.cend()) {
                analysis.column = *known;
            } else {
                const auto parameter = parameters.constFind(row.parameterId);
                if (parameter == parameters.cend())
                    throw Error(
                        u"The analysis of sample %1 names the parameter '%2', which is not in Parametros."_s.arg(
                            analysis.sampleId.text(), row.parameterId));
                if (parameter->name.isNull)
                    throw Error(parameterWithoutName(row.parameterId));
                attributes.ids << row.parameterId;
                attributes.names << parameter->name.text;
                attributes.units << parameter->units.text; // Null units show as no unit
                // The column is the attribute count after appending, so the first new parameter
                // gets 1 and the second gets 2.
                analysis.column = static_cast<int>(attributes.ids.size());
                seen.insert(row.parameterId, analysis.column);
            }
            // An analysis of a sample whose id is not whole is stored but never indexed, so it is
            // never written.
            if (analysis.sampleId.isWhole())
                analysesOf_[analysis.sampleId.value].push_back(static_cast<int>(analyses_.size()));
            analyses_.push_back(analysis);
        }
        // Kept for walk()'s error messages, where parameterIds_[column - 1] names the parameter.
        parameterIds_ = attributes.ids;
    }

    const ShapeJob& job_;
    Database& db_;
    FrontEnd& ui_;
    bool military_;
    QVariantList dayValues_;
    int records_ = 0;
    std::vector<DayAnalysis> analyses_;
    // Values are indices into analyses_.
    QHash<qint64, std::vector<int>> analysesOf_; // each sample's analyses, in the database's order
    QStringList parameterIds_;
};

} // namespace

std::unique_ptr<ShapeWalk> campaignWalk(const ShapeJob& job, Database& db, FrontEnd& ui)
{
    return std::make_unique<CampaignWalk>(job, db, ui);
}

} // namespace cartolin
