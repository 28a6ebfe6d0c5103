// The response phase of the largest design (FS 2400, M 16, L 32, ALPHA
// 0.25: 5126 levels of 512 cosine terms each), side by side:
//   - OldLoop: the loop before crmath (the C library's scalar cos, two at a
//     time, and its log10; one thread), kept here only for comparison;
//   - Levels/width: every level on one thread with crmath, the cosines of a
//     point taken at the given width (1 scalar, 4 AVX2, 8 AVX-512), the
//     design's summation order; DesignLevels the design's own level_at
//     (widest width), DesignLevelsSideBySide its levels_at (four points side
//     by side); LevelsTwoThreads: the design's own levels on two threads;
//   - Phase/threads: the dialogue's record pipeline with one or two threads,
//     its response records written to a file (the worker shapes the list
//     and subfilter records first, as in a run, though this phase does not
//     write them); OldPhase the old loop with the same writes; RecordsOnly
//     the writes alone, the floor of the phase.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "design/design.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "dialogue/phases.h"
#include "largest_design.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "textio/format/io_item.h"
#include "textio/output.h"
#include "textio/unit.h"
#include "textio/units.h"

namespace {

// The taps of the design under test.
design::TapTable taps;
double& g(std::int32_t k) { return taps(k); }

using namespace largest_design;

constexpr double kTWOPI = 6.2831854820251465;

// ---- the loop before crmath, as it was ------------------------------------

void old_cosine_pair(double a, double b, double& cos_a, double& cos_b) {
    cos_a = std::cos(a);
    cos_b = std::cos(b);
}

double old_term(std::int32_t j, double X, double Md) {
    return std::cos((static_cast<double>(j) * X) / Md) * g(j);
}

double old_cosine_sum(double X, double Md, std::int32_t n) {
    if (n <= 0) return 0.0;
    if (n <= 8) {
        double S = 0.0;
        for (std::int32_t j = 1; j <= n; ++j) S += old_term(j, X, Md);
        return S;
    }
    const std::int32_t q8 = (n - 1) / 8;
    const std::int32_t jp = 8 * q8 + 1;
    double first = old_term(1, X, Md);
    double second = 0.0;
    for (std::int32_t j = 2; j < jp; j += 2) {
        double cos_even;
        double cos_odd;
        old_cosine_pair((static_cast<double>(j) * X) / Md, (static_cast<double>(j + 1) * X) / Md, cos_even,
                        cos_odd);
        first += cos_even * g(j);
        second += cos_odd * g(j + 1);
    }
    double S = first + second;
    for (std::int32_t j = jp + 1; j <= n; ++j) S += old_term(j, X, Md);
    return S;
}

double old_level_at(float F, double T, double Md, std::int32_t n) {
    const double X = (kTWOPI * T) * static_cast<double>(F);
    const double S = old_cosine_sum(X, Md, n);
    return std::log10(std::fabs((g(0) + S) + S)) * 20.0;
}

// ---- crmath at a chosen width, the design's summation order ---------------

double level_at_width(float F, double T, double Md, std::int32_t n, int width) {
    const double X = design::angle_step(T, F);
    alignas(64) double c[design::max_tap_index];
    for (std::int32_t j = 1; j <= n; ++j) c[j - 1] = (static_cast<double>(j) * X) / Md;
    crmath::detail::cos_many_width(c, c, static_cast<std::size_t>(n), width);
    const std::int32_t q8 = (n - 1) / 8;
    const std::int32_t jp = 8 * q8 + 1;
    double first = c[0] * g(1);
    double second = 0.0;
    for (std::int32_t j = 2; j < jp; j += 2) {
        first += c[j - 1] * g(j);
        second += c[j] * g(j + 1);
    }
    double S = first + second;
    for (std::int32_t j = jp + 1; j <= n; ++j) S += c[j - 1] * g(j);
    return crmath::log10(std::fabs((g(0) + S) + S)) * 20.0;
}

struct Setup {
    Setup() {
        platform::set_floating_point_mode();
        design::compute_taps(symbol_period(), M, N, ALPHA, taps);
    }
};

template <typename Level>
void all_levels(benchmark::State& state, Level level) {
    static const Setup setup;
    const std::vector<float> frequencies = grid_frequencies();
    const double T = symbol_period();
    const double Md = design::real_M(M);
    for (auto _ : state) {
        double total = 0.0;
        for (const float F : frequencies) total += level(F, T, Md);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frequencies.size()) * N);  // cosine terms
}

void BM_OldLoop(benchmark::State& state) {
    all_levels(state, [](float F, double T, double Md) { return old_level_at(F, T, Md, N); });
}
BENCHMARK(BM_OldLoop)->Unit(benchmark::kMillisecond);

void BM_Levels(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    if (width > crmath::detail::cos_many_best_width()) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    {
        // The copy must give the design's levels bit for bit.
        static const Setup setup;
        for (const float F : grid_frequencies()) {
            const double mine = level_at_width(F, symbol_period(), design::real_M(M), N, width);
            const double theirs = design::level_at(F, symbol_period(), design::real_M(M), N, taps.centre());
            if (!(mine == theirs || (std::isnan(mine) && std::isnan(theirs)))) {
                state.SkipWithError("the copy's levels differ from the design's");
                return;
            }
        }
    }
    all_levels(state, [width](float F, double T, double Md) { return level_at_width(F, T, Md, N, width); });
}
BENCHMARK(BM_Levels)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The design's own level_at (the widest width) on one thread.
void BM_DesignLevels(benchmark::State& state) {
    all_levels(state, [](float F, double T, double Md) { return design::level_at(F, T, Md, N, taps.centre()); });
}
BENCHMARK(BM_DesignLevels)->Unit(benchmark::kMillisecond);

// The design's levels_at, as the response phase takes them (points side by
// side), on one thread.
void BM_DesignLevelsSideBySide(benchmark::State& state) {
    static const Setup setup;
    const std::vector<float> F = grid_frequencies();
    std::vector<double> level(F.size());
    static design::LevelScratch scratch;
    const auto count = static_cast<std::int64_t>(F.size());
    for (auto _ : state) {
        design::levels_at(F.data(), level.data(), count, symbol_period(), design::real_M(M), N, taps.centre(), scratch);
        benchmark::DoNotOptimize(level.data());
    }
    state.SetItemsProcessed(state.iterations() * count * N);
}
BENCHMARK(BM_DesignLevelsSideBySide)->Unit(benchmark::kMillisecond);

// Every level with the design's own level_at, the points shared between two
// threads in chunks of 32 as the response phase shares them (no records).
void BM_LevelsTwoThreads(benchmark::State& state) {
    static const Setup setup;
    const design::ResponseGrid grid = design::response_grid(FS, M, N);
    const double T = symbol_period();
    const double Md = design::real_M(M);
    const std::vector<float> F = grid_frequencies();
    std::vector<double> level(F.size());
    constexpr std::int64_t chunk = 32;
    const std::int64_t chunks = (grid.NF + chunk - 1) / chunk;
    for (auto _ : state) {
        std::atomic<std::int64_t> next{0};
        auto work = [&] {
            for (std::int64_t c = next++; c < chunks; c = next++) {
                for (std::int64_t n = c * chunk; n < std::min(grid.NF, (c + 1) * chunk); ++n) {
                    level[n] = design::level_at(F[n], T, Md, N, taps.centre());
                }
            }
        };
        std::thread worker([&] {
            platform::set_floating_point_mode();
            work();
        });
        work();
        worker.join();
        benchmark::DoNotOptimize(level.data());
    }
    state.SetItemsProcessed(state.iterations() * grid.NF * N);
}
BENCHMARK(BM_LevelsTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the whole phase, records included --------------------------------------

// Unit 11 on a scratch file, connected once for the whole benchmark run.
void connect_response_unit() {
    static const bool connected = [] {
        textio::start_layer(0, nullptr);
        const std::string path = "/tmp/rrcdesign-response-bench.txt";
        return textio::open_unit(11, path.data(), path.size(), textio::OpenStatus::unknown) == 0;
    }();
    (void)connected;
}

// Empties the scratch file between iterations (untimed), so that every
// iteration appends to a file of the same size, as a run writes its new
// file, and the dirty pages of earlier iterations do not pile up.
void empty_response_file(benchmark::State& state) {
    state.PauseTiming();
    const textio::Unit* unit = textio::find_unit(11);
    if (unit != nullptr) {
        const int fd = static_cast<int>(unit->handle);
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) state.SkipWithError("cannot empty the file");
    }
    state.ResumeTiming();
}

void old_write_response() {
    const design::ResponseGrid grid = design::response_grid(FS, M, N);
    const double T = symbol_period();
    const double Md = design::real_M(M);
    double reference = 0.0;
    float F = 0.0f;
    for (std::int64_t n = 0; n < grid.NF; ++n) {
        const double level = old_level_at(F, T, Md, N);
        if (F == 0.0f) reference = level;
        if (textio::start_list_write(11, textio::real32_item(F)) != 0) return;
        if (textio::put_next_item(textio::real64_item(level - reference, true)) != 0) return;
        F = F + grid.DF;
    }
}

void BM_OldPhase(benchmark::State& state) {
    static const Setup setup;
    connect_response_unit();
    for (auto _ : state) {
        old_write_response();
        empty_response_file(state);
    }
}
BENCHMARK(BM_OldPhase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Phase(benchmark::State& state) {
    static const Setup setup;
    connect_response_unit();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        dialogue::start_records(FS, symbol_period(), M, N, taps, threads);
        dialogue::write_response();
        empty_response_file(state);
    }
}
BENCHMARK(BM_Phase)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The records alone, their levels computed beforehand: the floor of the
// phase, since the program's thread writes every record itself.
void BM_RecordsOnly(benchmark::State& state) {
    static const Setup setup;
    connect_response_unit();
    const std::vector<float> F = grid_frequencies();
    std::vector<double> level(F.size());
    for (std::size_t n = 0; n < F.size(); ++n) level[n] = design::level_at(F[n], symbol_period(), design::real_M(M), N, taps.centre());
    for (auto _ : state) {
        for (std::size_t n = 0; n < F.size(); ++n) {
            if (textio::start_list_write(11, textio::real32_item(F[n])) != 0) return;
            if (textio::put_next_item(textio::real64_item(level[n] - level[0], true)) != 0) return;
        }
        empty_response_file(state);
    }
}
BENCHMARK(BM_RecordsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
