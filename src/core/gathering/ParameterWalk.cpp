#include "core/basics/Error.h"
#include "core/basics/FrontEnd.h"
#include "core/database/Database.h"
#include "core/database/Schema.h"
#include "core/gathering/RecordFiller.h"
#include "core/gathering/ReferenceRows.h"
#include "core/gathering/ShapeLayout.h"
#include "core/gathering/ShapeWalk.h"
#include "core/wizard/WizardQueries.h"

// A parameter shape: one record per analysis of the chosen parameter whose sample belongs to one
// of the chosen promoters, in the order the analyses come. The walk joins each analysis to its
// sample, so that a million records cost one statement and no table of samples in memory; a sample
// belongs to the shape by its promoter.

namespace cartolin {

using namespace Qt::StringLiterals;

namespace {

// The sample columns of the walk; the analysis's own are named apart, as both tables have an Amostra_ID.
const QString kSampleColumns = u"am.Amostra_ID, am.Ponto_ID, am.Promotor_ID, am.Profundidade, am.Hora, am.Data"_s;
const QLatin1String kAnalysisSample{"Analise_Amostra_ID"};

class ParameterWalk : public ShapeWalk {
  public:
    ParameterWalk(const ShapeJob& job, Database& db, FrontEnd& ui)
        : job_(job), db_(db), ui_(ui), military_(militaryCoordinates(job))
    {
    }

    ShapeAttributes attributes() override
    {
        parameterId_ = job_.parameterId;
        // Each chosen promoter's identifier, from the first row of its name as a look-up by name finds
        // it; a name without one selects nothing.
        values_ = {parameterId_};
        QStringList marks;
        for (const QString& promoter : chosenPromoters(job_)) {
            const Result row = db_.execute({u"Select Promotor_ID from Promotores WHERE (Nome = ?)"_s,
                                            {promoter},
                                            u"reading the chosen promoters"_s});
            if (row.eof() || row.column(0).isNull())
                continue;
            values_ << row.column(0);
            marks << u"?"_s;
        }
        shapeTest_ = u"(an.Parametro_ID = ?) AND (am.Promotor_ID IN ("_s + marks.join(u", "_s) + u"))"_s;

        // The analyses of the parameter bound the shape's records, and their index counts them at
        // once; the records themselves are counted only by walking them (see exactRecordCount()).
        ShapeAttributes attributes;
        attributes.recordCountIsBound = true;
        attributes.recordCount =
            marks.isEmpty()
                ? 0
                : db_.scalar({u"Select Count(*) As CountTotalRecords FROM Analises WHERE Parametro_ID = ?"_s,
                              {parameterId_},
                              u"counting the analyses of the parameter"_s})
                      .value_or(0)
                      .toInt();
        if (attributes.recordCount > 0 && !db_.scalar({u"Select 1"_s + shapeJoin() + u" LIMIT 1"_s, values_,
                                                       u"looking for an analysis of the parameter"_s}))
            attributes.recordCount = 0;
        if (attributes.recordCount == 0)
            throw Error(u"Parameter Chosen has no associated analysis. Application will stop."_s);
        records_ = attributes.recordCount;
        refuseRepeatedSamples(db_, u"Select an.Amostra_ID"_s + shapeJoin(), values_);

        const QString& name = job_.parameterName;
        Result parameter = db_.execute({u"Select * from Parametros WHERE (Parametro_ID = ?)"_s,
                                        {parameterId_},
                                        u"reading the chosen parameter"_s});
        if (parameter.eof())
            throw Error(u"The parameter '%1' is not in Parametros."_s.arg(parameterId_));
        // The name chosen came from this row; it may have lost it since.
        if (parameter.field(column::Nome).isNull())
            throw Error(parameterWithoutName(parameterId_));
        const QVariant units = parameter.field(column::Unidades);
        attributes.ids << parameterId_;
        attributes.names << name;
        attributes.units << (units.isNull() ? QString() : units.toString());
        return attributes;
    }

    int exactRecordCount() override
    {
        return db_
            .scalar({u"Select Count(*) As CountTotalRecords"_s + shapeJoin(), values_,
                     u"counting the analyses of the parameter"_s})
            .value_or(0)
            .toInt();
    }

    QStringList textColumns() const override { return parameterTextColumns(); }

    void walk(RecordFiller& fill, RecordSink& sink) override
    {
        // The points table is small beside the analyses: read whole, each point checked when a
        // record first names it.
        Points points(db_, u"Select * from Pontos"_s, {}, military_);
        const NamedRows methods =
            loadNamedRows(db_, table::Metodos, column::Metodo_ID, column::Metodo_Nome, u"reading the methods"_s);
        const NamedRows laboratories = loadNamedRows(db_, table::Laboratorios, column::Laboratorio_ID,
                                                     column::Laboratorio_Abreviatura, u"reading the laboratories"_s);
        const NamedRows promoterRows =
            loadNamedRows(db_, table::Promotores, column::Promotor_ID, column::Nome, u"reading the promoters"_s);

        RecordCounter counter(job_, records_, ui_, false);
        RowWalk analyses(db_, walkText(), values_, u"reading the analyses of the parameter"_s);
        const int sampleAt = columnOf(analyses, kAnalysisSample, table::Analises);
        const int valueAt = columnOf(analyses, column::Valor, table::Analises);
        const int methodAt = columnOf(analyses, column::Metodo_ID, table::Analises);
        const int laboratoryAt = columnOf(analyses, column::Laboratorio_ID, table::Analises);
        const SampleReader reader(analyses);
        QString badTime;
        while (analyses.next()) {
            counter.next();
            ShapeRecord& record = fill.start();
            const Id sampleId = idAt(analyses, sampleAt, table::Analises, column::Amostra_ID);
            const SampleRow sample = reader.read(analyses, badTime);
            if (!sample.id.isWhole())
                throw Error(u"An analysis of '%1' names the sample %2, which is not in Amostras."_s.arg(
                    parameterId_, sampleId.text()));
            fill.point(sample, points);
            const TextCell& method = rowOf(methods, analyses, methodAt, column::Metodo_ID, sampleId, u"method"_s,
                                           table::Metodos, column::Metodo_Nome);
            const TextCell& laboratory = rowOf(laboratories, analyses, laboratoryAt, column::Laboratorio_ID, sampleId,
                                               u"laboratory"_s, table::Laboratorios, column::Laboratorio_Abreviatura);
            if (sample.promoter.kind == Id::Kind::Null)
                throw Error(u"The sample %1 names no promoter (its Promotor_ID is Null)."_s.arg(sample.id.text()));
            const TextCell* promoter = promoterRows.find(sample.promoter);
            if (!promoter)
                throw Error(u"The sample %1 names the promoter %2, which is not in Promotores."_s.arg(
                    sample.id.text(), sample.promoter.text()));

            if (analyses.isNull(valueAt))
                throw Error(u"The analysis of sample %1 for the parameter '%2' has no value (its Valor is Null)."_s.arg(
                    sampleId.text(), parameterId_));
            record.numbers[0] = finiteNumberAt(analyses, valueAt, kValueDecimals, [&] {
                return u"The analysis of sample %1 for the parameter '%2' has the %3"_s.arg(
                    sampleId.text(), parameterId_, column::Valor);
            });
            fill.depths(sample);
            fill.time(sample, badTime);
            fill.text(1, fill.currentPoint().name);
            fill.text(3, method);
            fill.text(4, laboratory);
            fill.text(5, *promoter);
            fill.day(sample);
            sink.take(record);
        }
        counter.finish();
    }

  private:
    // " FROM ... WHERE ...": the shape's analyses joined to their samples, as an and am.
    QString shapeJoin() const
    {
        return u" FROM Analises an INNER JOIN Amostras am ON am.Amostra_ID = an.Amostra_ID WHERE "_s + shapeTest_;
    }

    // The analyses of the shape, each with its sample, in the order the analyses table gives them:
    // SQLite keeps the left table of a CROSS JOIN in the outer loop; PostgreSQL may join either way
    // round, so it is told the order of its table scan.
    QString walkText() const
    {
        const bool postgres = db_.kind() == Database::Kind::PostgreSQL;
        return u"Select an.Amostra_ID AS "_s + kAnalysisSample + u", an.Valor, an.Metodo_ID, an.Laboratorio_ID, "_s +
               kSampleColumns + u" from Analises an "_s + (postgres ? u"INNER"_s : u"CROSS"_s) +
               u" JOIN Amostras am ON am.Amostra_ID = an.Amostra_ID WHERE "_s + shapeTest_ +
               (postgres ? u" ORDER BY an.ctid"_s : QString());
    }

    // The method or laboratory row an analysis names, or the "-" row when it names none.
    static const TextCell& rowOf(const NamedRows& rows, const RowWalk& walk, int position, QLatin1String idColumn,
                                 const Id& sampleId, const QString& what, QLatin1String tableName,
                                 QLatin1String textColumn)
    {
        if (walk.isNull(position)) {
            if (!rows.dash)
                throw Error(u"The analysis of sample %1 has no %2, and %3 has no row whose %4 is '-'."_s.arg(
                    sampleId.text(), what, tableName, textColumn));
            return *rows.dash;
        }
        const Id id = idAt(walk, position, table::Analises, idColumn);
        const TextCell* found = rows.find(id);
        if (!found)
            throw Error(u"The analysis of sample %1 names the %2 %3, which is not in %4."_s.arg(sampleId.text(), what,
                                                                                                id.text(), tableName));
        return *found;
    }

    const ShapeJob& job_;
    Database& db_;
    FrontEnd& ui_;
    bool military_;
    QString parameterId_;
    QString shapeTest_; // the analyses of the shape and their samples, joined as an and am
    QVariantList values_;
    int records_ = 0;
};

} // namespace

std::unique_ptr<ShapeWalk> parameterWalk(const ShapeJob& job, Database& db, FrontEnd& ui)
{
    return std::make_unique<ParameterWalk>(job, db, ui);
}

} // namespace cartolin
