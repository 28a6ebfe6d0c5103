// The wide range [2^13, 2^16], which only the accurate path served before
// the fast path had a reduction for it: crmath::sin and cos give the
// accurate path's bits there, under the program's floating-point mode, on
// seeded random arguments of both signs spread over the range and over its
// three binades, next to every multiple of pi/2 in it and to spread-out
// multiples of pi/256, and at the hardest arguments; the fast path itself
// decides nearly all of them. Needs no MPFR, so that the Windows build
// checks its own bits too (the MPFR suite holds both paths to MPFR).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "design_fp_mode.h"

namespace {

using WideRange = DesignFloatingPointMode;
using crmath::detail::SinCosPath;

// The doubles within two ulps of m (hi + lo), hi + lo a double-double
// multiple of pi: m hi is split exactly by a TwoProduct, so the nearest
// double to the multiple is among them.
void add_near(std::vector<double>& args, double m, double hi, double lo) {
    const double p = m * hi;
    const double e = std::fma(m, hi, -p);
    double below = p + (e + m * lo);
    double above = below;
    args.push_back(below);
    for (int i = 0; i < 2; ++i) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 2 * above);
        args.push_back(below);
        args.push_back(above);
    }
}

TEST_F(WideRange, FastPathGivesTheAccuratePathsBits) {
    constexpr double half_pi_hi = 0x1.921fb54442d18p0, half_pi_lo = 0x1.1a62633145c07p-54;
    constexpr double pi_256_hi = 0x1.921fb54442d18p-7, pi_256_lo = 0x1.1a62633145c07p-61;
    // The doubles of the wide range closest to a multiple of pi/2 (2^-52.71
    // from it) and of pi/256 (near k = 1081409), and the range's edges.
    std::vector<double> args = {0x1p13, 0x1.0000000000001p13, 0x1.fffffffffffffp15, 0x1p16, 0x1.67e57cdd4dc54p+15};
    add_near(args, 1081409.0, pi_256_hi, pi_256_lo);
    for (int m = 5216; m <= 41721; ++m) add_near(args, m, half_pi_hi, half_pi_lo);
    for (int k = 667544; k <= 5340353; k += 97) add_near(args, k, pi_256_hi, pi_256_lo);
    std::uint64_t state = 6;
    auto uniform = [&state] {  // [0, 1)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (int i = 0; i < 100000; ++i) args.push_back(0x1p13 + uniform() * (0x1p16 - 0x1p13));
    for (int e = 13; e < 16; ++e)
        for (int i = 0; i < 20000; ++i) args.push_back(std::ldexp(1.0 + uniform(), e));

    long mismatches = 0, undecided = 0, checked = 0;
    for (double x0 : args) {
        for (double x : {x0, -x0}) {
            for (bool is_sin : {true, false}) {
                const double got = is_sin ? crmath::sin(x) : crmath::cos(x);
                const double want = crmath::detail::accurate_sin_cos(x, is_sin, nullptr);
                ++checked;
                if (crmath::detail::sin_cos_path(x, is_sin) != SinCosPath::fast) ++undecided;
                if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && mismatches++ < 5)
                    ADD_FAILURE() << (is_sin ? "sin(" : "cos(") << std::hexfloat << x << ") = " << got
                                  << ", accurate path " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked;
    // 2^16 belongs to the accurate path; elsewhere the rounding test fails
    // about once in 2^13.
    EXPECT_LT(undecided, checked / 1000) << "of " << checked;
}

// The vector cosine over the wide range gives the same bits as the scalar
// one: the batch as the response grid takes it, runs of (j X) / M that
// cross 2^13 and 2^16.
TEST_F(WideRange, VectorCosineGivesTheScalarBits) {
    std::vector<double> args;
    for (const double X : {0.37, 3.14159, 3.1416, 0.0123}) {
        for (const double Md : {16.0, 3.0, 1.0}) {
            for (int j = 1; j <= 8192 * 3; j += 7) args.push_back((static_cast<double>(j) * X) / Md);
        }
    }
    std::vector<double> got(args.size());
    crmath::cos_many(args.data(), got.data(), args.size());
    long mismatches = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const double want = crmath::cos(args[i]);
        if (std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(want) && mismatches++ < 5)
            ADD_FAILURE() << "cos_many(" << std::hexfloat << args[i] << ") = " << got[i] << ", cos " << want;
    }
    EXPECT_EQ(mismatches, 0) << "of " << args.size();
}

}  // namespace
