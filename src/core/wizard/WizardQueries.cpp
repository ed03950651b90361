#include "core/wizard/WizardQueries.h"

#include "core/basics/Error.h"
#include "core/database/Database.h"
#include "core/database/SampleValues.h"
#include "core/database/Schema.h"
#include "core/strings/ReadingOrder.h"

#include <algorithm>

namespace cartolin {

using namespace Qt::StringLiterals;

namespace {

// The texts of one column over all rows, in the reader's order; Null texts are left out, since
// a list entry that cannot be shown cannot be chosen either. The statement's ORDER BY stays, but
// its order is each backend's own (code points on SQLite), so the names are sorted here again.
QStringList sortedTextsOf(Database& db, const Statement& statement, QLatin1String columnName)
{
    Result result = db.execute(statement);
    QStringList texts;
    if (result.eof())
        return texts;
    const int position = result.indexOf(columnName);
    if (position < 0)
        throw Error(u"The result has no column '%1' (%2)."_s.arg(columnName, statement.purpose));
    for (; !result.eof(); result.moveNext()) {
        const QVariant value = result.column(position);
        if (!value.isNull())
            texts << value.toString();
    }
    sortForReaders(texts);
    return texts;
}

// " OR Promotor_ID = (...)" pieces for the promoters after the first.
QString furtherPromoters(qsizetype count, const QString& piece)
{
    QString text;
    for (qsizetype i = 1; i < count; ++i)
        text += piece;
    return text;
}

// The rows of Parametros that any of the promoters measures.
Result measuredParameters(Database& db, const QStringList& promoters)
{
    QVariantList values;
    for (const QString& promoter : promoters)
        values << promoter;
    return db.execute(
        {u"Select * from Parametros WHERE Parametro_ID IN (select Parametro_ID from Params_Promotores where "
         u"Promotor_ID = (Select Promotor_ID FROM Promotores WHERE Nome = ?)"_s +
             furtherPromoters(promoters.size(),
                              u" OR Promotor_ID = (Select Promotor_ID from Promotores WHERE (Nome = ?))"_s) +
             u") ORDER BY Nome "_s,
         values, u"listing the parameters of the promoters"_s});
}

} // namespace

QStringList listSystems(Database& db)
{
    return sortedTextsOf(db, {u"Select * from Sistemas ORDER BY Sistema_Nome"_s, {}, u"listing the systems"_s},
                         column::Sistema_Nome);
}

QStringList listPromoters(Database& db, const QString& systemName)
{
    return sortedTextsOf(
        db,
        {u"Select * from Promotores WHERE Promotor_ID IN (SELECT DISTINCT Promotor_ID FROM Sistemas_Promotores "
         u"WHERE Sistema_ID = (Select Sistema_ID FROM Sistemas WHERE Sistema_Nome = ?))  ORDER BY Nome "_s,
         {systemName},
         u"listing the promoters of the system"_s},
        column::Nome);
}

QStringList listCampaignTypes(Database& db, const QString& promoter)
{
    return sortedTextsOf(
        db,
        {u"Select * from TiposCampanha WHERE TipoCampanha_ID IN (select TipoCampanha_ID from "
         u"Promotores_Campanhas where Promotor_ID = (Select Promotor_ID FROM Promotores WHERE Nome = ?)) "
         u"ORDER BY Nome "_s,
         {promoter},
         u"listing the campaign types of the promoter"_s},
        column::Nome);
}

std::optional<QString> campaignTypeAbbreviation(Database& db, const QString& campaignTypeName)
{
    Result result = db.execute({u"Select * from TiposCampanha WHERE (Nome = ? ) ORDER BY Nome "_s,
                                {campaignTypeName},
                                u"reading the abbreviation of the campaign type"_s});
    if (result.eof())
        return std::nullopt;
    const QVariant abbreviation = result.field(column::Abreviatura);
    if (abbreviation.isNull())
        throw Error(u"The campaign type '%1' has no abbreviation (its Abreviatura is Null)."_s.arg(campaignTypeName));
    return abbreviation.toString();
}

QList<QDate> listDays(Database& db, const QString& campaignTypeName, const QString& promoter)
{
    // The campaign type and promoter are found by name inside the statement: a name without a row
    // gives no days rather than a failure.
    Result result = db.execute(
        {u"Select Distinct Data from Amostras Where (TipoCampanha_ID = (Select TipoCampanha_ID from TiposCampanha "
         u"WHERE (Nome = ?)) AND Promotor_ID = (Select Promotor_ID from Promotores where (Nome = ?))) ORDER BY Data"_s,
         {campaignTypeName, promoter},
         u"listing the sampling days"_s});
    QList<QDate> days;
    for (; !result.eof(); result.moveNext()) {
        const QVariant value = result.column(0);
        if (value.isNull())
            continue;
        const QDate day = sample::dayOf(value);
        if (!day.isValid())
            throw Error(u"A sample of '%1' has the date '%2', which cannot be read as a date."_s.arg(campaignTypeName,
                                                                                                     value.toString()));
        if (days.isEmpty() || days.constLast() != day) // two stored values of one day are one day
            days << day;
    }
    return days;
}

QString ParameterEntry::entryText() const
{
    return name + u"   ["_s + units + u"]"_s;
}

QList<ParameterEntry> listParameters(Database& db, const QStringList& promoters)
{
    QList<ParameterEntry> entries;
    if (promoters.isEmpty())
        return entries;
    Result result = measuredParameters(db, promoters);
    if (result.eof())
        return entries;
    const int idAt = result.indexOf(column::Parametro_ID);
    const int nameAt = result.indexOf(column::Nome);
    const int unitsAt = result.indexOf(column::Unidades);
    if (idAt < 0 || nameAt < 0 || unitsAt < 0)
        throw Error(u"The table Parametros lacks Parametro_ID, Nome or Unidades."_s);
    for (; !result.eof(); result.moveNext()) {
        const QVariant id = result.column(idAt);
        const QVariant name = result.column(nameAt);
        if (id.isNull() || name.isNull())
            continue; // cannot be told apart in the list nor found again by name
        const QVariant units = result.column(unitsAt);
        entries.append({id.toString(), name.toString(), units.isNull() ? QString() : units.toString()});
    }
    // By name in the reader's order; one name with several units by the units, then by the
    // identifier, so that every backend lists them alike.
    const ReadingOrder order;
    std::stable_sort(entries.begin(), entries.end(), [&order](const ParameterEntry& a, const ParameterEntry& b) {
        if (const int byName = order.compare(a.name, b.name); byName != 0)
            return byName < 0;
        if (const int byUnits = order.compare(a.units, b.units); byUnits != 0)
            return byUnits < 0;
        return order(a.id, b.id);
    });
    return entries;
}

QString parameterWithoutName(const QString& id)
{
    return u"The parameter '%1' has no name (its Nome in Parametros is Null)."_s.arg(id);
}

QStringList listNamelessParameters(Database& db, const QStringList& promoters)
{
    QStringList ids;
    if (promoters.isEmpty())
        return ids;
    Result result = measuredParameters(db, promoters);
    if (result.eof())
        return ids;
    const int idAt = result.indexOf(column::Parametro_ID);
    const int nameAt = result.indexOf(column::Nome);
    if (idAt < 0 || nameAt < 0)
        throw Error(u"The table Parametros lacks Parametro_ID or Nome."_s);
    for (; !result.eof(); result.moveNext())
        if (const QVariant id = result.column(idAt); !id.isNull() && result.column(nameAt).isNull())
            ids << id.toString();
    return ids;
}

std::optional<std::pair<QString, QString>> splitParameterEntry(const QString& entry)
{
    const QString separator = u"   ["_s;
    const qsizetype p = entry.indexOf(separator);
    if (p < 0)
        return std::nullopt;
    // The entry ends with the units' closing bracket; taking the last "]" keeps a bracket inside
    // the name or the units where it belongs.
    const qsizetype q = entry.lastIndexOf(QLatin1Char(']'));
    if (q < p + separator.size())
        return std::nullopt;
    return std::pair{entry.left(p), entry.mid(p + separator.size(), q - p - separator.size())};
}

std::optional<QString> lookupParameterId(Database& db, const QString& name, const QString& units)
{
    // Empty units are how the list shows Null ones, so they find both.
    Result result =
        units.isEmpty()
            ? db.execute({u"Select * from Parametros WHERE Nome = ? AND (Unidades = ? OR Unidades IS NULL)"_s,
                          {name, units},
                          u"looking up the parameter"_s})
            : db.execute({u"Select * from Parametros WHERE Nome = ? AND Unidades = ?"_s,
                          {name, units},
                          u"looking up the parameter"_s});
    for (; !result.eof(); result.moveNext()) {
        const QVariant id = result.field(column::Parametro_ID);
        if (!id.isNull())
            return id.toString();
    }
    return std::nullopt;
}

} // namespace cartolin
