#include "preview/ShapeReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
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

bool isMissing(double value)
{
    return std::abs(value - kMissingValue) < 1e-9;
}

QString companion(const QString& shpPath, const char* extension)
{
    const QFileInfo info(shpPath);
    return info.dir().filePath(info.completeBaseName() + QLatin1String(extension));
}

QByteArray readIfPresent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The title and unit the map file keeps for a field ("cartolin_title_TEMP" "...").
QString mapMetadata(const QString& mapText, const QString& key)
{
    const QRegularExpression line(QStringLiteral("\"%1\" \"([^\"\\n]*)\"").arg(QRegularExpression::escape(key)));
    return line.match(mapText).captured(1);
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
        count += point.missingCoordinates ? 1 : 0;
    return count;
}

PreviewShape readPreviewShape(const QString& shpPath, const QString& field)
{
    const QByteArray encoded = QFile::encodeName(shpPath);
    const std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpen(encoded.constData(), "rb"));
    if (!shp)
        throw PreviewError(QStringLiteral("Could not read the shapefile '%1'.").arg(QDir::toNativeSeparators(shpPath)));
    const std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpen(encoded.constData(), "rb"));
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
        }
    }
    if (valueField < 0)
        throw PreviewError(shape.numericFields.isEmpty()
                               ? QStringLiteral("'%1' has no numeric field to draw.").arg(shape.name)
                               : QStringLiteral("'%1' has no numeric field '%2'; it has %3.")
                                     .arg(shape.name, field, shape.numericFields.join(QStringLiteral(", "))));

    const QString map = QString::fromUtf8(readIfPresent(companion(shpPath, ".map")));
    shape.title = mapMetadata(map, QStringLiteral("cartolin_title_") + shape.field);
    if (shape.title.isEmpty())
        shape.title = shape.field;
    shape.unit = mapMetadata(map, QStringLiteral("cartolin_unit_") + shape.field);
    shape.geographic = readIfPresent(companion(shpPath, ".prj")).startsWith("GEOGCS[");

    QStringDecoder windows1252("windows-1252");
    // A shape names a few dozen points many times over: each name is decoded once and shared.
    QHash<QByteArray, QString> names;
    for (int i = 0; i < entities; ++i) {
        const std::unique_ptr<SHPObject, ObjectDestroyer> object(SHPReadObject(shp.get(), i));
        if (!object || object->nVertices < 1)
            throw PreviewError(QStringLiteral("Point %1 of '%2' cannot be read.").arg(i + 1).arg(shape.name));
        PreviewPoint point;
        point.position = QPointF(object->padfX[0], object->padfY[0]);
        point.missingCoordinates = isMissing(point.position.x()) || isMissing(point.position.y());
        point.missingValue = DBFIsAttributeNULL(dbf.get(), i, valueField);
        point.value = point.missingValue ? kMissingValue : DBFReadDoubleAttribute(dbf.get(), i, valueField);
        point.missingValue = point.missingValue || isMissing(point.value);
        if (nameField >= 0) {
            const QByteArray raw(DBFReadStringAttribute(dbf.get(), i, nameField));
            auto known = names.constFind(raw);
            if (known == names.cend())
                known = names.insert(
                    raw, (windows1252.isValid() ? QString(windows1252(raw)) : QString::fromLatin1(raw)).trimmed());
            point.name = *known;
        }
        shape.points << point;
    }
    return shape;
}

} // namespace cartolin::preview
