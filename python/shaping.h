// Design.shape and Design.matched.
#pragma once

#include "python/design_object.h"

namespace rrcpy {

void bind_shaping(py::class_<DesignObject>& design_class);

}  // namespace rrcpy
