#pragma once

#include "core/basics/OneBasedList.h"
#include "core/basics/ShapeKinds.h"
#include "core/database/Database.h"

#include <QDate>
#include <QString>
#include <memory>

namespace cartolin {

// Everything the user chooses in the wizard: the front end's record, from which the run makes one
// job per shape. Field names follow the catalogue of choices the whole program shares. Lists count
// from 1; the shapes are as many as ShapeNames holds.
struct Choices {
    std::unique_ptr<Database> Connection; // created when the data source window loads
    QString DataSourceFile;               // path (or postgresql:// URI) of the database
    cartolin::ShapeKind ShapeKind = cartolin::ShapeKind::Campaign;
    QString SystemName;
    OneBasedList<QString> Promoters;
    QString CampaignTypeName;
    QString CampaignTypeAbbrev;
    OneBasedList<QDate> Days;
    OneBasedList<QString> ParameterNames;
    OneBasedList<QString> ParameterIDs;
    OneBasedList<QString> ShapeNames;
};

} // namespace cartolin
