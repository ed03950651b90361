#include "core/gathering/ShapeLayout.h"

#include "core/basics/ShapeKinds.h"
#include "core/database/Schema.h"
#include "core/strings/Windows1252.h"

#include <QSet>

namespace cartolin {

using namespace Qt::StringLiterals;

namespace {

// The name a file shows for an attribute the database calls column (text position k, 1-based).
QString shortTextName(ShapeKind shapeKind, int k, const QString& column)
{
    if (k == 1)
        return u"Ponto"_s;
    if (shapeKind == ShapeKind::Parameter) {
        if (k == 3)
            return u"Metodo"_s;
        if (k == 4)
            return u"Laboratorio"_s;
        if (k == 5)
            return u"Promotor"_s;
    }
    return column;
}

// A field name is also a "[FIELD]" placeholder inside a JavaScript string in a <script> element
// and inside an HTML cell of the body template. These characters would end the placeholder, the
// string, the line or the element there; every other character works everywhere and stays.
bool breaksAPlaceholder(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '[' || c == ']';
}

// The attribute names in field order, as the dBASE names are made from them: a parameter by its
// identifier, every other attribute by its short name.
QStringList attributeNames(const ShapeLayout& layout)
{
    QStringList names;
    for (int j = 1; j <= layout.NumericFieldCount - 2; ++j)
        names << layout.NumericParamIDs(j);
    names << layout.NumericFields(layout.NumericFieldCount - 1) << layout.NumericFields(layout.NumericFieldCount);
    for (int j = 1; j <= layout.StringFieldCount; ++j)
        names << layout.StringFields(j);
    for (int j = 1; j <= layout.DateFieldCount; ++j)
        names << layout.DateFields(j);
    names << u"Sistema"_s;
    return names;
}

// In capitals (first: an upper-case letter can be longer than its lower-case one, "ß"), at most
// 10 bytes, unique, every character that breaks a placeholder made '_'.
QList<QByteArray> dbaseNames(const ShapeLayout& layout, int& replaced)
{
    QList<QByteArray> names;
    QSet<QByteArray> taken;
    for (const QString& attribute : attributeNames(layout)) {
        const QString upper = attribute.toUpper();
        QByteArray base(kMaxFieldNameLength, '\0');
        base.resize(encodeWindows1252(upper, base.data(), kMaxFieldNameLength, replaced));
        for (char& c : base)
            if (breaksAPlaceholder(c))
                c = '_';
        QByteArray name = base;
        for (int suffix = 1; taken.contains(name); ++suffix) {
            const QByteArray tail = '_' + QByteArray::number(suffix);
            name = base.left(kMaxFieldNameLength - tail.size()) + tail;
        }
        taken.insert(name);
        names << name;
    }
    return names;
}

void layDbaseFields(ShapeLayout& layout)
{
    const QList<QByteArray> names = dbaseNames(layout, layout.NameCharsReplaced);
    qsizetype position = 0;
    const auto add = [&](char type, int width, int decimals) {
        layout.Fields.append({names[position++], type, width, decimals});
    };
    for (int j = 1; j <= layout.NumericFieldCount - 2; ++j)
        add('N', kParameterWidth, kNumberDecimals);
    add('N', kDepthWidth, kNumberDecimals);
    add('N', kDepthWidth, kNumberDecimals);
    for (int j = 1; j <= layout.StringFieldCount; ++j)
        add('C', j <= layout.StringFieldFirst ? kPointNameWidth : kTextWidth, 0);
    for (int j = 1; j <= layout.DateFieldCount; ++j)
        add('D', kDateWidth, 0);
    add('C', kTextWidth, 0); // "Sistema"

    int offset = 1;
    for (DbaseField& field : layout.Fields) {
        field.offset = offset;
        offset += field.width;
    }
    layout.RecordLength = offset;
}

} // namespace

QStringList campaignTextColumns()
{
    return {column::Nome, column::Hora};
}

QStringList parameterTextColumns()
{
    return {column::Nome, column::Hora, column::Metodo_Nome, column::Laboratorio_Abreviatura, column::Nome};
}

ShapeLayout makeShapeLayout(ShapeKind shapeKind, const QStringList& parameterIds, const QStringList& parameterNames,
                            const QStringList& parameterUnits, const QStringList& textColumns,
                            const QString& systemAbbreviation, int recordCount)
{
    ShapeLayout layout;
    layout.ShapeKind = shapeKind;
    layout.NumericParamIDs.assign(parameterIds);
    QStringList columns = parameterNames;
    QStringList shown = parameterNames;
    QStringList units = parameterUnits;
    columns << column::Profundidade << column::ProfundidadeMaxima;
    shown << u"Prof."_s << u"Prof.Max."_s;
    units << u"m"_s << u"m"_s;
    layout.NumericColumns.assign(columns);
    layout.NumericFields.assign(shown);
    layout.NumericUnits.assign(units);
    layout.NumericFieldCount = static_cast<int>(columns.size());

    QStringList texts;
    for (int k = 1; k <= textColumns.size(); ++k)
        texts << shortTextName(shapeKind, k, textColumns[k - 1]);
    layout.StringColumns.assign(textColumns);
    layout.StringFields.assign(texts);
    layout.StringFieldFirst = 1;
    layout.StringFieldCount = static_cast<int>(textColumns.size());
    layout.DateFields = {QString::fromLatin1(column::Data)};
    layout.DateFieldCount = 1;

    layout.SystemAbbreviation = systemAbbreviation;
    layout.RecordCount = recordCount;
    layDbaseFields(layout);
    return layout;
}

QStringList dbaseFieldNames(const ShapeLayout& layout)
{
    QStringList names;
    for (const DbaseField& field : layout.Fields)
        names << decodeWindows1252(field.name);
    return names;
}

int textFieldPosition(const ShapeLayout& layout, int k)
{
    return layout.NumericFieldCount + k - 1;
}

int dateFieldPosition(const ShapeLayout& layout, int k)
{
    return layout.NumericFieldCount + layout.StringFieldCount + k - 1;
}

} // namespace cartolin
