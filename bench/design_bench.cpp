// The design's arithmetic for the largest accepted design (FS 2400, M 16,
// L 32: 1025 taps, 5126 response points of 512 cosine terms each).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "design/design.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "largest_design.h"
#include "platform/platform.h"

namespace {

// The taps of the design under test.
design::TapTable taps;

using namespace largest_design;

void BM_ComputeTaps(benchmark::State& state) {
    platform::set_floating_point_mode();
    for (auto _ : state) {
        design::compute_taps(symbol_period(), M, N, ALPHA, taps);
        benchmark::DoNotOptimize(taps.value);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (2 * N + 1));
}
BENCHMARK(BM_ComputeTaps);

// The whole response: every level of the grid, as the response phase forms
// them, without the writing.
void BM_ResponseLevels(benchmark::State& state) {
    platform::set_floating_point_mode();
    design::compute_taps(symbol_period(), M, N, ALPHA, taps);
    const design::ResponseGrid grid = design::response_grid(FS, M, N);
    const double T = symbol_period();
    const double Md = design::real_M(M);
    for (auto _ : state) {
        double total = 0.0;
        float F = 0.0f;
        for (std::int64_t n = 0; n < grid.NF; ++n) {
            total += design::level_at(F, T, Md, N, taps.centre());
            F = F + grid.DF;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * grid.NF * N);  // cosine terms
}
BENCHMARK(BM_ResponseLevels)->Unit(benchmark::kMillisecond);

}  // namespace
