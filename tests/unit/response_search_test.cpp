// The figures' searches on arbitrary trigonometric polynomials (random
// taps, not pulse-shaped: lobes of every height anywhere), against a brute
// force: H on a grid 400 times denser than the degree. The
// highest value found may not be below the brute force's (a lost lobe), and
// is the accurate H at the place it names; the first fall and the first
// null are where the dense grid puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "design/response_evaluation.h"
#include "design/response_scan.h"
#include "design/response_search.h"

namespace {

using design::AccurateValue;
using design::ResponseEvaluation;

double value(const AccurateValue& v) { return v.H.hi + v.H.lo; }

// H at f in double, for the dense grids (within 1e-13 A0).
double quick(const ResponseEvaluation& response, double f) { return response.fast(response.x_of(f)).H; }

struct Case {
    std::vector<double> taps;
    double T;
    std::int32_t M;
};

// Random symmetric taps g(-N..N), N in [1, 80], some with decaying tails.
Case random_case(std::mt19937_64& rng) {
    const int N = 1 + static_cast<int>(rng() % 80);
    const double decay = std::uniform_real_distribution<double>(0.0, 3.0)(rng);
    std::normal_distribution<double> normal;
    std::vector<double> half(static_cast<std::size_t>(N + 1));
    for (int j = 0; j <= N; ++j) half[static_cast<std::size_t>(j)] = normal(rng) / std::pow(1.0 + j, decay);
    half[0] += 3.0;  // H(0) > 0 mostly
    Case c;
    for (int k = -N; k <= N; ++k) c.taps.push_back(half[static_cast<std::size_t>(k < 0 ? -k : k)]);
    c.T = 1.0 / std::uniform_real_distribution<double>(0.5, 5000.0)(rng);
    c.M = 1 + static_cast<std::int32_t>(rng() % 16);
    return c;
}

TEST(ResponseSearch, HighestIsNeverBelowADenseGrid) {
    std::mt19937_64 rng(2027);
    auto storage = std::make_unique<design::ScanStorage>();
    for (int n = 0; n < 60; ++n) {
        const Case c = random_case(rng);
        const ResponseEvaluation response(c.taps, c.T, c.M);
        ASSERT_TRUE(storage->size_for(response.N()));
        const design::Scan scan = design::scan_response(response, *storage);
        const double top = c.M / (2.0 * c.T);  // x = pi
        std::uniform_real_distribution<double> where(0.0, top);
        double lo = where(rng), hi = where(rng);
        if (lo > hi) std::swap(lo, hi);
        const AccurateValue at_lo = response.accurate(lo), at_hi = response.accurate(hi);
        const std::int64_t points = 400 * (response.N() + 1);
        for (double s : {1.0, -1.0, 0.0}) {
            const design::Extreme found = design::highest(response, scan, s, lo, hi, at_lo, at_hi);
            double dense = -INFINITY;
            for (std::int64_t i = 0; i <= points; ++i) {
                const double f = lo + (hi - lo) * (static_cast<double>(i) / static_cast<double>(points));
                const double h = quick(response, f);
                dense = std::fmax(dense, s == 0.0 ? std::fabs(h) : s * h);
            }
            const double got = found.value.hi + found.value.lo;
            EXPECT_GE(got, dense - 1e-12 * response.A0()) << "case " << n << ", sign " << s;
            const double at = value(response.accurate(found.f));
            EXPECT_EQ(got, s == 0.0 ? std::fabs(at) : s * at) << "case " << n;
            EXPECT_TRUE(found.f >= lo && found.f <= hi);
        }
    }
}

TEST(ResponseSearch, FirstFallAndFirstNullAgreeWithADenseGrid) {
    std::mt19937_64 rng(36);
    auto storage = std::make_unique<design::ScanStorage>();
    int falls = 0, nulls = 0;
    for (int n = 0; n < 60; ++n) {
        const Case c = random_case(rng);
        const ResponseEvaluation response(c.taps, c.T, c.M);
        ASSERT_TRUE(storage->size_for(response.N()));
        const design::Scan scan = design::scan_response(response, *storage);
        const double top = c.M / (2.0 * c.T);
        const AccurateValue at_zero = response.accurate(0.0), at_top = response.accurate(top);
        if (!(value(at_zero) > 0.0)) continue;
        const std::int64_t points = 400 * (response.N() + 1);
        const auto f_at = [&](std::int64_t i) { return top * (static_cast<double>(i) / static_cast<double>(points)); };
        // the first fall to 0.7 H(0)
        const design::dd::Pair target = design::dd::multiply(at_zero.H, 0.7);
        const std::optional<double> fall = design::first_fall_to(response, scan, target, top, at_zero, at_top);
        std::optional<std::int64_t> first_below;
        for (std::int64_t i = 1; i <= points && !first_below; ++i)
            if (quick(response, f_at(i)) <= 0.7 * value(at_zero)) first_below = i;
        ASSERT_EQ(fall.has_value(), first_below.has_value()) << "case " << n;
        if (fall) {
            ++falls;
            EXPECT_GE(*fall, f_at(*first_below - 2)) << "case " << n;
            EXPECT_LE(*fall, f_at(*first_below + 1)) << "case " << n;
            // the level there is the target's to the last bits
            const double there = value(response.accurate(*fall));
            const double slope = std::fabs(response.accurate(*fall).D * response.kappa().hi);
            EXPECT_LE(std::fabs(there - 0.7 * value(at_zero)), 1e-13 * response.A0() + 8e-16 * *fall * slope)
                << "case " << n;
        }
        // the first local minimum of |H| from a tenth of the way up
        const double from = top / 10.0;
        const std::optional<double> null = design::first_null(response, scan, from, top, response.accurate(from), at_top);
        std::optional<double> dense_null;
        double previous = std::fabs(quick(response, from));
        for (std::int64_t i = points / 10 + 1; i < points && !dense_null; ++i) {
            const double here = std::fabs(quick(response, f_at(i)));
            const double next = std::fabs(quick(response, f_at(i + 1)));
            if (here < previous && here <= next) dense_null = f_at(i);
            previous = here;
        }
        if (dense_null && null) {
            ++nulls;
            EXPECT_NEAR(*null, *dense_null, 2.0 * top / static_cast<double>(points)) << "case " << n;
        }
    }
    EXPECT_GT(falls, 20);
    EXPECT_GT(nulls, 20);
}

// The longest designs (N = 8192) take cos(j x) for j x up to 8192 pi, far
// beyond the dialogue's 512 pi: the accurate H must stay finite and agree
// with the fast one over the whole band, the top included.
TEST(ResponseEvaluation, AccurateAgreesWithFastForTheLongestDesigns) {
    std::mt19937_64 rng(8192);
    std::normal_distribution<double> normal;
    const int N = 8192;
    std::vector<double> half(N + 1);
    for (int j = 0; j <= N; ++j) half[static_cast<std::size_t>(j)] = normal(rng) / (1.0 + j);
    std::vector<double> taps;
    for (int k = -N; k <= N; ++k) taps.push_back(half[static_cast<std::size_t>(k < 0 ? -k : k)]);
    const std::int32_t M = 2;
    const double T = 1.0 / 2400.0;
    const ResponseEvaluation response(taps, T, M);
    const double top = M / (2.0 * T);
    for (int i = 0; i <= 64; ++i) {
        const double f = i == 64 ? top : top * std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        const double x = response.x_of(f);
        const AccurateValue accurate = response.accurate(f);
        ASSERT_TRUE(std::isfinite(accurate.H.hi) && std::isfinite(accurate.D)) << "f = " << f;
        // fast() takes x rounded once: H moves by at most A1 |x| 2^-52 more
        const double bound = response.fast_error_H() + response.A1() * x * 0x1p-52;
        EXPECT_NEAR(value(accurate), response.fast(x).H, bound) << "f = " << f;
    }
}

}  // namespace
