/*
 * Reads the user's coordinate system code for each of the Military and Normal kinds from Qt's
 * settings, and returns only the kinds that hold a non-blank code.
 */
#include "gui/run/CoordinateSettings.h"

#include "core/basics/ShapeKinds.h"

#include <QSettings>

namespace cartolin {

QMap<CoordinateKind, QString> coordinateSystemSettings()
{
    QSettings settings(QStringLiteral("Cartolin"), QStringLiteral("Cartolin"));
    settings.beginGroup(QStringLiteral("CoordinateSystems"));
    QMap<CoordinateKind, QString> systems;
    for (const CoordinateKind kind : {CoordinateKind::Military, CoordinateKind::Normal}) {
        const QString code = settings.value(settingName(kind)).toString().trimmed();
        // A blank or all-space value leaves that kind out of the map rather than storing an empty
        // code.
        if (!code.isEmpty())
            systems.insert(kind, code);
    }
    return systems;
}

} // namespace cartolin
