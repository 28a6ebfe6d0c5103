// The taps g(-512..512) of one design, centred: a plain record that each
// design owns, so that several designs can be computed at once.
#pragma once

#include <cstdint>

namespace design {

// M*L is at most 512, so a design has at most 512 taps a side.
inline constexpr std::int32_t max_tap_index = 512;
inline constexpr std::int32_t max_taps = 2 * max_tap_index + 1;

struct TapTable {
    // g(k) at value[max_tap_index + k]; zero outside -N..N.
    double value[max_taps];

    double& operator()(std::int32_t k) { return value[max_tap_index + k]; }
    double operator()(std::int32_t k) const { return value[max_tap_index + k]; }
    // g(0), from which the response's cosine sum reads g(1..N).
    const double* centre() const { return value + max_tap_index; }
};

}  // namespace design
