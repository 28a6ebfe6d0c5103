// The design's constants. Each is a single-precision literal that the
// arithmetic uses widened to double, so the values that enter the
// computation are the nearest floats, not the exact mathematical numbers.
#pragma once

namespace design {

inline constexpr float PI = 3.14159265f;
inline constexpr float PI4 = 0.785398163f;  // pi/4
inline constexpr float TWOPI = 6.28318531f;
// The Hamming window 0.54 + 0.46 cos(...).
inline constexpr float WINDOW_BASE = 0.54f;
inline constexpr float WINDOW_SWING = 0.46f;
// Tolerance of the test for the pulse's removable singularity.
inline constexpr float EPS = 1e-9f;

static_assert(static_cast<double>(PI) == 3.1415927410125732);
static_assert(static_cast<double>(PI4) == 0.7853981852531433);
static_assert(static_cast<double>(TWOPI) == 6.2831854820251465);
static_assert(static_cast<double>(WINDOW_BASE) == 0.5400000214576721);
static_assert(static_cast<double>(WINDOW_SWING) == 0.46000000834465027);
static_assert(static_cast<double>(EPS) == 9.999999717180685e-10);

}  // namespace design
