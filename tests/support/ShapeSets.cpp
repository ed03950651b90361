/*
 * Checks, for tests, that a run left a shape set whole and left no staged files behind.
 * shapeSetProblem first looks for every expected file of the shape and its templates, then opens
 * the .shp/.shx and the .dbf with shapelib and compares their counts. stagedLeftovers scans
 * folders for names that hold '~' or '#'.
 */
#include "ShapeSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <shapefil.h>

namespace cartolin::test {

QString shapeSetProblem(const QString& shapes, const QString& templates, const QString& name)
{
    QStringList missing;
    // Each missing part is collected rather than returned at once, so one message names all absent
    // files.
    for (const char* suffix : {".shp", ".shx", ".dbf", ".cpg", ".prj", ".map"})
        if (!QFileInfo(QDir(shapes).filePath(name + QLatin1String(suffix))).isFile())
            missing << name + QLatin1String(suffix);
    for (const char* suffix : {"_Header.html", "_body.html", "_query.html"})
        if (!QFileInfo(QDir(templates).filePath(name + QLatin1String(suffix))).isFile())
            missing << name + QLatin1String(suffix);
    if (!missing.isEmpty())
        return QStringLiteral("missing ") + missing.join(QStringLiteral(", "));

    const QByteArray base = QFile::encodeName(QDir(shapes).filePath(name));
    // shapelib takes the base path without a suffix and finds the .shp and .shx beside it itself.
    SHPHandle shp = SHPOpen(base.constData(), "rb");
    if (!shp)
        return QStringLiteral("shapelib cannot read %1.shp/.shx").arg(name);
    int points = -1;
    SHPGetInfo(shp, &points, nullptr, nullptr, nullptr);
    SHPClose(shp);
    DBFHandle dbf = DBFOpen(base.constData(), "rb");
    if (!dbf)
        return QStringLiteral("shapelib cannot read %1.dbf").arg(name);
    const int records = DBFGetRecordCount(dbf);
    DBFClose(dbf);
    const qint64 shxSize = QFileInfo(QDir(shapes).filePath(name + QStringLiteral(".shx"))).size();
    // A .shx is a 100-byte header plus 8 bytes per record, so 3 points need a 124-byte index. Zero
    // points also counts as a problem.
    if (points < 1 || records != points || shxSize != 100 + 8 * qint64(points))
        return QStringLiteral("%1: %2 point(s), %3 record(s), .shx of %4 bytes")
            .arg(name)
            .arg(points)
            .arg(records)
            .arg(shxSize);
    return {};
}

QStringList stagedLeftovers(const QStringList& folders)
{
    QStringList found;
    // Hidden files are included, so a leftover whose name starts with a dot is still found.
    for (const QString& folder : folders)
        for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            if (file.contains(QLatin1Char('~')) || file.contains(QLatin1Char('#')))
                found << QDir(folder).filePath(file);
    return found;
}

} // namespace cartolin::test
