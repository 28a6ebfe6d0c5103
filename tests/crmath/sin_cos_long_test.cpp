// The long opt-in checks (RRC_LONG_CHECKS=1 in the environment; skipped
// otherwise): 10^9 arguments of sin and cos against MPFR, and 10^8
// arguments of cos_many at every runnable width against the scalar cos.
// RRC_LONG_COUNT scales the first (total count, default 10^9) and
// RRC_LONG_THREADS sets the threads for it (default 2).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos_internal.h"
#include "sin_cos_reference.h"

using namespace sin_cos_test;

namespace {

bool long_checks_enabled() {
    const char* v = std::getenv("RRC_LONG_CHECKS");
    return v && v[0] == '1';
}

long long env_or(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoll(v) : fallback;
}

// MPFR's result in a thread of its own (the shared reference keeps static
// variables); same exponent range and subnormalization.
double mpfr_reference_local(mpfr_t mx, mpfr_t my, double x, bool is_sin) {
    mpfr_set_d(mx, x, MPFR_RNDN);
    int t = is_sin ? mpfr_sin(my, mx, MPFR_RNDN) : mpfr_cos(my, mx, MPFR_RNDN);
    t = mpfr_subnormalize(my, t, MPFR_RNDN);
    return mpfr_get_d(my, MPFR_RNDN);
}

// Argument i of the long run: half in the design's range [0, 2048), a
// quarter in the binades 2^-30 .. 2^13 of the fast path, a quarter in any
// binade; both signs.
double long_argument(Random& rng, long long i) {
    switch (i % 4) {
        case 0:
        case 1: return rng.below(2048.0);
        case 2: return rng.in_binade(1023 - 30 + static_cast<int>(rng.next() % 43));
        default: return rng.in_binade(static_cast<int>(rng.next() % 2047));
    }
}

TEST(SinCosLong, AgainstMpfr) {
    if (!long_checks_enabled()) GTEST_SKIP() << "set RRC_LONG_CHECKS=1";
    long long total = env_or("RRC_LONG_COUNT", 1000000000LL);
    int threads = static_cast<int>(env_or("RRC_LONG_THREADS", 2));
    std::atomic<long long> checked_sin{0}, checked_cos{0}, mismatches{0}, accurate{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            mpfr_set_emin(-1073);
            mpfr_set_emax(1024);
            mpfr_t mx, my;
            mpfr_init2(mx, 53);
            mpfr_init2(my, 53);
            Random rng{0x10000ull + static_cast<unsigned>(t)};
            long long ns = 0, nc = 0, bad = 0, acc = 0;
            for (long long i = t; i < total; i += threads) {
                bool is_sin = (i / 4) % 2 == 0;
                double x = long_argument(rng, i);
                double got = is_sin ? crmath::sin(x) : crmath::cos(x);
                if (!same(got, mpfr_reference_local(mx, my, x, is_sin))) {
                    if (bad++ < 10) std::printf("MISMATCH %s(%a) = %a\n", is_sin ? "sin" : "cos", x, got);
                }
                if ((i & 1023) < 4 &&
                    crmath::detail::sin_cos_path(x, is_sin) == crmath::detail::SinCosPath::accurate)
                    ++acc;
                (is_sin ? ns : nc)++;
                if (t == 0 && (i % 100000000) == 0) {
                    std::printf("... %lld of %lld\n", i, total);
                    std::fflush(stdout);
                }
            }
            mpfr_clear(mx);
            mpfr_clear(my);
            checked_sin += ns;
            checked_cos += nc;
            mismatches += bad;
            accurate += acc;
        });
    }
    for (std::thread& th : pool) th.join();
    std::printf("checked against MPFR: sin %lld, cos %lld, mismatches %lld\n", checked_sin.load(),
                checked_cos.load(), mismatches.load());
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(checked_sin.load() + checked_cos.load(), total);
}

TEST(SinCosLong, VectorWidthsAgainstScalar) {
    if (!long_checks_enabled()) GTEST_SKIP() << "set RRC_LONG_CHECKS=1";
    const long long total = env_or("RRC_LONG_VECTOR_COUNT", 100000000LL);
    const std::size_t block = 1 << 20;
    std::vector<int> widths = {1};
    int best = crmath::detail::cos_many_best_width();
    if (best >= 4) widths.push_back(4);
    if (best >= 8) widths.push_back(8);
    Random rng{77};
    std::vector<double> x(block), want(block), got(block);
    long long done = 0, mismatches = 0;
    while (done < total) {
        for (std::size_t i = 0; i < block; ++i) x[i] = (i % 8 == 7) ? -long_argument(rng, i) : long_argument(rng, i);
        for (std::size_t i = 0; i < block; ++i) want[i] = crmath::cos(x[i]);
        for (int w : widths) {
            crmath::detail::cos_many_width(x.data(), got.data(), block, w);
            for (std::size_t i = 0; i < block; ++i)
                if (!same(got[i], want[i]) && mismatches++ < 10)
                    std::printf("MISMATCH width %d cos(%a) = %a, scalar %a\n", w, x[i], got[i], want[i]);
        }
        crmath::cos_many(x.data(), got.data(), block);
        for (std::size_t i = 0; i < block; ++i) mismatches += !same(got[i], want[i]);
        done += static_cast<long long>(block);
    }
    std::printf("cos_many against scalar: %lld arguments, widths up to %d, mismatches %lld\n", done, best, mismatches);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
