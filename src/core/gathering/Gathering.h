#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace cartolin {

struct Choices;
struct ShapeTable;
class FrontEnd;

// A day as "MM-dd-yyyy", the form a day takes in the statements' texts and messages.
QString FormatSqlDate(const QDate& day);

// The largest of start and the values, walking the values from the first.
double MaxOfArray(double start, const QList<double>& values);

// Lays out the attribute lists of shape n (1-based) in table: everything but the records.
// For a campaign shape it discovers the day's parameters in the order the analyses come.
void BuildFieldLists(int n, const Choices& choices, ShapeTable& table, int campaignTypeId, int promoterId);

// Reads every record of shape n (1-based) into table, reporting progress, null warnings and
// status texts through ui. Throws Error with the message for the user when the run cannot go on
// (no records, a point without coordinates, a row that does not exist).
void ReadShapeData(int n, Choices& choices, ShapeTable& table, FrontEnd& ui);

} // namespace cartolin
