#pragma once

#include "core/basics/ShapeKinds.h"
#include "core/gathering/ShapeTable.h"
#include "core/wizard/Choices.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

// Attribute tables as sample gathering leaves them (database names, not yet shortened), and the
// choices that go with them, for the writer tests.
namespace cartolin::test {

struct Record {
    QList<double> numbers; // the parameters, then the depth and the maximum depth
    QStringList texts;
    QDate date;
    double x;
    double y;
};

inline void fillRecords(ShapeTable& table, const QList<Record>& records)
{
    table.RecordCount = static_cast<int>(records.size());
    table.NumericValues = Grid<double>(table.RecordCount, table.NumericFieldCount, kMissingNumber);
    table.StringValues = Grid<QString>(table.RecordCount, table.StringFieldCount);
    table.DateValues = Grid<QDate>(table.RecordCount, table.DateFieldCount);
    table.PointX = OneBasedList<double>(table.RecordCount);
    table.PointY = OneBasedList<double>(table.RecordCount);
    for (int i = 1; i <= table.RecordCount; ++i) {
        const Record& record = records[i - 1];
        for (int j = 1; j <= record.numbers.size(); ++j)
            table.NumericValues(i, j) = record.numbers[j - 1];
        for (int j = 1; j <= record.texts.size(); ++j)
            table.StringValues(i, j) = record.texts[j - 1];
        table.DateValues(i, 1) = record.date;
        table.PointX(i) = record.x;
        table.PointY(i) = record.y;
    }
}

// A "Parâmetro" shape of one parameter.
inline ShapeTable parameterTable(const QString& id, const QString& name, const QString& unit,
                                 const QList<Record>& records)
{
    ShapeTable table;
    table.NumericFieldCount = 3;
    table.NumericFields = {name, QStringLiteral("Profundidade"), QStringLiteral("ProfundidadeMaxima")};
    table.NumericUnits = {unit, QStringLiteral("m"), QStringLiteral("m")};
    table.NumericParamIDs = {id};
    table.StringFieldFirst = 1;
    table.StringFieldCount = 5;
    table.StringFields = {QStringLiteral("Nome"), QStringLiteral("Hora"), QStringLiteral("Metodo_Nome"),
                          QStringLiteral("Laboratorio_Abreviatura"), QStringLiteral("Nome")};
    table.DateFieldCount = 1;
    table.DateFields = {QStringLiteral("Data")};
    table.SystemAbbreviation = QStringLiteral("Ria Formosa");
    fillRecords(table, records);
    return table;
}

struct Parameter {
    QString id;
    QString name;
    QString unit;
};

// A "Campanha" shape of the given parameters.
inline ShapeTable campaignTable(const QList<Parameter>& parameters, const QList<Record>& records)
{
    ShapeTable table;
    const int count = static_cast<int>(parameters.size());
    table.NumericFieldCount = count + 2;
    for (const Parameter& parameter : parameters) {
        table.NumericFields.append(parameter.name);
        table.NumericUnits.append(parameter.unit);
        table.NumericParamIDs.append(parameter.id);
    }
    table.NumericFields.append(QStringLiteral("Profundidade"));
    table.NumericFields.append(QStringLiteral("ProfundidadeMaxima"));
    table.NumericUnits.append(QStringLiteral("m"));
    table.NumericUnits.append(QStringLiteral("m"));
    table.StringFieldFirst = 1;
    table.StringFieldCount = 2;
    table.StringFields = {QStringLiteral("Nome"), QStringLiteral("Hora")};
    table.DateFieldCount = 1;
    table.DateFields = {QStringLiteral("Data")};
    table.SystemAbbreviation = QStringLiteral("Sado");
    fillRecords(table, records);
    return table;
}

inline Choices choicesFor(const QString& kind, const QStringList& promoters, const QString& shapeName,
                          const QString& shapeFolder = {}, const QString& templatesFolder = {})
{
    Choices choices;
    choices.ShapeKind = kind;
    choices.Promoters.assign(promoters);
    choices.PromoterCount = static_cast<int>(promoters.size());
    choices.ShapeNames = {shapeName};
    choices.ShapeCount = 1;
    choices.ShapeFolder = shapeFolder;
    choices.TemplatesFolder = templatesFolder;
    return choices;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace cartolin::test
