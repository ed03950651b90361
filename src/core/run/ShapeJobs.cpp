/*
 * Builds the job of one shape from the wizard's 1-based lists in Choices, throwing Error before
 * anything is written when a list is too short for shape i.
 */
#include "core/run/ShapeJobs.h"

#include "core/basics/Error.h"
#include "core/wizard/Choices.h"

namespace cartolin {

ShapeJob shapeJob(const Choices& choices, int i)
{
    const int count = static_cast<int>(choices.ShapeNames.count());
    if (i < 1 || i > count || choices.ShapeNames(i).isEmpty())
        throw Error(QStringLiteral("Shape %1 has no name; nothing was written.").arg(i));
    ShapeJob job;
    job.number = i;
    job.count = count;
    job.name = choices.ShapeNames(i);
    job.kind = choices.ShapeKind;
    job.systemName = choices.SystemName;
    job.promoters = choices.Promoters.toList();
    // Campaigns need a day for shape i, other kinds a parameter id and name; with 3 names and 2
    // days, shape 3 throws, and count stays the number of names.
    if (job.kind == ShapeKind::Campaign) {
        if (i > choices.Days.count())
            throw Error(QStringLiteral("There is no day for shape %1.").arg(i));
        job.campaignTypeName = choices.CampaignTypeName;
        job.day = choices.Days(i);
    } else {
        if (i > choices.ParameterIDs.count())
            throw Error(QStringLiteral("There is no parameter for shape %1.").arg(i));
        if (i > choices.ParameterNames.count())
            throw Error(QStringLiteral("There is no parameter name for shape %1.").arg(i));
        job.parameterId = choices.ParameterIDs(i);
        job.parameterName = choices.ParameterNames(i);
    }
    return job;
}

} // namespace cartolin
