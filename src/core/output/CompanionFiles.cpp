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
                                     const WrittenShape& written)
{
    CoordinateSystem system;
    try {
        system = lookUpCoordinateSystem(chosenCoordinateSystem(choices));
    } catch (const ProjDataMissing&) {
        // The run has warned of it; the shape and its map are still written, the map naming no
        // projection, and there is no .prj rather than a wrong one (an earlier one leaves).
        system = unknownCoordinateSystem(choices.CoordinateType);
    }
    return {{QStringLiteral(".prj"), system.esriWkt},
            {QStringLiteral(".map"), mapFileText(describeShapeMap(name, choices, layout, written, system))}};
}

} // namespace cartolin
