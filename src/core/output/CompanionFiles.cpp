#include "core/output/CompanionFiles.h"

#include "core/output/CoordinateSystems.h"
#include "core/output/MapFile.h"
#include "core/wizard/Choices.h"

namespace cartolin {

QString chosenCoordinateSystem(const Choices& choices)
{
    return choices.CoordinateSystemCode.isEmpty() ? defaultCoordinateSystem(choices.CoordinateType)
                                                  : choices.CoordinateSystemCode;
}

QList<CompanionFile> shapeCompanions(const QString& name, const Choices& choices, const ShapeLayout& layout,
                                     const PointExtent& points)
{
    const CoordinateSystem system = lookUpCoordinateSystem(chosenCoordinateSystem(choices));
    return {{QStringLiteral(".prj"), system.esriWkt},
            {QStringLiteral(".map"), mapFileText(describeShapeMap(name, choices, layout, points, system))}};
}

} // namespace cartolin
