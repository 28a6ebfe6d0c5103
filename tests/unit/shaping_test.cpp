// The shaping routines at their edges: no symbols, M = 1, the widest
// accumulator (B = 32, Bi = 64, L = 512 in M*L = 512), every rounding of
// the output's halves, and the failures' indices. The Python tests compare
// the main paths with numpy and exact integers; these run under the
// sanitizers too.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "design/design.h"
#include "design/export/bit_true.h"
#include "design/shaping.h"

namespace {

namespace ex = design::exports;

std::unique_ptr<design::Design> designed(std::int64_t M, std::int64_t L) {
    auto d = design::new_design();
    EXPECT_EQ(design::compute_design({2400.0f, M, L, 0.25f}, *d), design::Status::ok);
    return d;
}

TEST(Shaping, NoSymbolsGiveNoSamplesAndOneSymbolGivesTheTaps) {
    const auto d = designed(4, 8);
    EXPECT_EQ(design::shaped_length(d->parameters, 0), 0u);
    EXPECT_EQ(design::matched_length(d->parameters, 0), 0u);
    EXPECT_EQ(design::matched_length(d->parameters, 64), 0u);
    EXPECT_EQ(design::matched_length(d->parameters, 65), 1u);
    const double one = 1.0;
    std::vector<double> out(design::shaped_length(d->parameters, 1));
    ASSERT_EQ(out.size(), 4u + 64u);
    design::shape(*d, {&one, 1, 1}, {out.data(), out.size(), 1});
    const auto taps = d->taps();
    for (std::size_t n = 0; n < taps.size(); ++n) EXPECT_EQ(out[n], taps[n]) << n;
    for (std::size_t n = taps.size(); n < out.size(); ++n) EXPECT_EQ(out[n], 0.0) << n;
}

TEST(Shaping, AtOneSamplePerSymbolIsThePlainConvolution) {
    const auto d = designed(1, 3);
    const double symbols[] = {1.0, -2.0, 0.5};
    std::vector<double> out(design::shaped_length(d->parameters, 3));
    design::shape(*d, {symbols, 3, 1}, {out.data(), out.size(), 1});
    const auto g = d->taps();
    for (std::size_t n = 0; n < out.size(); ++n) {
        double sum = 0.0;
        for (std::size_t t = 0; t < g.size(); ++t)
            if (n >= t && n - t < 3) sum += g[t] * symbols[n - t];
        EXPECT_EQ(out[n], sum) << n;
    }
}

TEST(BitTrue, AccumulatorWidthIsBPlusBiPlusTheTermsBits) {
    EXPECT_EQ(ex::accumulator_bits(12, 16, 8), 12 + 16 + 5);    // 17 terms
    EXPECT_EQ(ex::accumulator_bits(12, 16, 16), 12 + 16 + 6);   // 33 terms
    EXPECT_EQ(ex::accumulator_bits(32, 64, 512), 32 + 64 + 11); // 1025 terms
    EXPECT_EQ(ex::accumulator_bits(2, 2, 1), 2 + 2 + 2);        // 3 terms
}

TEST(BitTrue, RoundingOfHalvesAndOfNegativeValues) {
    using R = ex::Rounding;
    struct Case {
        __int128 value;
        int shift;
        R rounding;
        __int128 expected;
    };
    const Case cases[] = {
        {5, 1, R::nearest_even, 2},   {7, 1, R::nearest_even, 4},   {-5, 1, R::nearest_even, -2},
        {-7, 1, R::nearest_even, -4}, {5, 1, R::nearest_away, 3},   {-5, 1, R::nearest_away, -3},
        {-5, 1, R::floor, -3},        {-5, 1, R::toward_zero, -2},  {5, 1, R::toward_zero, 2},
        {-4, 1, R::toward_zero, -2},  {13, 3, R::nearest_even, 2},  {12, 3, R::nearest_even, 2},
        {11, 3, R::nearest_even, 1},  {-12, 3, R::nearest_away, -2}, {-13, 3, R::floor, -2},
        {9, 0, R::floor, 9},
        // The widest shift: F + Fi = 124.
        {static_cast<__int128>(3) << 123, 124, R::nearest_even, 2},
        {-(static_cast<__int128>(1) << 123), 124, R::nearest_away, -1},
        {-(static_cast<__int128>(1) << 123), 124, R::nearest_even, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ex::wide_decimal(ex::round_shift_right(c.value, c.shift, c.rounding)), ex::wide_decimal(c.expected))
            << ex::wide_decimal(c.value) << " >> " << c.shift << " " << ex::rounding_name(c.rounding);
}

TEST(BitTrue, TheWidestAccumulatorIsExact) {
    // M*L = 512 with L = 512: 1025 taps in one phase. At B = 32 and Bi = 64
    // the products reach 2^94 and their sums some 2^95; rounded 50 bits
    // right (Fo = F + Fi - 50) each is checked against the sum taken in
    // __int128 here, in the opposite order: the extremes of int64 and the
    // smallest values side by side show any lost bit or wrapped product.
    const auto d = designed(1, 512);
    ex::BitTrueRequest request;
    request.taps.bits = 32;
    request.input_bits = 64;
    request.input_frac = 40;
    request.output_bits = 64;
    const std::vector<std::int64_t> symbols = {std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max(), -1, 1};
    ex::QuantiseOutcome taps = ex::quantise(d->taps(), request.taps);
    ASSERT_TRUE(taps.quantised);
    const int F = taps.quantised->frac;
    request.output_frac = F + request.input_frac - 50;
    ASSERT_GE(request.output_frac, 0);
    const ex::BitTrueOutcome outcome = ex::shape_bit_true(*d, symbols, request);
    ASSERT_EQ(outcome.failure, ex::BitTrueFailure::none) << ex::failure_message(outcome, request, d->parameters.N);
    const std::vector<std::int64_t>& q = taps.quantised->q;
    ASSERT_EQ(outcome.output.size(), symbols.size() + q.size() - 1);
    for (std::size_t n = 0; n < outcome.output.size(); ++n) {
        __int128 acc = 0;
        for (std::size_t s = symbols.size(); s-- > 0;)
            if (n >= s && n - s < q.size()) acc += static_cast<__int128>(q[n - s]) * symbols[s];
        const __int128 expected = ex::round_shift_right(acc, 50, ex::Rounding::nearest_even);
        EXPECT_EQ(ex::wide_decimal(outcome.output[n]), ex::wide_decimal(expected)) << n;
    }
}

TEST(BitTrue, FailuresNameTheirSample) {
    const auto d = designed(4, 8);
    ex::BitTrueRequest request;
    request.taps.bits = 12;
    request.input_bits = 8;
    request.input_frac = 7;
    request.output_bits = 8;
    request.output_frac = 7;
    const std::vector<std::int64_t> outside = {0, 127, -128, 128};
    ex::BitTrueOutcome outcome = ex::shape_bit_true(*d, outside, request);
    EXPECT_EQ(outcome.failure, ex::BitTrueFailure::input_range);
    EXPECT_EQ(ex::failure_message(outcome, request, d->parameters.N),
              "input 3 is 128, outside the 8-bit range [-128, 127]");
    EXPECT_TRUE(outcome.output.empty());

    const std::vector<std::int64_t> loud = {127, 127, 127, 127};
    outcome = ex::shape_bit_true(*d, loud, request);
    ASSERT_EQ(outcome.failure, ex::BitTrueFailure::output_overflow);
    EXPECT_TRUE(outcome.output.empty());
    const std::size_t first = outcome.index;
    request.taps.overflow = ex::Overflow::saturate;
    outcome = ex::shape_bit_true(*d, loud, request);
    ASSERT_EQ(outcome.failure, ex::BitTrueFailure::none);
    EXPECT_GT(outcome.clamped, 0);
    // The first clamped sample is the one the error named, and the ones
    // before it are within range.
    EXPECT_EQ(outcome.output[first], 127);
    for (std::size_t n = 0; n < first; ++n) EXPECT_LT(outcome.output[n], 127) << n;
}

}  // namespace
