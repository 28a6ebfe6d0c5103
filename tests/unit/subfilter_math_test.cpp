// The polyphase split: which tap each subfilter coefficient is.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "design/subfilter_math.h"

namespace {

TEST(SubfilterSplit, FourPhasesOfTwoBauds) {
    // M = 4, L = 2: subfilter i lists g(i-8), g(i-4), g(i), g(i+4).
    const std::vector<std::vector<std::int64_t>> expected = {
        {-8, -4, 0, 4}, {-7, -3, 1, 5}, {-6, -2, 2, 6}, {-5, -1, 3, 7}};
    for (std::int32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(design::subfilter_count(4, 8, i), 4);
        std::vector<std::int64_t> taps;
        // The expected tap is i - N + j * M: for i = 1, j = 2 that is 1 - 8 + 8 = 1.
        for (std::int64_t j = 0; j < 4; ++j) taps.push_back(design::subfilter_tap(4, 8, i, j));
        EXPECT_EQ(taps, expected[static_cast<std::size_t>(i)]) << "subfilter " << i;
    }
}

TEST(SubfilterSplit, EverySubfilterHoldsTwoLAndTheLastTapIsNeverListed) {
    struct Case {
        std::int32_t M;
        std::int32_t L;
    };
    for (const Case c : {Case{1, 512}, Case{3, 5}, Case{16, 32}, Case{32, 16}, Case{7, 0}}) {
        const std::int32_t N = c.M * c.L;
        // Counts how often each tap is listed, with tap k at index k + 512; the largest N among
        // the cases is 512.
        std::vector<int> listed(2 * 512 + 1, 0);
        for (std::int32_t i = 0; i < c.M; ++i) {
            const std::int64_t count = design::subfilter_count(c.M, N, i);
            // With L = 0 the count is 0, so not even the centre tap is listed.
            ASSERT_EQ(count, 2 * c.L) << "M " << c.M << " L " << c.L << " i " << i;
            for (std::int64_t j = 0; j < count; ++j) ++listed[static_cast<std::size_t>(design::subfilter_tap(c.M, N, i, j) + 512)];
        }
        for (std::int32_t k = -512; k <= 512; ++k) {
            // M subfilters of 2L taps give 2N places, exactly enough for -N to N - 1 once each. A
            // count of 2 would show a duplicate and 0 a gap; g(N) stays out.
            const int times = (k >= -N && k < N) ? 1 : 0;
            ASSERT_EQ(listed[static_cast<std::size_t>(k + 512)], times) << "M " << c.M << " L " << c.L << " k " << k;
        }
    }
}

TEST(SubfilterSplit, NegativeNGivesNoCoefficients) {
    // Only the sign matters here: a loop over j < count runs no times for zero or any negative
    // count.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_LE(design::subfilter_count(4, -4, i), 0) << i;
}

}  // namespace
