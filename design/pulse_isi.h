// The intersymbol interference of a pulse by itself, for the full shape:
// a raised cosine needs no matched filter to be Nyquist. No I/O.
#pragma once

#include <cstdint>
#include <span>

#include "design/figures.h"

namespace design {

// Replaces the ISI figures of `figures` with those of the taps g(-N..N)
// themselves, sampled every M taps from the centre, both sides, the centre
// left out: 20 log10(max |g(kM)| / |g(0)|) and 10 log10(sum g(kM)^2 / g(0)^2)
// (k ascending); sets isi_of_pulse. Absent when every such sample is zero.
void pulse_intersymbol_interference(std::span<const double> taps, std::int32_t M, Figures& figures);

}  // namespace design
