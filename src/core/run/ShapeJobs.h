#pragma once

#include "core/job/ShapeJob.h"

namespace cartolin {

struct Choices;

// The job of shape i (from 1) of the wizard's choices: its name, kind, system, promoters and its
// day or parameter. Where its points are placed and its files go are the run's to set. Throws Error
// when the choices hold no shape i.
ShapeJob shapeJob(const Choices& choices, int i);

} // namespace cartolin
