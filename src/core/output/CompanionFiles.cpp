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
                                     const WrittenShape& written, const PostgisSource* published)
{
    CoordinateSystem system;
    try {
        system = lookUpCoordinateSystem(chosenCoordinateSystem(choices));
    } catch (const ProjDataMissing&) {
        // The run has warned of it; the shape and its map are still written, the map naming no
        // projection, and there is no .prj rather than a wrong one (an earlier one leaves).
        system = unknownCoordinateSystem(choices.CoordinateType);
    }
    MapDescription map = describeShapeMap(name, choices, layout, written, system);
    QList<CompanionFile> companions{{QStringLiteral(".prj"), system.esriWkt},
                                    {QStringLiteral(".map"), mapFileText(map)}};
    if (published) {
        map.table = *published;
        map.table->table = name;
        map.table->srid = sridOfCode(system.code);
        companions.append({QStringLiteral("_postgis.map"), mapFileText(map)});
    }
    return companions;
}

} // namespace cartolin
