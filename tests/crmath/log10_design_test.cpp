// Every log10 argument of the response phase of two designs: the largest
// (FS 2400, M 16, L 32, ALPHA 0.25: 5126 levels) and the typical one (2400,
// 4, 8, 0.25: 326 levels). The amplitudes |H| are formed by the design's own
// code under the program's floating-point mode.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crmath/crmath.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "log10_mpfr.h"
#include "tests/support/program_fp_mode.h"

namespace {

// The taps of the design under test.
design::TapTable taps;

struct Design {
    float FS;
    std::int32_t M;
    std::int32_t L;
    float ALPHA;
    std::int64_t levels;
};

std::vector<double> amplitudes(const Design& d) {
    test_support::ProgramFloatingPointMode mode;
    const double T = static_cast<double>(1.0f / d.FS);
    const std::int32_t N = d.M * d.L;
    design::compute_taps(T, d.M, N, d.ALPHA, taps);
    const design::ResponseGrid grid = design::response_grid(d.FS, d.M, N);
    const double Md = design::real_M(d.M);
    std::vector<double> H;
    float F = 0.0f;
    for (std::int64_t n = 0; n < grid.NF; ++n) {
        H.push_back(std::fabs(design::amplitude(design::angle_step(T, F), Md, N, taps.centre())));
        F = F + grid.DF;
    }
    return H;
}

TEST(Log10OnDesigns, EveryLevelArgumentMatchesMpfr) {
    const Design designs[] = {{2400.0f, 16, 32, 0.25f, 5126}, {2400.0f, 4, 8, 0.25f, 326}};
    log10_test::Log10Reference reference;
    for (const Design& d : designs) {
        const std::vector<double> H = amplitudes(d);
        ASSERT_EQ(static_cast<std::int64_t>(H.size()), d.levels);
        int mismatches = 0;
        for (const double h : H) {
            double got;
            {
                test_support::ProgramFloatingPointMode mode;
                got = crmath::log10(h);
            }
            const double want = reference(h);
            if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && ++mismatches <= 5) {
                ADD_FAILURE() << std::hexfloat << "log10(" << h << ") = " << got << ", MPFR " << want;
            }
        }
        EXPECT_EQ(mismatches, 0) << "M " << d.M << " L " << d.L;
    }
}

}  // namespace
