#include "preview/ShapeReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <shapefil.h>

namespace cartolin::preview {

namespace {

struct ShpCloser {
    void operator()(SHPInfo* handle) const { SHPClose(handle); }
};
struct DbfCloser {
    void operator()(DBFInfo* handle) const { DBFClose(handle); }
};
struct ObjectDestroyer {
    void operator()(SHPObject* object) const { SHPDestroyObject(object); }
};

// shapelib reports a file it cannot open on stderr; the caller says so in its own words.
void keepQuiet(const char*) {}

SAHooks quietHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = keepQuiet;
    return hooks;
}

bool isMissing(double value)
{
    return std::abs(value - kMissingValue) < 1e-9;
}

// 'A', 'PROF.MAX.': names that end in a full stop stay apart from the sentence's own.
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << u'\'' + name + u'\'';
    return quoted.join(QStringLiteral(", "));
}

QString companion(const QString& shpPath, const QString& extension)
{
    const QFileInfo info(shpPath);
    return info.dir().filePath(info.completeBaseName() + extension);
}

// Only a regular file (or a link to one) is opened: a pipe with no writer would block the
// reading for ever, and a folder or a device is no part of a shape. Both spellings of the
// extension are checked, as shapelib tries both.
void refuseUnlessRegular(const QString& shpPath, const QString& extension)
{
    for (const QString& spelling : {extension, extension.toUpper()}) {
        const QString path = companion(shpPath, spelling);
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            throw PreviewError(
                QStringLiteral("Cannot read '%1': it is not a regular file but %2.")
                    .arg(QDir::toNativeSeparators(path),
                         info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a pipe, a device or a socket")));
    }
}

QByteArray readIfPresent(const QString& shpPath, const QString& extension)
{
    refuseUnlessRegular(shpPath, extension);
    QFile file(companion(shpPath, extension));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The title and unit the map file keeps for a field ("cartolin_title_TEMP" "..."). The map file
// writes a backslash as \\ and a double quote as \" inside its strings; other text stays as it is.
QString mapMetadata(const QString& mapText, const QString& key)
{
    const QRegularExpression line(
        QStringLiteral("\"%1\" \"((?:[^\"\\\\]|\\\\.)*)\"").arg(QRegularExpression::escape(key)));
    const QString escaped = line.match(mapText).captured(1);
    QString text;
    for (qsizetype k = 0; k < escaped.size(); ++k) {
        if (escaped[k] == u'\\' && k + 1 < escaped.size() && (escaped[k + 1] == u'\\' || escaped[k + 1] == u'"'))
            ++k;
        text += escaped[k];
    }
    return text;
}

} // namespace

int PreviewShape::missingValues() const
{
    int count = 0;
    for (const PreviewPoint& point : points)
        count += point.missingValue && !point.missingCoordinates ? 1 : 0;
    return count;
}

int PreviewShape::missingCoordinates() const
{
    int count = 0;
    for (const PreviewPoint& point : points)
        count += point.missingCoordinates && !point.nonFiniteCoordinates ? 1 : 0;
    return count;
}

int PreviewShape::nonFiniteCoordinates() const
{
    int count = 0;
    for (const PreviewPoint& point : points)
        count += point.nonFiniteCoordinates ? 1 : 0;
    return count;
}

int PreviewShape::drawnPoints() const
{
    return int(points.size()) - missingCoordinates() - nonFiniteCoordinates();
}

QString PreviewShape::leftOutText() const
{
    QStringList parts;
    if (const int standIns = missingCoordinates(); standIns > 0)
        parts << QStringLiteral("%1 with the -99.99 stand-in for coordinates").arg(standIns);
    if (const int nonFinite = nonFiniteCoordinates(); nonFinite > 0)
        parts << QStringLiteral("%1 whose coordinates are not finite numbers").arg(nonFinite);
    return parts.join(QStringLiteral(" and "));
}

QString PreviewShape::nothingToDraw() const
{
    if (points.isEmpty())
        return QStringLiteral("'%1' holds no points: there is nothing to draw.").arg(name);
    if (drawnPoints() > 0)
        return {};
    if (nonFiniteCoordinates() == points.size())
        return QStringLiteral("No point of '%1' can be drawn: none of its %2 point(s) has finite coordinates.")
            .arg(name)
            .arg(points.size());
    return QStringLiteral("No point of '%1' can be drawn: of its %2 point(s), %3.")
        .arg(name)
        .arg(points.size())
        .arg(leftOutText());
}

int PreviewShape::deepestStack() const
{
    qsizetype deepest = 0;
    for (const PointStack& stack : stacks)
        deepest = std::max(deepest, stack.samples.size());
    return int(deepest);
}

QList<PointStack> stackPoints(const QList<PreviewPoint>& points)
{
    QList<PointStack> stacks;
    QHash<std::pair<double, double>, qsizetype> at;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const PreviewPoint& point = points[i];
        if (point.missingCoordinates)
            continue;
        const auto key = std::make_pair(point.position.x(), point.position.y());
        auto found = at.constFind(key);
        if (found == at.cend()) {
            found = at.insert(key, stacks.size());
            stacks.append(PointStack{point.position, {}, -1});
        }
        stacks[*found].samples << int(i);
    }
    for (PointStack& stack : stacks) {
        // A stable sort keeps the record order of samples of one day; undated ones come first.
        std::stable_sort(stack.samples.begin(), stack.samples.end(),
                         [&points](int a, int b) { return points[a].date < points[b].date; });
        for (int sample : stack.samples)
            if (!points[sample].missingValue)
                stack.shown = sample;
    }
    return stacks;
}

// A number of the table as its text says, with a decimal point whatever the reader's locale:
// shapelib reads with the C library, which a decimal-comma locale makes read "10.4" as 10. A
// decimal comma, as writers under such a locale leave it, is read too; text that is no number, such
// as the stars of a value too wide for its field, is not a number.
static double numberAt(DBFHandle dbf, int record, int field)
{
    QByteArray text = QByteArray(DBFReadStringAttribute(dbf, record, field)).trimmed();
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok && text.count(',') == 1)
        value = text.replace(',', '.').toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

PreviewShape readPreviewShape(const QString& shpPath, const QString& field)
{
    // Every file shapelib opens: the points, their index, the table and the table's code page.
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        refuseUnlessRegular(shpPath, QLatin1String(extension));
    const QByteArray encoded = QFile::encodeName(shpPath);
    SAHooks hooks = quietHooks();
    const std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpenLL(encoded.constData(), "rb", &hooks));
    if (!shp)
        throw PreviewError(QStringLiteral("Could not read the shapefile '%1'.").arg(QDir::toNativeSeparators(shpPath)));
    const std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL(encoded.constData(), "rb", &hooks));
    if (!dbf)
        throw PreviewError(
            QStringLiteral("Could not read the attribute table of '%1'.").arg(QDir::toNativeSeparators(shpPath)));
    int entities = 0;
    int type = 0;
    SHPGetInfo(shp.get(), &entities, &type, nullptr, nullptr);
    if (type != SHPT_POINT)
        throw PreviewError(QStringLiteral("'%1' is not a point shapefile.").arg(QDir::toNativeSeparators(shpPath)));
    if (DBFGetRecordCount(dbf.get()) != entities)
        throw PreviewError(QStringLiteral("The attribute table of '%1' has %2 records for %3 points.")
                               .arg(QDir::toNativeSeparators(shpPath))
                               .arg(DBFGetRecordCount(dbf.get()))
                               .arg(entities));

    PreviewShape shape;
    shape.name = QFileInfo(shpPath).completeBaseName();
    int nameField = -1;
    int valueField = -1;
    int dateField = -1;
    for (int k = 0; k < DBFGetFieldCount(dbf.get()); ++k) {
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        const DBFFieldType kind = DBFGetFieldInfo(dbf.get(), k, fieldName, nullptr, nullptr);
        const QString name = QString::fromLatin1(fieldName);
        if (kind == FTDouble || kind == FTInteger) {
            shape.numericFields << name;
            if (valueField < 0 && (field.isEmpty() || name.compare(field, Qt::CaseInsensitive) == 0)) {
                valueField = k;
                shape.field = name;
            }
        } else if (kind == FTString && (nameField < 0 || name == QLatin1String("PONTO"))) {
            nameField = k;
        } else if (kind == FTDate && (dateField < 0 || name == QLatin1String("DATA"))) {
            dateField = k;
        }
    }
    if (valueField < 0)
        throw PreviewError(shape.numericFields.isEmpty()
                               ? QStringLiteral("'%1' has no numeric field to draw.").arg(shape.name)
                               : QStringLiteral("'%1' has no numeric field '%2'; it has %3.")
                                     .arg(shape.name, field, quotedList(shape.numericFields)));

    const QString map = QString::fromUtf8(readIfPresent(shpPath, QStringLiteral(".map")));
    shape.title = mapMetadata(map, QStringLiteral("cartolin_title_") + shape.field);
    if (shape.title.isEmpty())
        shape.title = shape.field;
    shape.unit = mapMetadata(map, QStringLiteral("cartolin_unit_") + shape.field);
    shape.geographic = readIfPresent(shpPath, QStringLiteral(".prj")).startsWith("GEOGCS[");

    QStringDecoder windows1252("windows-1252");
    // A shape names a few dozen points many times over: each name is decoded once and shared.
    QHash<QByteArray, QString> names;
    for (int i = 0; i < entities; ++i) {
        const std::unique_ptr<SHPObject, ObjectDestroyer> object(SHPReadObject(shp.get(), i));
        if (!object || object->nVertices < 1)
            throw PreviewError(QStringLiteral("Point %1 of '%2' cannot be read.").arg(i + 1).arg(shape.name));
        PreviewPoint point;
        point.position = QPointF(object->padfX[0], object->padfY[0]);
        point.nonFiniteCoordinates = !std::isfinite(point.position.x()) || !std::isfinite(point.position.y());
        point.missingCoordinates =
            point.nonFiniteCoordinates || isMissing(point.position.x()) || isMissing(point.position.y());
        point.missingValue = DBFIsAttributeNULL(dbf.get(), i, valueField);
        point.value = point.missingValue ? kMissingValue : numberAt(dbf.get(), i, valueField);
        // A value that is no finite number has no place on the scale either.
        point.missingValue = point.missingValue || isMissing(point.value) || !std::isfinite(point.value);
        if (nameField >= 0) {
            const QByteArray raw(DBFReadStringAttribute(dbf.get(), i, nameField));
            auto known = names.constFind(raw);
            if (known == names.cend())
                known = names.insert(
                    raw, (windows1252.isValid() ? QString(windows1252(raw)) : QString::fromLatin1(raw)).trimmed());
            point.name = *known;
        }
        if (dateField >= 0 && !DBFIsAttributeNULL(dbf.get(), i, dateField))
            point.date = QDate::fromString(QString::fromLatin1(DBFReadStringAttribute(dbf.get(), i, dateField)),
                                           QStringLiteral("yyyyMMdd"));
        shape.points << point;
    }
    shape.stacks = stackPoints(shape.points);
    return shape;
}

} // namespace cartolin::preview
