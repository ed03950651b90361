#include "gui/run/CoordinateSettings.h"

#include "core/basics/ShapeKinds.h"

#include <QSettings>

namespace cartolin {

QMap<QString, QString> coordinateSystemSettings()
{
    QSettings settings(QStringLiteral("Cartolin"), QStringLiteral("Cartolin"));
    settings.beginGroup(QStringLiteral("CoordinateSystems"));
    QMap<QString, QString> systems;
    for (const QString& kind : {coordinatesMilitary(), coordinatesNormal()}) {
        const QString code = settings.value(kind).toString().trimmed();
        if (!code.isEmpty())
            systems.insert(kind, code);
    }
    return systems;
}

} // namespace cartolin
