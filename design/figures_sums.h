// The figures that are sums over the taps, each formed exactly enough that
// rounding the final ratio is the only error that shows: the DC gain, the
// tap energy and the matched pair's samples as double-double sums of exact
// products (error-free transformations), the ratios in double-double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "design/double_double_math.h"
#include "design/storage.h"

namespace design {

struct TapSums {
    dd::Pair dc_gain;     // sum of g(k)
    dd::Pair tap_energy;  // sum of g(k)^2
};

TapSums tap_sums(std::span<const double> taps);

struct MatchedPairSamples {
    dd::Pair centre;         // p(0)
    dd::Pair largest;        // max |p(k M)| over k != 0
    dd::Pair sum_of_squares; // sum of p(k M)^2 over k != 0
};

// Working storage: every tap and its Veltkamp halves, sized by size_for.
struct TapHalves {
    Storage<double> value;
    Storage<double> hi;
    Storage<double> lo;

    // Sized for `count` taps; false without the memory.
    bool size_for(std::size_t count) { return value.resize(count) && hi.resize(count) && lo.resize(count); }
};

// The taps convolved with themselves, p(s) = sum over i of g(i) g(s - i),
// at s = k M, both sides (p is even: each side's sum counted twice);
// `halves` sized for the taps.
MatchedPairSamples matched_pair_samples(std::span<const double> taps, std::int32_t M, TapHalves& halves);

}  // namespace design
