// The longest design of the library's front ends, (FS 2400, M 16, L 512,
// ALPHA 0.25): 16385 taps. Its taps with each window (the Kaiser window
// takes a Bessel series per tap), the normalisations' exact sums, and the
// three files' bytes, each side by side with the default recipe.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "design/choice_math.h"
#include "design/design.h"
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

// The whole design value (taps, times, polyphase rows and the response
// grid), then the three files' bytes from it, for L = 160 (N = 2560, 25606
// response points): the longest design whose response cosines' arguments
// (j X) / M, up to N pi, all stay below 2^13, crmath's fast range. Beyond
// it each cosine takes crmath's large-argument reduction, some 60 times
// slower: L = 512 takes minutes for its response grid.
constexpr std::int32_t fast_L = 160;

void BM_LongDesign(benchmark::State& state) {
    platform::set_floating_point_mode();
    const std::unique_ptr<design::Design> d = design::new_design();
    for (auto _ : state) {
        benchmark::DoNotOptimize(design::compute_design({FS, M, fast_L, ALPHA}, chosen(3), *d));
    }
}
BENCHMARK(BM_LongDesign)->Unit(benchmark::kMillisecond);

void BM_LongFiles(benchmark::State& state) {
    platform::set_floating_point_mode();
    const std::unique_ptr<design::Design> d = design::new_design();
    design::compute_design({FS, M, fast_L, ALPHA}, chosen(3), *d);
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
