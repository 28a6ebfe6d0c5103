// The vector cosine gives the bits of the scalar crmath::cos, for every
// width this processor can run (scalar loop, AVX2, AVX-512), on the design's
// arguments, on awkward ones (special, tiny, in the wide range and beyond
// it, undecided by the fast path), at every length and offset, in place,
// and with flush-to-zero and denormals-are-zero set.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "crmath/crmath.h"
#include "crmath/sin_cos/sin_cos_internal.h"
#include "sin_cos_reference.h"

using namespace sin_cos_test;

namespace {

std::vector<int> runnable_widths() {
    std::vector<int> widths = {1};
    int best = crmath::detail::cos_many_best_width();
    if (best >= 4) widths.push_back(4);
    if (best >= 8) widths.push_back(8);
    return widths;
}

void expect_same_as_scalar(const std::vector<double>& args) {
    std::vector<double> want(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) want[i] = crmath::cos(args[i]);
    for (int width : runnable_widths()) {
        std::vector<double> got(args.size());
        crmath::detail::cos_many_width(args.data(), got.data(), args.size(), width);
        long mismatches = 0;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!same(got[i], want[i]) && mismatches++ < 5)
                ADD_FAILURE() << "width " << width << ": cos(" << std::hexfloat << args[i] << ") = " << got[i]
                              << ", scalar " << want[i];
        }
        EXPECT_EQ(mismatches, 0) << "width " << width;
    }
    std::vector<double> dispatched(args.size());
    crmath::cos_many(args.data(), dispatched.data(), args.size());
    for (std::size_t i = 0; i < args.size(); ++i) ASSERT_TRUE(same(dispatched[i], want[i])) << i;
}

std::vector<double> awkward_arguments() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> args = {0.0,       -0.0,       inf,          -inf,           std::nan(""),  0x1p-1074,
                                0x1p-1022, 0x1p-27,    0x1.fp-28,    0x1.fffffffffffffp12, 0x1p13, 0x1.0000000000001p13,
                                1e22,      0x1p1023,   1.5707963267948966, 6381956970095103.0 * 0x1p797,
                                0x1.fffffffffffffp15, 0x1p16, 0x1.0000000000001p16, 0x1.67e57cdd4dc54p+15};
    Random rng{11};
    for (int e = 0; e < 2047; ++e) args.push_back(rng.in_binade(e));
    // arguments the fast path leaves undecided
    for (int i = 0; i < 300000; ++i) {
        double x = rng.below(2048.0);
        if (crmath::detail::sin_cos_path(x, false) == crmath::detail::SinCosPath::accurate) args.push_back(x);
    }
    // spread-out ones, about one in a thousand undecided by a vector test
    for (int i = 0; i < 200000; ++i) args.push_back(rng.below(2048.0));
    // the wide range, where the lanes take its own reduction, and runs that
    // cross into it and out of it
    for (int i = 0; i < 50000; ++i) args.push_back(0x1p13 + rng.below(0x1p16 - 0x1p13));
    for (int i = 0; i < 4000; ++i) args.push_back(0x1p13 * (0.999 + rng.below(0.002)));
    for (int i = 0; i < 4000; ++i) args.push_back(0x1p16 * (0.999 + rng.below(0.002)));
    // next to every multiple of pi/2 in the fast and the wide range: cos near
    // 0 (left to the scalar cos) and near +-1 (taken by the vectors)
    for (int m = 1; m * 1.5707963267948966 < 65536.0; ++m) {
        const double x = m * 1.5707963267948966;
        args.push_back(x);
        args.push_back(std::nextafter(x, 0.0));
        args.push_back(std::nextafter(x, 65536.0));
    }
    std::vector<double> out;
    for (double x : args) {
        out.push_back(x);
        out.push_back(-x);
    }
    return out;
}

TEST(CosMany, LargestResponseRunMatchesScalar) {
    expect_same_as_scalar(response_arguments(2400.0f, 16, 32));
}

TEST(CosMany, AwkwardArgumentsMatchScalar) {
    std::vector<double> args = awkward_arguments();
    expect_same_as_scalar(args);
    // every length and starting offset, so each lane position meets each
    // kind of argument and the tails are covered
    for (std::size_t start = 0; start < 17; ++start)
        for (std::size_t n = 0; n <= 40; ++n) {
            std::vector<double> part(args.begin() + start * 40, args.begin() + start * 40 + n);
            expect_same_as_scalar(part);
        }
}

TEST(CosMany, InPlaceAndUnderTheProgramsMode) {
    std::vector<double> args = awkward_arguments();
    std::vector<double> want(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) want[i] = crmath::cos(args[i]);
    unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | (1u << 15) | (1u << 6));
    std::vector<std::vector<double>> results;
    for (int width : runnable_widths()) {
        std::vector<double> v = args;
        crmath::detail::cos_many_width(v.data(), v.data(), v.size(), width);
        results.push_back(v);
    }
    _mm_setcsr(saved);
    for (const std::vector<double>& v : results)
        for (std::size_t i = 0; i < args.size(); ++i)
            ASSERT_TRUE(same(v[i], want[i])) << std::hexfloat << args[i];
}

}  // namespace
