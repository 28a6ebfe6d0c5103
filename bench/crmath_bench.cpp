// The cosine on the response loop's own arguments (the largest run: FS 2400,
// M 16, L 32; 2,624,512 cosines), side by side: the C library's scalar cos,
// crmath's scalar cos, and cos_many at each width this processor runs.
// Times are per call of the whole set; items/s counts cosines. The counter
// "accurate" is the fraction of these arguments that take the accurate path.
// A second group times the accurate path alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "largest_design.h"

namespace {

const std::vector<double>& arguments() {
    static const std::vector<double> args = largest_design::cosine_arguments();
    return args;
}

void BM_LibraryCos(benchmark::State& state) {
    const std::vector<double>& x = arguments();
    std::vector<double> y(x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < x.size(); ++i) y[i] = std::cos(x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * x.size()));
}

void BM_CrmathCos(benchmark::State& state) {
    const std::vector<double>& x = arguments();
    std::vector<double> y(x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < x.size(); ++i) y[i] = crmath::cos(x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * x.size()));
    long accurate = 0;
    for (double v : x) accurate += crmath::detail::sin_cos_path(v, false) == crmath::detail::SinCosPath::accurate;
    state.counters["accurate"] = static_cast<double>(accurate) / static_cast<double>(x.size());
    state.counters["accurate_count"] = static_cast<double>(accurate);
}

void BM_CosMany(benchmark::State& state) {
    int width = static_cast<int>(state.range(0));
    if (width > crmath::detail::cos_many_best_width()) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    const std::vector<double>& x = arguments();
    std::vector<double> y(x.size());
    for (auto _ : state) {
        crmath::detail::cos_many_width(x.data(), y.data(), x.size(), width);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * x.size()));
}

// The accurate path on the arguments of the largest run that need it, and
// on arguments spread over all binades (the large ones by Payne-Hanek).
void BM_AccuratePath(benchmark::State& state) {
    std::vector<double> x;
    if (state.range(0) == 0) {
        for (double v : arguments())
            if (crmath::detail::sin_cos_path(v, false) == crmath::detail::SinCosPath::accurate) x.push_back(v);
    } else {
        double v = 0x1p-27;
        while (v < 0x1p1020) {
            x.push_back(v * 1.2345678901234567);
            v *= 2.0;
        }
    }
    for (auto _ : state) {
        for (double v : x) benchmark::DoNotOptimize(crmath::detail::accurate_sin_cos(v, false, nullptr));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * x.size()));
}

}  // namespace

BENCHMARK(BM_LibraryCos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrmathCos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CosMany)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccuratePath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
