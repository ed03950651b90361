#pragma once

#include "core/basics/OneBasedList.h"
#include "core/basics/ShapeKinds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cartolin {

// Field widths and decimals of the attribute table.
inline constexpr int kParameterWidth = 14;
inline constexpr int kDepthWidth = 7;
inline constexpr int kNumberDecimals = 4;
inline constexpr int kPointNameWidth = 25;
inline constexpr int kTextWidth = 13;
inline constexpr int kDateWidth = 8;
inline constexpr int kMaxFieldNameLength = 10;

// One field of the dBASE table, in field order.
struct DbaseField {
    QByteArray name; // Windows-1252, at most 10 bytes, unique in the table
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0; // in the record, after the deletion flag
};

// The attributes of one shape, decided once before its first record is read: what each attribute
// is called where (the database's name in warnings, the short name in the files and templates, the
// dBASE field name), its unit, and the dBASE table's fields. Every writer reads it; none changes it.
//
// Numeric attributes: the analysis parameters, then the two depths (always the last two).
// Text attributes: the point's name first (the wide field), then the others. One date: "Data".
// The dBASE table holds them in that order, then "Sistema".
struct ShapeLayout {
    cartolin::ShapeKind ShapeKind = cartolin::ShapeKind::Campaign;

    OneBasedList<QString> NumericFields;   // the names the files show ("Prof.", "Prof.Max.")
    OneBasedList<QString> NumericColumns;  // the database's names, as warnings give them
    OneBasedList<QString> NumericUnits;    // unit text of each numeric attribute
    OneBasedList<QString> NumericParamIDs; // Parametro_ID of attributes 1 .. NumericFieldCount - 2
    int NumericFieldCount = 0;

    OneBasedList<QString> StringFields;  // "Ponto", "Hora", ...
    OneBasedList<QString> StringColumns; // "Nome", "Hora", ...
    int StringFieldFirst = 0;
    int StringFieldCount = 0;

    OneBasedList<QString> DateFields;
    int DateFieldCount = 0;

    // The chosen system's Sistema_Abreviatura, written into every record.
    QString SystemAbbreviation;
    // The records the shape holds, as counted before they are read; where RecordCountIsBound, at
    // least as many as it holds (for progress, and to know that the shape fits the format).
    int RecordCount = 0;
    bool RecordCountIsBound = false;

    QList<DbaseField> Fields;
    int RecordLength = 0;      // bytes of one dBASE record, with its deletion flag
    int NameCharsReplaced = 0; // characters of the field names the code page lacks (written as '?')
};

// A layout of the attributes named by their database names: parameters (ids, names, units) of a
// campaign or parameter shape, the text columns, one date. The short names and the dBASE
// fields follow from them.
ShapeLayout makeShapeLayout(ShapeKind shapeKind, const QStringList& parameterIds, const QStringList& parameterNames,
                            const QStringList& parameterUnits, const QStringList& textColumns,
                            const QString& systemAbbreviation, int recordCount);

// The text columns of each kind of shape, as the database names them.
QStringList campaignTextColumns();
QStringList parameterTextColumns();

// The dBASE field names as text, in field order. The HTML placeholders use exactly these names.
QStringList dbaseFieldNames(const ShapeLayout& layout);

// Position (0-based) in the field order of numeric attribute k, text attribute k, date attribute k.
inline int numericFieldPosition(int k)
{
    return k - 1;
}
int textFieldPosition(const ShapeLayout& layout, int k);
int dateFieldPosition(const ShapeLayout& layout, int k);

} // namespace cartolin
