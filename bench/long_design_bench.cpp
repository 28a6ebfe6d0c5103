// The longest design of the library's front ends, (FS 2400, M 16, L 512,
// ALPHA 0.25): 16385 taps. Its taps with each window (the Kaiser window
// takes a Bessel series per tap), the normalisations' exact sums, each side
// by side with the default recipe; its taps and figures, its whole design
// value with the response grid, and its three files' bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "design/choice_math.h"
#include "design/design.h"
#include "design/figures.h"
#include "design/files.h"
#include "design/pulse_math.h"
#include "platform/platform.h"

namespace {

constexpr float FS = 2400.0f;
constexpr std::int32_t M = 16;
constexpr std::int32_t L = 512;
constexpr std::int32_t N = M * L;
constexpr float ALPHA = 0.25f;

design::Choices chosen(int which) {
    design::Choices c;
    switch (which) {
        case 0: break;
        case 1: c.window = design::Window::rectangular; break;
        case 2: c.window = design::Window::blackman; break;
        case 3: c.window = design::Window::kaiser, c.beta = 8.0; break;
        case 4: c.shape = design::Shape::full; break;
        case 5: c.normalise = design::Normalise::energy; break;
        case 6: c.normalise = design::Normalise::dc; break;
    }
    return c;
}

const char* const chosen_name[] = {"hamming", "rectangular", "blackman", "kaiser:8", "full", "energy", "dc"};

void BM_LongTaps(benchmark::State& state) {
    platform::set_floating_point_mode();
    const design::Choices choices = chosen(static_cast<int>(state.range(0)));
    state.SetLabel(chosen_name[state.range(0)]);
    std::vector<double> g(2 * N + 1);
    for (auto _ : state) {
        design::compute_chosen_taps(design::symbol_period(FS), M, N, ALPHA, choices, g.data() + N);
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (2 * N + 1));
}
BENCHMARK(BM_LongTaps)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The taps and the figures of (2400, 16, 512, 0.25), without the response
// grid: what `rrc figures` computes for it.
void BM_LongDesign(benchmark::State& state) {
    platform::set_floating_point_mode();
    const std::unique_ptr<design::Design> d = design::new_design();
    design::Figures figures;
    for (auto _ : state) {
        benchmark::DoNotOptimize(design::compute_design_taps({FS, M, L, ALPHA}, *d));
        benchmark::DoNotOptimize(design::compute_figures(*d, figures));
    }
}
BENCHMARK(BM_LongDesign)->Unit(benchmark::kMillisecond);

// The whole design value (taps, times, polyphase rows and the response
// grid) for L = 160 (N = 2560, 25606 response points: the response cosines'
// arguments (j X) / M, up to about N pi, stay below 2^13) and for L = 512
// (N = 8192, 81926 points of 8192 cosines, with arguments up to about
// 25,800 in the wide range [2^13, 2^16)).
void BM_LongResponse(benchmark::State& state) {
    platform::set_floating_point_mode();
    const std::unique_ptr<design::Design> d = design::new_design();
    const auto l = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(design::compute_design({FS, M, l, ALPHA}, chosen(3), *d));
    }
}
BENCHMARK(BM_LongResponse)->Arg(160)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1);

// The three files' bytes of the computed design (2400, 16, 512, 0.25).
void BM_LongFiles(benchmark::State& state) {
    platform::set_floating_point_mode();
    const std::unique_ptr<design::Design> d = design::new_design();
    design::compute_design({FS, M, L, ALPHA}, *d);
    design::FileBytes bytes;
    for (auto _ : state) {
        for (design::File f : {design::File::list, design::File::subfilters, design::File::response}) {
            design::file_bytes(*d, f, bytes);
            benchmark::DoNotOptimize(bytes.view().data());
        }
    }
}
BENCHMARK(BM_LongFiles)->Unit(benchmark::kMillisecond);

}  // namespace
