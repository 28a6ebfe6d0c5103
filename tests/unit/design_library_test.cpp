// The design as a library: which values it takes, the shape of its design
// value, and the same bits with flush-to-zero and denormals-are-zero on and
// off, the caller's mode left as it was.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "design/design.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "tests/support/program_fp_mode.h"

namespace {

using design::Field;
using design::Values;

TEST(DesignValues, AcceptsTheDocumentedRangeAndNamesTheFirstRefusedValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float least_normal = FLT_MIN;
    const float subnormal = FLT_MIN / 2.0f;
    struct Case {
        Values values;
        Field field;
    };
    const Case cases[] = {
        {{2400.0f, 4, 8, 0.25f}, Field::none},
        {{1e-30f, 1, 1, 0.0f}, Field::none},
        {{1e30f, 512, 1, 1.0f}, Field::none},
        {{1.0f, 1, 512, least_normal}, Field::none},
        {{1.0f, 8192, 1, 0.25f}, Field::none},
        {{1.0f, 1, 8192, 0.25f}, Field::none},
        {{std::nextafter(1e-30f, 0.0f), 4, 8, 0.25f}, Field::fs},
        {{std::nextafter(1e30f, 1e31f), 4, 8, 0.25f}, Field::fs},
        {{-2400.0f, 4, 8, 0.25f}, Field::fs},
        {{0.0f, 4, 8, 0.25f}, Field::fs},
        {{nan, 4, 8, 0.25f}, Field::fs},
        {{2400.0f, 0, 8, 0.25f}, Field::m},
        {{2400.0f, -4, -8, 0.25f}, Field::m},  // the dialogue designs this one
        {{2400.0f, 4, 0, 0.25f}, Field::l},
        {{2400.0f, 64, 129, 0.25f}, Field::product},  // 8256
        {{2400.0f, 8193, 1, 0.25f}, Field::product},
        {{2400.0f, std::int64_t{1} << 32, std::int64_t{1} << 32, 0.25f}, Field::product},  // no overflow
        {{2400.0f, 4, 8, -0.25f}, Field::alpha},
        {{2400.0f, 4, 8, std::nextafter(1.0f, 2.0f)}, Field::alpha},
        {{2400.0f, 4, 8, nan}, Field::alpha},
        {{2400.0f, 4, 8, subnormal}, Field::alpha},
        {{2400.0f, 4, 8, -subnormal}, Field::alpha},
        {{0.0f, 0, 0, nan}, Field::fs},  // the first in the order FS, M, L, M*L, ALPHA
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FS " << c.values.FS << " M " << c.values.M << " L " << c.values.L
                                        << " ALPHA " << c.values.ALPHA);
        const design::Refusal refusal = design::check_values(c.values);
        EXPECT_EQ(refusal.field, c.field);
        EXPECT_EQ(refusal.refused(), c.field != Field::none);
        if (refusal.refused()) {
            // The message begins with the value's name.
            EXPECT_EQ(refusal.message.substr(0, design::field_name(c.field).size()), design::field_name(c.field));
        } else {
            EXPECT_TRUE(refusal.message.empty());
        }
    }
}

// Under denormals-are-zero an SSE comparison takes FLT_MIN / 4 for 0, and 0 is an accepted ALPHA.
// A check that relied on such comparisons would let the value through in this mode and refuse it
// in the default one.
TEST(DesignValues, SubnormalAlphaIsRefusedUnderDenormalsAreZeroToo) {
    test_support::ProgramFloatingPointMode mode;
    EXPECT_EQ(design::check_values({2400.0f, 4, 8, FLT_MIN / 4.0f}).field, Field::alpha);
}

// compute_design checks the values itself and reports a refusal through its status, so a caller
// that skipped check_values still learns of M = 0.
TEST(DesignValue, RefusedValuesComputeNothing) {
    const std::unique_ptr<design::Design> d = design::new_design();
    ASSERT_TRUE(d);
    EXPECT_EQ(design::compute_design({2400.0f, 0, 8, 0.25f}, *d), design::Status::refused);
}

TEST(DesignValue, TheTypicalDesign) {
    const std::unique_ptr<design::Design> d = design::new_design();
    ASSERT_TRUE(d);
    ASSERT_EQ(design::compute_design({2400.0f, 4, 8, 0.25f}, *d), design::Status::ok);
    const design::Parameters& p = d->parameters;
    // T is 1 / 2400 rounded to single precision and then widened; the double quotient would be
    // 0.000416666666666667, which differs from the eighth significant digit on.
    EXPECT_EQ(p.T, 0.00041666667675599456);
    EXPECT_EQ(p.N, 32);
    // N = M * L = 32 gives 2 * 32 + 1 = 65 taps, with g(k) at index k + 32. Times count in units
    // of M taps: index 0 is -32 / 4 = -8 and index 33 is 1 / 4. The size is asserted first because
    // the lines below index up to 64.
    ASSERT_EQ(d->taps().size(), 65u);
    EXPECT_EQ(d->times().front(), -8.0);
    EXPECT_EQ(d->times()[33], 0.25);
    // g(0) and g(+-k) as the list file shows them (1.06830990352865).
    EXPECT_EQ(d->taps()[32], 1.0683099035286465);
    for (std::size_t k = 0; k < 65; ++k) EXPECT_EQ(d->taps()[k], d->taps()[64 - k]) << k;
    // 326 points from 0 in steps of DF, the last not quite M FS / 2.
    ASSERT_EQ(d->point_count, 326);
    EXPECT_EQ(d->frequencies()[1], 14.769230842590332f);
    // 325 times DF is about 4800.00002, which would round to 4800 in single precision, where
    // neighbours are about 0.0005 apart. The expected value is five such steps higher, so it fixes
    // how the points are formed and not just the range they cover.
    EXPECT_EQ(d->frequencies().back(), 4800.00244f);  // printed 4800.002
    EXPECT_EQ(d->levels()[0], 0.0);
    // Point 200 lies near 2954, well above FS / 2 = 1200.
    EXPECT_LT(d->levels()[200], -40.0);  // the stop band
}

TEST(DesignValue, PolyphaseRowsHoldEveryTapOnceThenZeros) {
    struct Case {
        std::int64_t M;
        std::int64_t L;
    };
    // One design value serves all the shapes in turn, large after small and small after large, so
    // a cell that a later design failed to rewrite could show a tap of an earlier one.
    const std::unique_ptr<design::Design> d = design::new_design();
    ASSERT_TRUE(d);
    for (const Case c : {Case{4, 2}, Case{1, 3}, Case{16, 32}, Case{512, 1}}) {
        SCOPED_TRACE(testing::Message() << "M " << c.M << " L " << c.L);
        ASSERT_EQ(design::compute_design({2400.0f, c.M, c.L, 0.25f}, *d), design::Status::ok);
        const std::int32_t N = d->parameters.N;
        const std::int32_t columns = d->polyphase_columns();
        ASSERT_EQ(columns, 2 * c.L + 1);
        // Counts how often each tap is met, with g(k) at index k + N. Comparing the cells alone
        // would not show that the rows together cover the whole range from -N to N.
        std::vector<int> seen(static_cast<std::size_t>(2 * N + 1), 0);
        for (std::int32_t i = 0; i < c.M; ++i) {
            const std::span<const double> row = d->polyphase_row(i);
            for (std::int32_t j = 0; j < columns; ++j) {
                // k is never below -N because i and j start at 0, so just the upper end needs a
                // test. In the last column, j = 2 L, k is i + N: row 0 ends on g(N), and each
                // later row runs past it and ends in one zero. That makes M (2 L + 1) = (2 N + 1)
                // + (M - 1) cells.
                const std::int32_t k = i - N + j * static_cast<std::int32_t>(c.M);
                if (k <= N) {
                    ASSERT_EQ(row[j], d->g(k)) << "row " << i << " column " << j;
                    ++seen[static_cast<std::size_t>(k + N)];
                } else {
                    ASSERT_EQ(row[j], 0.0) << "row " << i << " column " << j;
                }
            }
        }
        for (int count : seen) ASSERT_EQ(count, 1);
    }
    // M = 4, L = 2: row 0 is g(-8), g(-4), g(0), g(4), g(8); row 3 ends in a zero.
    ASSERT_EQ(design::compute_design({2400.0f, 4, 2, 0.25f}, *d), design::Status::ok);
    EXPECT_EQ(d->polyphase_row(0)[4], d->g(8));
    EXPECT_EQ(d->polyphase_row(3)[3], d->g(7));
    // Here k = 3 - 8 + 4 * 4 = 11, past N = 8; one column earlier it is 7, the last tap of this
    // row.
    EXPECT_EQ(d->polyphase_row(3)[4], 0.0);
}

// ---- the floating-point mode ---------------------------------------------

constexpr unsigned flush_to_zero = 1u << 15;
// These are bits of the SSE control register MXCSR; together they make 0x8040.
constexpr unsigned denormals_are_zero = 1u << 6;

// Compares bytes, not values: == would take 0.0 and -0.0 for equal and a NaN for different from
// itself. Empty spans are settled before memcmp, whose pointers must be valid even for a length of
// zero.
template <typename T>
bool same_bits(std::span<const T> a, std::span<const T> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

// Computes the design under the current mode and checks that the mode is
// the same afterwards.
std::unique_ptr<design::Design> design_in_current_mode(const Values& values) {
    std::unique_ptr<design::Design> d = design::new_design();
    // The low six bits are sticky exception flags that ordinary arithmetic raises, such as
    // inexact, so they may differ after the call without any change of mode.
    const unsigned before = _mm_getcsr() & ~0x3Fu;  // the mode, without the status flags
    EXPECT_EQ(design::compute_design(values, *d), design::Status::ok);
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, before) << "the caller's mode changed";
    return d;
}

TEST(DesignValue, SameBitsWithFlushToZeroAndDenormalsAreZeroOnAndOff) {
    // The corners of the accepted values, where the smallest intermediates are.
    const Values table[] = {
        {2400.0f, 4, 8, 0.25f},   {2400.0f, 16, 32, 0.25f}, {1e-30f, 1, 512, 0.25f}, {1e-30f, 512, 1, 1.0f},
        {1e30f, 1, 512, 0.0f},    {1e30f, 512, 1, 0.5f},    {1.0f, 4, 8, FLT_MIN},   {1e-30f, 16, 32, FLT_MIN},
        {1e30f, 16, 32, 1.0f},    {9600.0f, 1, 1, 0.35f},   {2400.1f, 3, 7, 0.22f},  {1.0f, 8, 64, 0.0f},
    };
    const unsigned saved = _mm_getcsr();
    for (const Values& v : table) {
        SCOPED_TRACE(testing::Message() << "FS " << v.FS << " M " << v.M << " L " << v.L << " ALPHA " << v.ALPHA);
        // Both bits are cleared explicitly, so that this half runs with them off whatever mode the
        // test was started in.
        _mm_setcsr(saved & ~(flush_to_zero | denormals_are_zero));
        const std::unique_ptr<design::Design> off = design_in_current_mode(v);
        std::unique_ptr<design::Design> on;
        {
            // The mode lasts for this block; the design is declared outside it so that the
            // comparisons can use it afterwards.
            test_support::ProgramFloatingPointMode mode;
            on = design_in_current_mode(v);
        }
        ASSERT_TRUE(off && on);
        EXPECT_TRUE(same_bits(off->taps(), on->taps()));
        EXPECT_TRUE(same_bits(off->times(), on->times()));
        const auto polyphase = [&](const design::Design& d) {
            // The design occupies the first M (2 L + 1) values of the storage, 4 * 17 = 68 for M =
            // 4 and L = 8, so the comparison stops there.
            return std::span<const double>(d.polyphase_value).first(static_cast<std::size_t>(v.M * (2 * v.L + 1)));
        };
        EXPECT_TRUE(same_bits(polyphase(*off), polyphase(*on)));
        EXPECT_TRUE(same_bits(off->frequencies(), on->frequencies()));
        EXPECT_TRUE(same_bits(off->levels(), on->levels()));
        // Equal bits alone would also be satisfied by the same infinity or NaN on both sides.
        for (double tap : on->taps()) ASSERT_TRUE(std::isfinite(tap));
    }
    _mm_setcsr(saved);
}

TEST(DesignValue, DesignsOnSeveralThreadsAtOnceEqualDesignsOneAfterTheOther) {
    // No process-wide state: each thread's design is its own.
    const Values table[] = {{2400.0f, 16, 32, 0.25f}, {9600.0f, 8, 64, 0.5f}, {1.0f, 32, 16, 0.0f}};
    std::unique_ptr<design::Design> alone[3];
    std::unique_ptr<design::Design> together[3];
    for (int n = 0; n < 3; ++n) {
        alone[n] = design::new_design();
        together[n] = design::new_design();
        ASSERT_TRUE(alone[n] && together[n]);
        // The references are finished before a thread starts, so nothing but the calls under test
        // runs side by side.
        ASSERT_EQ(design::compute_design(table[n], *alone[n]), design::Status::ok);
    }
    std::thread threads[3];
    design::Status status[3] = {};
    for (int n = 0; n < 3; ++n) {
        // n is captured by value because the loop changes it while the thread may not have read it
        // yet. Each thread writes its own element of status and its own design, so no lock is
        // needed.
        threads[n] = std::thread([&, n] { status[n] = design::compute_design(table[n], *together[n]); });
    }
    // The results may be read only after the joins, which order the threads' writes before the
    // checks below.
    for (std::thread& t : threads) t.join();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(status[n], design::Status::ok);
        EXPECT_TRUE(same_bits(alone[n]->taps(), together[n]->taps())) << n;
        EXPECT_TRUE(same_bits(alone[n]->levels(), together[n]->levels())) << n;
    }
}

}  // namespace
