/*
 * On Windows it returns fixed paths and ignores sampleDatabase; elsewhere it uses sampleDatabase
 * and two folders under the home folder, all with the platform's native separators.
 */
#include "gui/ui/Defaults.h"

#include <QDir>

namespace cartolin {

Defaults platformDefaults([[maybe_unused]] const QString& sampleDatabase)
{
#ifdef Q_OS_WIN
    return {QStringLiteral("D:\\Projectos\\Databases\\Quennhold.mdb"),
            QStringLiteral("D:\\Projectos\\Brinestore_Cartolin\\Shapes"),
            QStringLiteral("D:\\Projectos\\Brinestore_Cartolin\\Templates")};
#else
    const QDir home = QDir::home();
    return {QDir::toNativeSeparators(sampleDatabase),
            QDir::toNativeSeparators(home.filePath(QStringLiteral("Cartolin/Shapes"))),
            QDir::toNativeSeparators(home.filePath(QStringLiteral("Cartolin/Templates")))};
#endif
}

} // namespace cartolin
