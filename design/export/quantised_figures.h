// The figures of the quantised filter (its taps q 2^-F) beside those of the
// float taps, with what the quantisation costs: one computation and its
// two texts, shared by rrc figures --bits and Python's figures(bits=...).
// No I/O.
#pragma once

#include <string>

#include "design/design.h"
#include "design/export/quantisation_figures.h"
#include "design/export/quantise.h"
#include "design/figures.h"

namespace design::exports {

struct QuantisedFigures {
    Figures floating;       // of the float taps
    Figures fixed;          // of the taps q 2^-F
    Quantised quantised;
    QuantisationFigures cost;
};

// Quantises the design's taps under the request with saturation (so any F
// has figures: a clamped tap is counted in quantised.clamped) and computes
// both sets of figures: ok, or out_of_memory.
Status compute_quantised_figures(const Design& design, QuantiseRequest request, QuantisedFigures& out);

// The float figures' lines (figures_text), then a line naming the
// quantisation, the quantised taps' figures from g(0) on, the SNR and the
// largest error in LSB; each line ended by "\n".
// `named`: the choices when an option named them (figures_text.h).
std::string quantised_figures_text(const QuantisedFigures& figures, const Choices* named = nullptr);

// figures_json of the float taps with one more key, "quantised": the
// figures_json object of the quantised taps followed by bits, frac,
// rounding, clamped, quantisation_snr_db and max_error_lsb. One line.
std::string quantised_figures_json(const QuantisedFigures& figures, const Choices* named = nullptr);

}  // namespace design::exports
