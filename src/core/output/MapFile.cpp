#include "core/output/MapFile.h"

#include "core/gathering/ShapeLayout.h"
#include "core/output/CoordinateSystems.h"
#include "core/output/MapfileText.h"
#include "core/output/PointExtent.h"
#include "core/wizard/Choices.h"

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

// The systems a WMS client may ask for: the shape's own, WGS 84 and web Mercator.
QString servedSystems(const QString& code)
{
    QStringList systems;
    if (code.startsWith(QLatin1String("EPSG:"), Qt::CaseInsensitive))
        systems << code.toUpper();
    for (const QString& other : {QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:3857")})
        if (!systems.contains(other))
            systems << other;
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

// The whole map: the templates answer queries and WMS GetFeatureInfo in HTML, WMS and WFS are
// served with every attribute, and each measured field keeps its title and unit for map readers.
const char* const kMapLayout = R"(# The points of shape {comment}, for MapServer. Written by Cartolin.
MAP
  NAME {name}
  STATUS ON
  SIZE 800 800
  EXTENT {extent}
  UNITS {units}
  IMAGECOLOR 255 255 255
  IMAGETYPE png
{mapprojection}  WEB
    METADATA
      "ows_title" {name}
{served}      "ows_enable_request" "*"
      "wms_feature_info_mime_type" "text/html"
    END
  END
  SYMBOL
    NAME "point"
    TYPE ELLIPSE
    FILLED TRUE
    POINTS 1 1 END
  END
  LAYER
    NAME {name}
    TYPE POINT
    STATUS ON
    DATA {data}
    ENCODING "CP1252"
    HEADER {header}
    TEMPLATE {body}
    TOLERANCE 6
    TOLERANCEUNITS PIXELS
{layerprojection}    METADATA
      "ows_title" {name}
      "wms_include_items" "all"
      "gml_include_items" "all"
      "gml_types" "auto"
{measures}    END
    CLASS
      NAME {name}
      STYLE
        SYMBOL "point"
        SIZE 8
        COLOR 31 120 180
        OUTLINECOLOR 0 0 0
      END
    END
  END
END
)";

QByteArray mapFileText(const MapDescription& map)
{
    QString measures;
    for (const MeasureField& measure : map.measures)
        measures += QStringLiteral("      %1 %2\n      %3 %4\n")
                        .arg(mapString(titleKey(measure.field)), mapString(measure.title),
                             mapString(unitKey(measure.field)), mapString(measure.unit));
    const QHash<QString, QString> values = {
        {QStringLiteral("comment"), mapComment(map.name)},
        {QStringLiteral("name"), mapString(map.name)},
        {QStringLiteral("extent"),
         QStringList{number(map.minX), number(map.minY), number(map.maxX), number(map.maxY)}.join(QLatin1Char(' '))},
        {QStringLiteral("units"), map.units}, // a keyword of our own ("METERS"), no text from the database
        {QStringLiteral("mapprojection"), projectionBlock(map.projection, 2)},
        {QStringLiteral("layerprojection"), projectionBlock(map.projection, 4)},
        {QStringLiteral("served"),
         map.projection.isEmpty()
             ? QString()
             : QStringLiteral("      \"ows_srs\" %1\n").arg(mapString(servedSystems(map.projection)))},
        {QStringLiteral("data"), mapString(map.data)},
        {QStringLiteral("header"), mapString(map.header)},
        {QStringLiteral("body"), mapString(map.body)},
        {QStringLiteral("measures"), measures},
    };
    // One pass over the layout, so a value that looks like a placeholder stays as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-z]+)\\}"));
    const QString layout = QString::fromUtf8(kMapLayout);
    QString text;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(layout)) {
        text += layout.mid(done, match.capturedStart() - done) + values.value(match.captured(1));
        done = match.capturedEnd();
    }
    text += layout.mid(done);
    return text.toUtf8();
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

MapDescription describeShapeMap(const QString& name, const Choices& choices, const ShapeLayout& layout,
                                const PointExtent& points, const CoordinateSystem& system)
{
    MapDescription map;
    map.name = name;
    map.data = name;
    const QDir templates(choices.TemplatesFolder);
    map.header = pathFromMapFile(choices.ShapeFolder, templates.filePath(name + QStringLiteral("_Header.html")));
    map.body = pathFromMapFile(choices.ShapeFolder, templates.filePath(name + QStringLiteral("_body.html")));
    map.projection = system.code;
    map.units = system.mapUnits;
    pointExtent(points, system.geographic, map);
    const QStringList fields = dbaseFieldNames(layout);
    for (int j = 1; j <= layout.NumericFieldCount && j <= fields.size(); ++j)
        map.measures.append({fields.at(j - 1), layout.NumericFields(j), layout.NumericUnits(j)});
    return map;
}

} // namespace cartolin
