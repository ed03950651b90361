#include "core/output/CompanionFiles.h"

#include "core/job/ShapeJob.h"
#include "core/output/CoordinateSystems.h"
#include "core/output/MapFile.h"

namespace cartolin {

QString chosenCoordinateSystem(const ShapeJob& job)
{
    return job.coordinateSystemCode.isEmpty() ? defaultCoordinateSystem(job.coordinates) : job.coordinateSystemCode;
}

QList<CompanionFile> shapeCompanions(const ShapeJob& job, const ShapeLayout& layout, const WrittenShape& written,
                                     const PostgisSource* published)
{
    CoordinateSystem system;
    try {
        system = lookUpCoordinateSystem(chosenCoordinateSystem(job));
    } catch (const ProjDataMissing&) {
        // The run has warned of it; the shape and its map are still written, the map naming no
        // projection, and there is no .prj rather than a wrong one (an earlier one leaves).
        system = unknownCoordinateSystem(job.coordinates);
    }
    MapDescription map = describeShapeMap(job, layout, written, system);
    QList<CompanionFile> companions{{QStringLiteral(".prj"), system.esriWkt},
                                    {QStringLiteral(".map"), mapFileText(map)}};
    if (published) {
        map.table = *published;
        map.table->table = job.name;
        map.table->srid = sridOfCode(system.code);
        companions.append({QStringLiteral("_postgis.map"), mapFileText(map)});
    }
    return companions;
}

} // namespace cartolin
