// The design's figures, defined on the continuous amplitude response
//     H(f) = g(0) + 2 S(f),   S(f) = sum over j = 1..N of g(j) cos(j x),
//     x = 2 pi f T / M
// of the exact taps, taken as an exact real function of a real f (2 pi, the
// product and the quotient exact), and on the matched pair (the taps
// convolved with themselves). The level is 20 log10|H(f) / H(0)|. Each
// figure is its definition's value to within 1e-15 (relative, or absolute
// in dB where it is below 1 in magnitude): the sums are compensated, the
// deciding values of H are evaluated in double-double with crmath's
// double-double cosine, and the ratios go through our log10 once. How the
// response is searched, and why no lobe can be missed: response_search.cpp.
// Plain procedures on the taps; no I/O, no threads, no process-wide state.
#pragma once

#include <cstdint>
#include <span>

#include "design/design.h"

namespace design {

// A figure that may have no value; `reason` says why when it has none.
struct Figure {
    bool present = false;
    double value = 0.0;
    const char* reason = "";
};

struct Figures {
    // The design's values as the design uses them.
    float FS = 0.0f;
    std::int32_t M = 0;
    std::int32_t L = 0;
    float ALPHA = 0.0f;
    std::int64_t taps = 0;  // 2N+1
    double g0 = 0.0;
    double dc_gain = 0.0;     // sum of g(k), compensated (the exact sum rounded)
    double tap_energy = 0.0;  // sum of g(k)^2, compensated (likewise)
    // (M FS/2) tap_energy / dc_gain^2: the one-sided noise-equivalent bandwidth.
    Figure noise_bandwidth;
    // The lowest f > 0 where the level falls to -3 dB, searched up to M FS/2.
    Figure minus3db_frequency;
    // The highest minus the lowest level on [0, (1 - ALPHA) FS/2].
    Figure passband_ripple_db;
    // Minus the highest level on [(1 + ALPHA) FS/2, M FS/2].
    Figure stopband_attenuation_db;
    // Minus the highest level beyond the first null (the first local
    // minimum of |H|) above (1 + ALPHA) FS/2.
    Figure sidelobe_attenuation_db;
    // The matched pair p sampled every M samples from its centre, both
    // sides, the centre left out: 20 log10(max |p(kM)| / |p(0)|) and
    // 10 log10(sum p(kM)^2 / p(0)^2).
    Figure isi_peak_db;
    Figure isi_total_db;
    // For the full shape (a raised cosine, a Nyquist pulse by itself) the
    // two figures above are the pulse's own samples g(kM) against g(0),
    // not the matched pair's; then this is true.
    bool isi_of_pulse = false;
};

// The figures of the taps g(-N..N) (taps.size() = 2N+1, N <= longest_design,
// g(-N) first) of the design (FS, T, M, L, ALPHA), where T is the design's symbol
// period. Takes working storage from the heap sized by N (about 250 KB for
// 1025 taps, 3.8 MB for 16385): ok, or
// out_of_memory (out unchanged).
Status compute_figures(std::span<const double> taps, float FS, double T, std::int32_t M, std::int32_t L, float ALPHA,
                       Figures& out);

// The same for a computed design, the ISI of the pulse itself for the
// full shape (isi_of_pulse).
Status compute_figures(const Design& design, Figures& out);

}  // namespace design
