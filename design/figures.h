// The design's figures, defined on the continuous amplitude response
//     H(f) = g(0) + 2 S(f),   S(f) = sum over j = 1..N of g(j) cos(j x),
//     x = ((2 pi f) T) / M   (2 pi the double nearest; ascending j)
// evaluated in double precision with our correctly rounded cosine, and on
// the matched pair (the taps convolved with themselves). The level is
// 20 log10|H(f) / H(0)| through our log10. Plain procedures on the taps;
// no I/O, no threads, no process-wide state.
//
// How the response is searched: H is evaluated on a scan of 16 points per
// step of the response file's grid (80 (2N+1) intervals from 0 to M FS/2,
// f_i = (M FS/2) (i / (80 (2N+1)))), plus the ends of each interval. The
// -3 dB crossing is bracketed by the scan and bisected to within 1e-9 FS.
// The extremes of ripple, stop band and side lobes are taken from the scan
// and each scan extreme within 0.01 dB of the best is refined by a
// golden-section search between its neighbours, to within 1e-9 FS.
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
    double dc_gain = 0.0;     // sum of g(k), k = -N..N ascending
    double tap_energy = 0.0;  // sum of g(k)^2, k = -N..N ascending
    // (M FS/2) tap_energy / dc_gain^2: the one-sided noise-equivalent bandwidth.
    Figure noise_bandwidth;
    // The lowest f > 0 where the level falls to -3 dB, searched up to M FS/2.
    Figure minus3db_frequency;
    // The highest minus the lowest level on [0, (1 - ALPHA) FS/2].
    Figure passband_ripple_db;
    // Minus the highest level on [(1 + ALPHA) FS/2, M FS/2].
    Figure stopband_attenuation_db;
    // Minus the highest level beyond the first null (the first local
    // minimum of |H| on the scan) above (1 + ALPHA) FS/2.
    Figure sidelobe_attenuation_db;
    // The matched pair p sampled every M samples from its centre, both
    // sides, the centre left out: 20 log10(max |p(kM)| / |p(0)|) and
    // 10 log10(sum p(kM)^2 / p(0)^2) (lags ascending).
    Figure isi_peak_db;
    Figure isi_total_db;
    // For the full shape (a raised cosine, a Nyquist pulse by itself) the
    // two figures above are the pulse's own samples g(kM) against g(0),
    // not the matched pair's; then this is true.
    bool isi_of_pulse = false;
};

// Scan points per step of the response file's grid.
inline constexpr int scan_points_per_grid_step = 16;

// The figures of the taps g(-N..N) (taps.size() = 2N+1, N <= longest_design,
// g(-N) first) of the design (FS, T, M, L, ALPHA), where T is the design's symbol
// period. Takes about 2 KB per tap of working storage from the heap (2 MB
// for 1025 taps): ok, or
// out_of_memory (out unchanged).
Status compute_figures(std::span<const double> taps, float FS, double T, std::int32_t M, std::int32_t L, float ALPHA,
                       Figures& out);

// The same for a computed design, the ISI of the pulse itself for the
// full shape (isi_of_pulse).
Status compute_figures(const Design& design, Figures& out);

// The amplitude H(f) and the level at f, as defined above (exposed for the
// tests and the benchmarks).
double amplitude_at(std::span<const double> taps, double T, std::int32_t M, double f);

}  // namespace design
