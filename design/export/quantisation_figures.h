// What the quantisation costs: the float taps' energy over the energy of
// the error, and the largest error in units of the last place. No I/O.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "design/export/quantise.h"

namespace design::exports {

struct QuantisationFigures {
    // 10 log10(sum g^2 / sum (g - q 2^-F)^2), both sums over the taps in
    // order; none when the error is zero (the taps are exact at F).
    std::optional<double> snr_db;
    // The largest |q - g 2^F|: at most 1/2 when rounding to nearest, below 1
    // otherwise, more where a tap was clamped.
    double max_error_lsb = 0.0;
};

QuantisationFigures quantisation_figures(std::span<const double> taps, const Quantised& quantised);

// The quantised filter's taps as doubles, q 2^-F (exact).
std::vector<double> quantised_taps(const Quantised& quantised);

}  // namespace design::exports
