// The figures: the compensated sums, one scan of the response, and the
// searches for the -3 dB crossing, the pass band's extremes, the stop
// band's highest level and the first null.
#include "design/figures.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "design/double_double_math.h"
#include "design/figures_sums.h"
#include "design/pulse_isi.h"
#include "design/response_evaluation.h"
#include "design/response_scan.h"
#include "design/response_search.h"

namespace design {

namespace {

// 10^(-3/20) to 2^-106: where the level is -3 dB.
constexpr dd::Pair minus_3db_ratio{0.7079457843841379, 2.523759076873839e-19};

// Working storage sized by N: too much for a small stack, so taken from
// the heap once.
struct Scratch {
    ScanStorage scan;
    TapHalves halves;

    bool size_for(std::size_t taps) {
        return scan.size_for((static_cast<std::int64_t>(taps) - 1) / 2) && halves.size_for(taps);
    }
};

Figure present(double value) {
    if (!(value - value == 0.0)) return {false, 0.0, "not finite"};
    return {true, value, ""};
}

Figure absent(const char* reason) { return {false, 0.0, reason}; }

// |a| / |b| in decibels, 20 log10.
double level_db(dd::Pair a, dd::Pair b) { return dd::twenty_log10(dd::divide(dd::abs(a), dd::abs(b))); }

// The highest |H| on [lo, hi].
dd::Pair highest_magnitude(const ResponseEvaluation& response, const Scan& scan, double lo, double hi,
                           const AccurateValue& at_lo, const AccurateValue& at_hi) {
    return highest(response, scan, 0.0, lo, hi, at_lo, at_hi).value;
}

void intersymbol_interference(std::span<const double> taps, std::int32_t M, TapHalves& halves, Figures& figures) {
    const MatchedPairSamples p = matched_pair_samples(taps, M, halves);
    if (!(p.largest.hi > 0.0) || !(p.centre.hi != 0.0)) {
        figures.isi_peak_db = absent("no matched-pair sample off the centre is nonzero");
        figures.isi_total_db = figures.isi_peak_db;
        return;
    }
    figures.isi_peak_db = present(level_db(p.largest, p.centre));
    figures.isi_total_db = present(dd::ten_log10(dd::divide(p.sum_of_squares, dd::multiply(p.centre, p.centre))));
}

}  // namespace

Status compute_figures(std::span<const double> taps, float FS, double T, std::int32_t M, std::int32_t L, float ALPHA,
                       Figures& out) {
    const std::unique_ptr<Scratch> scratch(new (std::nothrow) Scratch);
    if (!scratch || !scratch->size_for(taps.size())) return Status::out_of_memory;
    Figures figures;
    figures.FS = FS;
    figures.M = M;
    figures.L = L;
    figures.ALPHA = ALPHA;
    figures.taps = static_cast<std::int64_t>(taps.size());
    const std::int64_t N = (figures.taps - 1) / 2;
    figures.g0 = taps[static_cast<std::size_t>(N)];
    const TapSums sums = tap_sums(taps);
    figures.dc_gain = sums.dc_gain.hi;
    figures.tap_energy = sums.tap_energy.hi;
    const double fs = FS;
    const double alpha = ALPHA;
    const double top = static_cast<double>(M) * fs / 2.0;
    figures.noise_bandwidth =
        present(dd::multiply(dd::divide(sums.tap_energy, dd::multiply(sums.dc_gain, sums.dc_gain)), top).hi);

    const ResponseEvaluation response(taps, T, M);
    const Scan scan = scan_response(response, scratch->scan);
    const double pass_edge = (1.0 - alpha) * fs / 2.0;
    const double stop_edge = (1.0 + alpha) * fs / 2.0;
    const AccurateValue at_zero = response.accurate(0.0);
    const AccurateValue at_top = response.accurate(top);
    const AccurateValue at_pass = response.accurate(pass_edge);

    const std::optional<double> crossing =
        first_fall_to(response, scan, dd::multiply(dd::abs(at_zero.H), minus_3db_ratio), top, at_zero, at_top);
    figures.minus3db_frequency = crossing ? present(*crossing) : absent("the level stays above -3 dB up to M*FS/2");

    const Extreme pass_high = highest(response, scan, 1.0, 0.0, pass_edge, at_zero, at_pass);
    const Extreme pass_low = highest(response, scan, -1.0, 0.0, pass_edge, at_zero, at_pass);
    // the lowest H is -pass_low.value; at or below zero |H| reaches 0
    if (!(pass_low.value.hi < 0.0))
        figures.passband_ripple_db = absent("not finite");
    else
        figures.passband_ripple_db = present(level_db(pass_high.value, pass_low.value));

    if (!(stop_edge < top)) {
        figures.stopband_attenuation_db = absent("no stop band below M*FS/2");
        figures.sidelobe_attenuation_db = absent("no stop band below M*FS/2");
    } else {
        // The side lobes' region [null, top] lies within the stop band's
        // [edge, top]: the stop band's highest is the larger of the side
        // lobes' and the highest on [edge, null].
        const AccurateValue at_stop = response.accurate(stop_edge);
        const std::optional<double> null = first_null(response, scan, stop_edge, top, at_stop, at_top);
        dd::Pair stop_highest;
        if (!null) {
            figures.sidelobe_attenuation_db = absent("no null above the stop-band edge");
            stop_highest = highest_magnitude(response, scan, stop_edge, top, at_stop, at_top);
        } else {
            const AccurateValue at_null = response.accurate(*null);
            const dd::Pair side_highest = highest_magnitude(response, scan, *null, top, at_null, at_top);
            figures.sidelobe_attenuation_db = present(-level_db(side_highest, at_zero.H));
            const dd::Pair below_null = highest_magnitude(response, scan, stop_edge, *null, at_stop, at_null);
            stop_highest = dd::less(side_highest, below_null) ? below_null : side_highest;
        }
        figures.stopband_attenuation_db = present(-level_db(stop_highest, at_zero.H));
    }
    intersymbol_interference(taps, M, scratch->halves, figures);
    out = figures;
    return Status::ok;
}

Status compute_figures(const Design& design, Figures& out) {
    const Parameters& p = design.parameters;
    const Status status = compute_figures(design.taps(), p.FS, p.T, p.M, p.L, p.ALPHA, out);
    if (status == Status::ok && design.choices.shape == Shape::full) pulse_intersymbol_interference(design.taps(), p.M, out);
    return status;
}

}  // namespace design
