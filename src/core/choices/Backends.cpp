/*
 * Tells PostgreSQL URIs and Access files apart from other sources by text alone or by a short
 * read. It opens an Access file as a working copy by handing it, with the progress callback, to
 * readAccessWorkingCopy.
 */
#include "choices/Backends.h"

#include "choices/AccessCopy.h"
#include "choices/Database.h"
#include "choices/Error.h"

#include <QFile>

namespace cartolin {

bool isPostgresUri(const QString& source)
{
    return source.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           source.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

bool looksLikeAccessFile(const QString& path)
{
    // A name ending in .mdb or .accdb is enough without opening the file. Any other file counts
    // only if it can be read and bytes 4 to 18 of its first 32 are one of the two signatures, so a
    // short file never matches.
    if (path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".accdb"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

void openAccessCopy(Database& database, const QString& path, const std::function<void(int, int)>& progress)
{
    readAccessWorkingCopy(database, path, progress);
}

void openPostgres(Database&, const QString&)
{
    throw Error(QStringLiteral("Cannot open the PostgreSQL database: not supported yet."));
}

} // namespace cartolin
