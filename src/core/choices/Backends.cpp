#include "choices/Backends.h"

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
    if (path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".accdb"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

// Placeholders until the Access and PostgreSQL backends land.
void openAccessCopy(Database&, const QString& path, const std::function<void(int, int)>&)
{
    throw Error(QStringLiteral("Cannot open '%1': Access files are not supported yet.").arg(path));
}

void openPostgres(Database&, const QString&)
{
    throw Error(QStringLiteral("Cannot open the PostgreSQL database: not supported yet."));
}

} // namespace cartolin
