#include "output/CompanionFiles.h"

#include "choices/Choices.h"
#include "output/CoordinateSystems.h"
#include "output/MapFile.h"

namespace cartolin {

QString chosenCoordinateSystem(const Choices& choices)
{
    return choices.CoordinateSystemCode.isEmpty() ? defaultCoordinateSystem(choices.CoordinateType)
                                                  : choices.CoordinateSystemCode;
}

QList<CompanionFile> shapeCompanions(const QString& name, const Choices& choices, const ShapeTable& table)
{
    const CoordinateSystem system = lookUpCoordinateSystem(chosenCoordinateSystem(choices));
    return {{QStringLiteral(".prj"), system.esriWkt},
            {QStringLiteral(".map"), mapFileText(describeShapeMap(name, choices, table, system))}};
}

} // namespace cartolin
