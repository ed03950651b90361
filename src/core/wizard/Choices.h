#pragma once

#include "core/basics/OneBasedList.h"
#include "core/database/Database.h"

#include <QDate>
#include <QString>
#include <memory>

namespace cartolin {

// Everything the user chooses in the wizard, and the settings of the run. One record, made by the
// front end and handed to every stage; field names follow the catalogue of choices the whole
// program shares. Lists count from 1 and hold exactly as many entries as their count says.
struct Choices {
    std::unique_ptr<Database> Connection; // created when the data source window loads
    QString DataSourceFile;               // path (or postgresql:// URI) of the database
    QString PickedFile;                   // last file picked; a cancelled pick leaves it alone
    QString PickedFolder;                 // last folder picked; empty after a cancelled pick
    QString ShapeKind;                    // kindCampaign() or kindParameter()
    QString SystemName;
    OneBasedList<QString> Promoters;
    int PromoterCount = 0;
    QString CampaignTypeName;
    QString CampaignTypeAbbrev;
    OneBasedList<QDate> Days;
    OneBasedList<QString> ParameterNames;
    OneBasedList<QString> ParameterIDs;
    int ShapeCount = 0;
    OneBasedList<QString> ShapeNames;
    QString CoordinateType;       // coordinatesMilitary() or coordinatesNormal()
    QString CoordinateSystemCode; // e.g. "EPSG:20790"; empty: the default of CoordinateType
    QString ShapeFolder;
    QString TemplatesFolder;
    QString WarningText;
};

} // namespace cartolin
