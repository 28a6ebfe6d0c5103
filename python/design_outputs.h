// The methods of a Design that give files, figures and fixed-point taps.
#pragma once

#include "python/design_object.h"

namespace rrcpy {

void bind_outputs(py::class_<DesignObject>& design_class);

}  // namespace rrcpy
