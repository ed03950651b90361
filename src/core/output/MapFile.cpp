#include "core/output/MapFile.h"

#include "core/gathering/ShapeLayout.h"
#include "core/job/ShapeJob.h"
#include "core/output/CoordinateSystems.h"
#include "core/output/HtmlTemplates.h"
#include "core/output/MapNames.h"
#include "core/output/MapfileText.h"
#include "core/output/PointExtent.h"
#include "core/output/WrittenShape.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace cartolin {

namespace {

QString number(double value)
{
    return QString::number(value, 'f', 6);
}

// MapServer reads "init=epsg:N" since its oldest releases; other authorities by their code.
QString projectionLine(const QString& code)
{
    if (code.startsWith(QLatin1String("EPSG:"), Qt::CaseInsensitive))
        return QStringLiteral("init=epsg:") + code.mid(5);
    return code;
}

// The systems a WMS client may ask for: the shape's own, the Portuguese and European grids, WGS 84
// and web Mercator.
QString servedSystems(const QString& code)
{
    QStringList systems;
    if (code.startsWith(QLatin1String("EPSG:"), Qt::CaseInsensitive))
        systems << code.toUpper();
    for (const char* other : {"EPSG:20790", "EPSG:3763", "EPSG:4258", "EPSG:4326", "EPSG:3857"})
        if (!systems.contains(QLatin1String(other)))
            systems << QLatin1String(other);
    return systems.join(QLatin1Char(' '));
}

// The PROJECTION block at the indent given. With no code, a comment in its place: MapServer then
// draws the points as they are, and offers no system it could not convert to.
QString projectionBlock(const QString& code, int indent)
{
    const QString margin(indent, QLatin1Char(' '));
    if (code.isEmpty())
        return margin + QStringLiteral("# The projection is unknown: PROJ's database was missing when this file was "
                                       "written.\n");
    return margin + QStringLiteral("PROJECTION\n") + margin + QStringLiteral("  ") + mapString(projectionLine(code)) +
           QStringLiteral("\n") + margin + QStringLiteral("END\n");
}

} // namespace

QString unitKey(const QString& field)
{
    return QStringLiteral("cartolin_unit_") + field;
}

QString titleKey(const QString& field)
{
    return QStringLiteral("cartolin_title_") + field;
}

// The whole map: queries in HTML go through the query page (the templates in UTF-8, the charset
// said), WMS and WFS serve every attribute under XML names, the points are coloured by class, and
// each measured field keeps its title and unit for map readers.
const char* const kMapLayout = R"(# The points of shape {comment}, for MapServer. Written by Cartolin.
MAP
  NAME {mapname}
  STATUS ON
  SIZE 800 800
  EXTENT {extent}
  UNITS {units}
  IMAGECOLOR 255 255 255
  IMAGETYPE png
{mapprojection}  OUTPUTFORMAT
    NAME "text/html"
    DRIVER "TEMPLATE"
    MIMETYPE "text/html; charset=UTF-8"
    FORMATOPTION {querypage}
  END
  OUTPUTFORMAT
    NAME "geojson"
    DRIVER "OGR/GEOJSON"
    MIMETYPE "application/json"
    FORMATOPTION "FORM=SIMPLE"
    FORMATOPTION "STORAGE=memory"
  END
  WEB
    METADATA
      "ows_title" {title}
      "ows_abstract" {abstract}
{served}      "ows_enable_request" "*"
      "wms_feature_info_mime_type" "text/html"
      "wfs_getfeature_formatlist" "geojson"
    END
  END
  SYMBOL
    NAME "point"
    TYPE ELLIPSE
    FILLED TRUE
    POINTS 1 1 END
  END
  SYMBOL
    NAME "ring"
    TYPE ELLIPSE
    FILLED FALSE
    POINTS 1 1 END
  END
  LAYER
    NAME {layer}
    TYPE POINT
    STATUS ON
{source}    HEADER {header}
    TEMPLATE {body}
    TOLERANCE 6
    TOLERANCEUNITS PIXELS
{layerprojection}    METADATA
      "ows_title" {title}
      "ows_abstract" {abstract}
      "wms_include_items" "all"
      "gml_include_items" "all"
      "gml_types" "auto"
      "gml_featureid" {featureid}
      "gml_exclude_items" {featureid}
      "wms_exclude_items" {featureid}
{fields}{time}{measures}    END
{classes}  END
END
)";

namespace {

// Text that names a field of the table as MapServer finds it there: GDAL reads the table's
// Windows-1252 names (the .cpg says so) and gives them in UTF-8, as the map file is written.
QByteArray itemText(const QString& text)
{
    return text.toUtf8();
}

// A bound of a class as MapServer's expressions read it back: the very same double.
QString bound(double value)
{
    return QString::number(value, 'g', 17);
}

QString colourLine(const char* what, const Rgb& colour)
{
    return QStringLiteral("        %1 %2 %3 %4\n")
        .arg(QLatin1String(what))
        .arg(colour.red)
        .arg(colour.green)
        .arg(colour.blue);
}

// One CLASS: its name, the expression (none: every point not taken by a class before) and style.
QByteArray classBlock(const QString& name, const QByteArray& expression, const QString& style)
{
    QByteArray block = QStringLiteral("    CLASS\n      NAME %1\n").arg(mapString(name)).toUtf8();
    if (!expression.isEmpty())
        block += "      EXPRESSION (" + expression + ")\n";
    return block + "      STYLE\n" + style.toUtf8() + "      END\n    END\n";
}

QString filledStyle(const Rgb& colour)
{
    return QStringLiteral("        SYMBOL \"point\"\n        SIZE 10\n") + colourLine("COLOR", colour) +
           colourLine("OUTLINECOLOR", {0, 0, 0});
}

// The value classes, each holding what ValueClasses::classOf gives it among the values written,
// then the stand-ins (and any value the table could not hold) in a grey ring, as the preview draws
// them. The field is named in the brackets of MapServer's expressions, which end only at ']': no
// field name holds one.
QByteArray classBlocks(const MapDescription& map)
{
    if (map.classField.isEmpty())
        return classBlock(map.title, {}, filledStyle(ValueClasses::colour(1)));
    const ValueClasses classes(map.classValues);
    const QByteArray item = "[" + itemText(map.classField) + "]";
    QByteArray blocks;
    for (int k = 0; k < classes.classes(); ++k) {
        const QByteArray from = item + " >= " + bound(classes.lower(k)).toLatin1();
        const QByteArray to = item + (k + 1 == classes.classes() ? " <= " : " < ") + bound(classes.upper(k)).toLatin1();
        blocks += classBlock(classes.name(k, map.classUnit), from + " AND " + to, filledStyle(ValueClasses::colour(k)));
    }
    return blocks + classBlock(ValueClasses::standInName(), {},
                               QStringLiteral("        SYMBOL \"ring\"\n        SIZE 10\n        WIDTH 2\n") +
                                   colourLine("COLOR", ValueClasses::standInColour()));
}

QString metadataLine(const QString& key, const QString& value)
{
    return QStringLiteral("      %1 %2\n").arg(mapString(key), mapString(value));
}

// A metadata line whose key and value are ASCII around a field's name.
QByteArray itemMetadataLine(const QString& key, const QString& value)
{
    return "      " + itemText(mapString(key)) + " " + itemText(mapString(value)) + "\n";
}

// GML's names for the fields that are not XML names, and the day field's type.
QByteArray fieldLines(const MapDescription& map)
{
    QByteArray lines;
    const QHash<QString, QString> aliases = fieldAliases(map.fields);
    for (const QString& field : map.fields)
        if (aliases.contains(field))
            lines += itemMetadataLine(QStringLiteral("gml_%1_alias").arg(field), aliases.value(field));
    if (!map.dateField.isEmpty())
        lines += itemMetadataLine(QStringLiteral("gml_%1_type").arg(map.dateField), QStringLiteral("Date"));
    return lines;
}

// WMS time on the sampling day: every day of the shape, the latest by default.
QByteArray timeLines(const MapDescription& map)
{
    if (map.dateField.isEmpty() || map.days.isEmpty())
        return {};
    return itemMetadataLine(QStringLiteral("wms_timeitem"), map.dateField) +
           metadataLine(QStringLiteral("wms_timeextent"), map.days.join(QLatin1Char(','))).toUtf8() +
           metadataLine(QStringLiteral("wms_timedefault"), map.days.last()).toUtf8();
}

// Where the layer's features come from: the shapefile, or the shape's published table.
QString dataSourceLines(const MapDescription& map)
{
    if (!map.table)
        return QStringLiteral("    CONNECTIONTYPE OGR\n    CONNECTION %1\n    DATA %2\n")
            .arg(mapString(map.data + QStringLiteral(".shp")), mapString(featureQuery(QFileInfo(map.data).fileName())));
    const PostgisSource& table = *map.table;
    const auto quoted = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    const QString from = quoted(table.schema) + QLatin1Char('.') + quoted(table.table);
    const QString data = QStringLiteral("geom FROM %1 USING UNIQUE gid USING SRID=%2").arg(from).arg(table.srid);
    return QStringLiteral("    CONNECTIONTYPE POSTGIS\n    CONNECTION %1\n    DATA %2\n")
        .arg(mapString(table.connection), mapString(data));
}

} // namespace

QString featureQuery(const QString& shapeName)
{
    // GDAL's SQL reads \" inside a quoted name as a quote; shape names hold neither '"' nor '\\'.
    QString table = shapeName;
    table.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("SELECT FID AS %1, * FROM \"%2\"").arg(QLatin1String(kFeatureIdItem), table);
}

QString mapName(const QString& shapeName)
{
    return servedLayerName(shapeName) + QStringLiteral("_map");
}

QByteArray mapFileText(const MapDescription& map)
{
    QString measures;
    for (const MeasureField& measure : map.measures)
        measures +=
            metadataLine(titleKey(measure.field), measure.title) + metadataLine(unitKey(measure.field), measure.unit);
    // Every value is UTF-8 but the names of the table's fields, which are the table's own bytes.
    const QHash<QString, QString> values = {
        {QStringLiteral("comment"), mapComment(map.name)},
        {QStringLiteral("mapname"), mapString(mapName(map.name))},
        {QStringLiteral("layer"), mapString(servedLayerName(map.name))},
        {QStringLiteral("title"), mapString(map.title.isEmpty() ? map.name : map.title)},
        {QStringLiteral("abstract"), mapString(map.abstract)},
        {QStringLiteral("querypage"), mapString(QStringLiteral("FILE=") + map.queryPage)},
        {QStringLiteral("extent"),
         QStringList{number(map.minX), number(map.minY), number(map.maxX), number(map.maxY)}.join(QLatin1Char(' '))},
        {QStringLiteral("units"), map.units}, // a keyword of our own ("METERS"), no text from the database
        {QStringLiteral("mapprojection"), projectionBlock(map.projection, 2)},
        {QStringLiteral("layerprojection"), projectionBlock(map.projection, 4)},
        {QStringLiteral("served"), map.projection.isEmpty()
                                       ? QString()
                                       : QStringLiteral("      \"ows_srs\" %1\n      \"wms_bbox_extended\" \"true\"\n")
                                             .arg(mapString(servedSystems(map.projection)))},
        {QStringLiteral("source"), dataSourceLines(map)},
        // A published table numbers its features itself, as the shapefile's query does.
        {QStringLiteral("featureid"), mapString(map.table ? QStringLiteral("gid") : QLatin1String(kFeatureIdItem))},
        {QStringLiteral("header"), mapString(map.header)},
        {QStringLiteral("body"), mapString(map.body)},
        {QStringLiteral("measures"), measures},
    };
    // One pass over the layout, so a value that looks like a placeholder stays as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-z]+)\\}"));
    const QString layout = QString::fromUtf8(kMapLayout);
    const QHash<QString, QByteArray> items = {
        {QStringLiteral("fields"), fieldLines(map)},
        {QStringLiteral("time"), timeLines(map)},
        {QStringLiteral("classes"), classBlocks(map)},
    };
    QByteArray text;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(layout)) {
        text += layout.mid(done, match.capturedStart() - done).toUtf8();
        text += items.contains(match.captured(1)) ? items.value(match.captured(1))
                                                  : values.value(match.captured(1)).toUtf8();
        done = match.capturedEnd();
    }
    text += layout.mid(done).toUtf8();
    return text;
}

QString pathFromMapFile(const QString& mapFolder, const QString& file)
{
    const QString absoluteFolder = QFileInfo(mapFolder).absoluteFilePath();
    const QString absoluteFile = QFileInfo(file).absoluteFilePath();
    // QDir gives an absolute path back when no relative one exists (another drive).
    return QDir::fromNativeSeparators(QDir(absoluteFolder).relativeFilePath(absoluteFile));
}

void pointExtent(const PointExtent& points, bool geographic, MapDescription& map)
{
    const double minX = points.minX, minY = points.minY, maxX = points.maxX, maxY = points.maxY;
    // A twentieth on every side, and at least about a hundred metres.
    const double least = geographic ? 0.001 : 100.0;
    const double marginX = std::max((maxX - minX) / 20.0, least);
    const double marginY = std::max((maxY - minY) / 20.0, least);
    map.minX = minX - marginX;
    map.maxX = maxX + marginX;
    map.minY = minY - marginY;
    map.maxY = maxY + marginY;
}

MapDescription describeShapeMap(const ShapeJob& job, const ShapeLayout& layout, const WrittenShape& written,
                                const CoordinateSystem& system)
{
    const QString& name = job.name;
    MapDescription map;
    map.name = name;
    map.data = name;
    const QDir templates(job.templatesFolder);
    const auto served = [&](const char* suffix) {
        return pathFromMapFile(job.shapeFolder, templates.filePath(name + QLatin1String(suffix)));
    };
    map.header = served("_Header.html");
    map.body = served("_body.html");
    map.queryPage = served(kQueryPageSuffix);
    map.projection = system.code;
    map.units = system.mapUnits;
    pointExtent(written.points, system.geographic, map);
    map.fields = dbaseFieldNames(layout);
    for (int j = 1; j <= layout.NumericFieldCount && j <= map.fields.size(); ++j)
        map.measures.append({map.fields.at(j - 1), layout.NumericFields(j), layout.NumericUnits(j)});
    if (!map.measures.isEmpty()) {
        map.classField = map.measures.first().field;
        map.classUnit = map.measures.first().unit;
        map.classValues = written.classValues;
    }
    if (layout.DateFieldCount >= 1)
        map.dateField = map.fields.value(dateFieldPosition(layout, 1));

    if (job.kind == ShapeKind::Parameter && !map.measures.isEmpty()) {
        const MeasureField& measure = map.measures.first();
        map.title = measure.unit.isEmpty() ? measure.title : QStringLiteral("%1 [%2]").arg(measure.title, measure.unit);
        map.abstract = QStringLiteral("The samples of %1 in %2, one point per sample, on the day of the sampling.")
                           .arg(map.title, job.systemName);
        for (const QDate& day : written.days)
            map.days << day.toString(Qt::ISODate);
    } else {
        const QDate& day = job.day;
        map.title = day.isValid() ? QStringLiteral("%1 %2").arg(job.campaignTypeName, day.toString(u"dd-MM-yyyy"))
                                  : job.campaignTypeName;
        map.abstract = QStringLiteral("The samples of the campaign %1 in %2, one point per sampling place.")
                           .arg(map.title, job.systemName);
    }
    if (map.title.trimmed().isEmpty())
        map.title = name;
    return map;
}

} // namespace cartolin
