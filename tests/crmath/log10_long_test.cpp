// The long check of crmath::log10 against MPFR, run only on request
// (RRC_LONG_CHECKS=1): 3 * 10^8 arguments on two threads, half of them
// uniform over the bit patterns of the positive finite doubles (every binade
// equally), a quarter uniform in [0.5, 2) and a quarter within 2^-20 of 1.
// It prints the counts, the mismatches and how often the accurate path ran,
// every 10^7 arguments of a thread and at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "crmath/crmath.h"
#include "crmath/log10/log10_paths.h"
#include "log10_mpfr.h"

namespace {

// 3 * 10^8 unless RRC_LONG_LOG10_COUNT says otherwise (a smaller run on a
// busy machine).
std::uint64_t argument_count() {
    const char* v = std::getenv("RRC_LONG_LOG10_COUNT");
    return v != nullptr ? std::strtoull(v, nullptr, 10) : 300'000'000;
}

double argument(std::uint64_t n, std::mt19937_64& rng) {
    switch (n % 4) {
        case 0:
        case 1: {
            for (;;) {  // positive finite: exponent field below 2047
                const std::uint64_t bits = rng() >> 1;
                if ((bits >> 52) != 2047 && bits != 0) return std::bit_cast<double>(bits);
            }
        }
        case 2:
            return std::bit_cast<double>((std::uint64_t{0x3FE} + (rng() & 1)) << 52 | (rng() >> 12));
        default: {
            const double d = std::ldexp(static_cast<double>(rng() >> 11), -73);
            return (rng() & 1) ? 1.0 + d : 1.0 - d;
        }
    }
}

TEST(Log10Long, ThreeHundredMillionArgumentsMatchMpfr) {
    const char* opt_in = std::getenv("RRC_LONG_CHECKS");
    if (opt_in == nullptr || std::strcmp(opt_in, "1") != 0) GTEST_SKIP() << "set RRC_LONG_CHECKS=1";
    const std::uint64_t arguments = argument_count();
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> accurate{0};
    auto worker = [&](std::uint64_t seed, std::uint64_t first, std::uint64_t last) {
        std::mt19937_64 rng(seed);
        log10_test::Log10Reference reference;
        std::uint64_t bad = 0;
        std::uint64_t slow = 0;
        for (std::uint64_t n = first; n < last; ++n) {
            const double x = argument(n, rng);
            const double got = crmath::log10(x);
            if (x != 1.0) {
                double fast;
                if (!crmath::detail::log10_fast(crmath::detail::log10_reduce(std::bit_cast<std::uint64_t>(x)), &fast)) {
                    ++slow;
                }
            }
            if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(reference(x))) {
                if (++bad <= 10) std::printf("mismatch at %a\n", x);
            }
            if ((n - first + 1) % 10'000'000 == 0) {
                std::printf("thread from %llu: %llu checked, %llu mismatches, %llu on the accurate path\n",
                            static_cast<unsigned long long>(first), static_cast<unsigned long long>(n - first + 1),
                            static_cast<unsigned long long>(bad), static_cast<unsigned long long>(slow));
                std::fflush(stdout);
            }
        }
        mismatches += bad;
        accurate += slow;
    };
    std::thread other(worker, 1001, arguments / 2, arguments);
    worker(1000, 0, arguments / 2);
    other.join();
    std::printf("log10: %llu arguments against MPFR, %llu mismatches, %llu on the accurate path\n",
                static_cast<unsigned long long>(arguments), static_cast<unsigned long long>(mismatches.load()),
                static_cast<unsigned long long>(accurate.load()));
    EXPECT_EQ(mismatches.load(), 0u);
}

}  // namespace
