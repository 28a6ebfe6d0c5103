// The cosine on the response loop's own arguments (the largest run: FS 2400,
// M 16, L 32; 2,624,512 cosines), side by side: the C library's scalar cos,
// crmath's scalar cos, and cos_many at each width this processor runs.
// Times are per call of the whole set; items/s counts cosines. The counter
// "accurate" is the fraction of these arguments that take the accurate path.
// A second group times the accurate path alone, a third the cosine on one
// binade at a time around the wide range [2^13, 2^16).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

// 2^16 arguments spread over the binade [2^e, 2^(e+1)), seeded: e = 12 is
// the fast range's last binade, 13 to 15 the wide range (before it had a
// reduction of its own, the accurate path took all of these), 16 the
// accurate path's first.
std::vector<double> binade_arguments(int e) {
    std::vector<double> x(1 << 16);
    std::uint64_t state = 0x5eed0000u + static_cast<unsigned>(e);
    for (double& v : x) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = std::ldexp(1.0 + static_cast<double>(state >> 11) * 0x1p-53, e);
    }
    return x;
}

// crmath::cos one call at a time (width 0), or cos_many at a width, on one
// binade's arguments: ns per cosine is the reciprocal of items/s.
void BM_CosBinade(benchmark::State& state) {
    const int e = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    if (width > crmath::detail::cos_many_best_width()) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    const std::vector<double> x = binade_arguments(e);
    std::vector<double> y(x.size());
    for (auto _ : state) {
        if (width == 0) {
            for (std::size_t i = 0; i < x.size(); ++i) y[i] = crmath::cos(x[i]);
        } else {
            crmath::detail::cos_many_width(x.data(), y.data(), x.size(), width);
        }
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * x.size()));
}

}  // namespace

BENCHMARK(BM_CosBinade)->ArgsProduct({{12, 13, 14, 15, 16}, {0, 4, 8}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryCos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrmathCos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CosMany)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccuratePath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
