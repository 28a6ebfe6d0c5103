// The long opt-in checks (RRC_LONG_CHECKS=1 in the environment; skipped
// otherwise): 10^9 checks of sin and cos against MPFR (5 10^8 arguments), the
// doubles next to every multiple of pi/256 in the fast and the wide range
// (below 2^16), and 10^8 arguments of cos_many at every runnable width
// against the scalar cos, and 10^8 cosines of progressions
// (RRC_LONG_PROGRESSION_COUNT) likewise.
// RRC_LONG_COUNT scales the first (total count, default 10^9) and
// RRC_LONG_THREADS sets the threads for it (default 2).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"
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

// MPFR's sin and cos of x in a thread of its own (the shared reference keeps
// static variables), both from one mpfr_sin_cos; for |x| < 2^-1000, where sin
// may be subnormal, each separately with subnormalization.
void mpfr_sin_cos_local(mpfr_t mx, mpfr_t ms, mpfr_t mc, double x, double* s, double* c) {
    mpfr_set_d(mx, x, MPFR_RNDN);
    if (std::fabs(x) < 0x1p-1000) {
        int t = mpfr_sin(ms, mx, MPFR_RNDN);
        t = mpfr_subnormalize(ms, t, MPFR_RNDN);
        *s = mpfr_get_d(ms, MPFR_RNDN);
        mpfr_cos(mc, mx, MPFR_RNDN);
        *c = mpfr_get_d(mc, MPFR_RNDN);
        return;
    }
    mpfr_sin_cos(ms, mc, mx, MPFR_RNDN);
    *s = mpfr_get_d(ms, MPFR_RNDN);
    *c = mpfr_get_d(mc, MPFR_RNDN);
}

// Argument i of the long run, both signs: half in the design's range
// [0, 2048), three eighths in the binades 2^-30 .. 2^16 of the fast path, an
// eighth in any binade.
double long_argument(Random& rng, long long i) {
    switch (i % 8) {
        case 0:
        case 1:
        case 2:
        case 3: return rng.below(2048.0);
        case 4:
        case 5:
        case 6: return rng.in_binade(1023 - 30 + static_cast<int>(rng.next() % 46));
        default: return rng.in_binade(static_cast<int>(rng.next() % 2047));
    }
}

struct Counts {
    long long checked = 0;
    long long mismatches = 0;
};

// Runs body(t, check) on `threads` threads (t = 0 .. threads-1), where
// check(x) compares crmath's sin and cos of x with MPFR's in that thread's
// own MPFR variables, printing the first mismatches. Gives the totals.
template <class Body>
Counts check_on_threads(int threads, Body body) {
    std::atomic<long long> checked{0}, mismatches{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            mpfr_set_emin(-1073);
            mpfr_set_emax(1024);
            mpfr_t mx, ms, mc;
            mpfr_inits2(53, mx, ms, mc, static_cast<mpfr_ptr>(nullptr));
            long long n = 0, bad = 0;
            auto check = [&](double x) {
                double s, c;
                mpfr_sin_cos_local(mx, ms, mc, x, &s, &c);
                if (!same(crmath::sin(x), s) && bad++ < 10) std::printf("MISMATCH sin(%a)\n", x);
                if (!same(crmath::cos(x), c) && bad++ < 10) std::printf("MISMATCH cos(%a)\n", x);
                ++n;
            };
            body(t, check);
            mpfr_clears(mx, ms, mc, static_cast<mpfr_ptr>(nullptr));
            checked += n;
            mismatches += bad;
        });
    }
    for (std::thread& th : pool) th.join();
    return {checked.load(), mismatches.load()};
}

// Each argument checks both functions: RRC_LONG_COUNT counts the checks.
TEST(SinCosLong, AgainstMpfr) {
    if (!long_checks_enabled()) GTEST_SKIP() << "set RRC_LONG_CHECKS=1";
    const long long total = env_or("RRC_LONG_COUNT", 1000000000LL) / 2;
    const int threads = static_cast<int>(env_or("RRC_LONG_THREADS", 2));
    const Counts counts = check_on_threads(threads, [&](int t, auto& check) {
        Random rng{0x10000ull + static_cast<unsigned>(t)};
        for (long long i = t; i < total; i += threads) {
            double x = long_argument(rng, i);
            if (i % 16 >= 8) x = -x;
            check(x);
            if (t == 0 && (i % 10000000) == 0) {
                std::printf("... %lld of %lld arguments\n", i, total);
                std::fflush(stdout);
            }
        }
    });
    std::printf("checked against MPFR: %lld arguments, each for sin and cos (%lld checks), mismatches %lld\n",
                counts.checked, 2 * counts.checked, counts.mismatches);
    EXPECT_EQ(counts.mismatches, 0);
    EXPECT_EQ(counts.checked, total);
}

// The doubles nearest every multiple m pi/256 below 2^16 and their two
// neighbours, both signs, for sin and cos: where the remainder is smallest,
// so that the short reduction's unnormalised low part is largest beside it
// (and, at multiples of pi/2, the full reduction's relative error matters).
TEST(SinCosLong, NextToEveryMultipleOfPiOver256) {
    if (!long_checks_enabled()) GTEST_SKIP() << "set RRC_LONG_CHECKS=1";
    const int threads = static_cast<int>(env_or("RRC_LONG_THREADS", 2));
    const long long last = static_cast<long long>(65536.0 * 256.0 / 3.141592653589793);
    const Counts counts = check_on_threads(threads, [&](int t, auto& check) {
        mpfr_t pi, multiple;
        mpfr_inits2(200, pi, multiple, static_cast<mpfr_ptr>(nullptr));
        mpfr_const_pi(pi, MPFR_RNDN);
        for (long long m = 1 + t; m <= last; m += threads) {
            mpfr_mul_d(multiple, pi, static_cast<double>(m) / 256.0, MPFR_RNDN);
            const double nearest = mpfr_get_d(multiple, MPFR_RNDN);
            if (nearest >= 65536.0) continue;
            for (double x : {nearest, std::nextafter(nearest, 0.0), std::nextafter(nearest, 1e9)}) {
                check(x);
                check(-x);
            }
        }
        mpfr_clears(pi, multiple, static_cast<mpfr_ptr>(nullptr));
    });
    std::printf("next to multiples of pi/256: %lld arguments, each for sin and cos, mismatches %lld\n",
                counts.checked, counts.mismatches);
    EXPECT_EQ(counts.mismatches, 0);
    EXPECT_GT(counts.checked, 6 * (last - 1));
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

// Groups of four random theta = X / Md over the whole range of the
// rotation, for Md of every kind, each with its 512 cosines.
TEST(SinCosLong, ProgressionAgainstScalar) {
    if (!long_checks_enabled()) GTEST_SKIP() << "set RRC_LONG_CHECKS=1";
    if (crmath::detail::cos_many_best_width() < 4) GTEST_SKIP() << "no AVX2 and FMA";
    const long long total = env_or("RRC_LONG_PROGRESSION_COUNT", 100000000LL);
    const double Mds[] = {16.0, 4.0, 1.0, 512.0, -8.0, 3.0, 5.0, 10.0, 12.0, 500.0, -7.0};
    Random rng{1218};
    std::vector<double> y(4 * 512);
    long long done = 0, mismatches = 0, groups = 0;
    while (done < total) {
        const double Md = Mds[groups++ % std::size(Mds)];
        int exponent;
        const bool by_reciprocal = std::fabs(std::frexp(Md, &exponent)) == 0.5;
        double X[4];
        for (double& x : X) x = (rng.below(8.0) - 4.0) * Md;
        if (!crmath::detail::cos_progression_avx2(X, Md, by_reciprocal, 512, y.data())) continue;
        for (int j = 1; j <= 512; ++j) {
            for (int p = 0; p < 4; ++p) {
                const double jX = static_cast<double>(j) * X[p];
                const double x = by_reciprocal ? jX * (1.0 / Md) : jX / Md;
                if (!same(y[4 * (j - 1) + p], crmath::cos(x)) && mismatches++ < 10)
                    std::printf("MISMATCH progression cos(%a) = %a (X %a, Md %g, j %d)\n", x, y[4 * (j - 1) + p], X[p],
                                Md, j);
            }
        }
        done += 4 * 512;
    }
    std::printf("progressions against scalar: %lld cosines, mismatches %lld\n", done, mismatches);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
