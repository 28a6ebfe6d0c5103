// The figures in process, side by side with bench/figures_numpy.py: the
// largest design's figures() and each of its parts, then the growth with N
// (M = 16, L = 2..32: N = 32..512), then compute_design beside the taps
// alone. Each time is the median of repeated runs, in microseconds.
// Usage: figures_bench [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "design/design.h"
#include "design/figures.h"
#include "design/figures_sums.h"
#include "design/pulse_math.h"
#include "design/response_evaluation.h"
#include "design/response_scan.h"
#include "design/response_search.h"
#include "platform/platform.h"

namespace {

int repeats = 200;

template <class Work>
double median_microseconds(Work work) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double sink = 0.0;

struct Taps {
    design::Parameters p;
    design::TapTable g;
    std::span<const double> span() const {
        return {g.value + design::max_tap_index - p.N, static_cast<std::size_t>(2 * p.N + 1)};
    }
};

std::unique_ptr<Taps> taps_of(float FS, int M, int L, float ALPHA) {
    auto t = std::make_unique<Taps>();
    t->p.FS = FS;
    t->p.T = design::symbol_period(FS);
    t->p.M = M;
    t->p.L = L;
    t->p.ALPHA = ALPHA;
    t->p.N = M * L;
    design::compute_taps(t->p.T, t->p.M, t->p.N, t->p.ALPHA, t->g);
    return t;
}

double figures_time(const Taps& t) {
    return median_microseconds([&] {
        design::Figures f;
        design::compute_figures(t.span(), t.p.FS, t.p.T, t.p.M, t.p.L, t.p.ALPHA, f);
        sink += f.sidelobe_attenuation_db.value;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) repeats = std::atoi(argv[1]);
    platform::set_floating_point_mode();
    const auto largest = taps_of(2400.0f, 16, 32, 0.25f);
    const Taps& t = *largest;
    const std::span<const double> g = t.span();
    const double fs = t.p.FS, alpha = t.p.ALPHA, top = 16 * fs / 2.0;
    auto storage = std::make_unique<design::ScanStorage>();
    auto halves = std::make_unique<design::TapHalves>();
    const design::ResponseEvaluation response(g, t.p.T, t.p.M);
    if (!storage->size_for(response.N()) || !halves->size_for(g.size())) return 1;
    const design::Scan scan = design::scan_response(response, *storage);
    const design::AccurateValue at0 = response.accurate(0.0), atop = response.accurate(top);
    const design::AccurateValue atpass = response.accurate((1 - alpha) * fs / 2), atstop = response.accurate((1 + alpha) * fs / 2);
    std::printf("figures of (2400, 16, 32, 0.25), microseconds (median of %d)\n", repeats);
    std::printf("%-34s %10.1f\n", "figures() whole", figures_time(t));
    std::printf("%-34s %10.1f\n", "dc_gain, tap_energy, noise_bw", median_microseconds([&] { sink += design::tap_sums(g).dc_gain.hi; }));
    std::printf("%-34s %10.1f\n", "isi_peak_db, isi_total_db",
                median_microseconds([&] { sink += design::matched_pair_samples(g, t.p.M, *halves).largest.hi; }));
    std::printf("%-34s %10.1f\n", "scan (FFT, H and H')",
                median_microseconds([&] { sink += design::scan_response(response, *storage).H[3]; }));
    std::printf("%-34s %10.1f\n", "one accurate H (double-double)", median_microseconds([&] { sink += response.accurate(1000.0).H.hi; }));
    std::printf("%-34s %10.1f\n", "one fast H, H', H''", median_microseconds([&] { sink += response.fast(1.0).H; }));
    std::printf("%-34s %10.1f\n", "minus3db_frequency (search)", median_microseconds([&] {
                    sink += *design::first_fall_to(response, scan, design::dd::multiply(at0.H, design::dd::Pair{0.7079457843841379, 2.523759076873839e-19}), top, at0, atop);
                }));
    std::printf("%-34s %10.1f\n", "passband_ripple_db (search)", median_microseconds([&] {
                    sink += design::highest(response, scan, 1.0, 0.0, (1 - alpha) * fs / 2, at0, atpass).f;
                    sink += design::highest(response, scan, -1.0, 0.0, (1 - alpha) * fs / 2, at0, atpass).f;
                }));
    std::printf("%-34s %10.1f\n", "stop band and side lobes (search)", median_microseconds([&] {
                    const double edge = (1 + alpha) * fs / 2;
                    const double null = *design::first_null(response, scan, edge, top, atstop, atop);
                    const design::AccurateValue atnull = response.accurate(null);
                    sink += design::highest(response, scan, 0.0, null, top, atnull, atop).f;
                    sink += design::highest(response, scan, 0.0, edge, null, atstop, atnull).f;
                }));
    std::printf("\ngrowth: figures() of (2400, 16, L, 0.25), microseconds\n%6s %10s\n", "N", "figures()");
    for (int L : {2, 4, 8, 16, 32}) {
        const auto d = taps_of(2400.0f, 16, L, 0.25f);
        std::printf("%6d %10.1f\n", 16 * L, figures_time(*d));
    }
    auto whole = design::new_design();
    const design::Values values{2400.0f, 16, 32, 0.25f};
    std::printf("\n%-34s %10.1f\n", "compute_design (taps and grid)", median_microseconds([&] {
                    design::compute_design(values, *whole);
                    sink += whole->level[7];
                }));
    std::printf("%-34s %10.1f\n", "compute_taps alone", median_microseconds([&] {
                    design::TapTable tt;
                    design::compute_taps(t.p.T, t.p.M, t.p.N, t.p.ALPHA, tt);
                    sink += tt.value[600];
                }));
    return sink == 12345.678 ? 1 : 0;
}
