#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cartolin {

class Database;

// What the wizard's windows list and look up, in the order they list it.

QStringList listSystems(Database& db);                                // by Sistema_Nome, in the reader's order
QStringList listPromoters(Database& db, const QString& systemName);   // of the system, by Nome (reader's order)
QStringList listCampaignTypes(Database& db, const QString& promoter); // of the promoter, by Nome (reader's order)
std::optional<QString> campaignTypeAbbreviation(Database& db, const QString& campaignTypeName);
QList<QDate> listDays(Database& db, const QString& campaignTypeName, const QString& promoter); // oldest first, no Null

struct ParameterEntry {
    QString id;
    QString name;
    QString units; // empty when the database holds Null
    // The list entry: name, three blanks and "[", units, "]".
    QString entryText() const;
};
// The parameters measured by any of the promoters, each once, by Nome in the reader's order
// (see strings/ReadingOrder.h), then by Unidades and Parametro_ID.
QList<ParameterEntry> listParameters(Database& db, const QStringList& promoters);
// The Parametro_IDs of the parameters any of the promoters measures whose Nome is Null, which
// listParameters leaves out.
QStringList listNamelessParameters(Database& db, const QStringList& promoters);
// Why a parameter whose Nome is Null cannot make a shape, for every check and run that meets one.
QString parameterWithoutName(const QString& id);

// Splits a list entry back into name and units; nullopt when it holds no "   [" ... "]".
std::optional<std::pair<QString, QString>> splitParameterEntry(const QString& entry);
// The Parametro_ID of the parameter with that name and units (empty units match Null ones).
std::optional<QString> lookupParameterId(Database& db, const QString& name, const QString& units);

} // namespace cartolin
