// Runs a scope under the program's floating-point mode (flush-to-zero,
// denormals-are-zero, exceptions masked) and gives the previous mode back,
// so that other checks in the same process are unaffected.
#pragma once

#include <xmmintrin.h>

#include "platform/platform.h"

namespace test_support {

class ProgramFloatingPointMode {
public:
    ProgramFloatingPointMode() : saved_(_mm_getcsr()) { platform::set_floating_point_mode(); }
    ~ProgramFloatingPointMode() { _mm_setcsr(saved_); }
    ProgramFloatingPointMode(const ProgramFloatingPointMode&) = delete;
    ProgramFloatingPointMode& operator=(const ProgramFloatingPointMode&) = delete;

private:
    unsigned saved_;
};

}  // namespace test_support
