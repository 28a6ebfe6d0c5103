#include "design/export/quantisation_figures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "export_fixtures.h"

namespace {

TEST(QuantisationFigures, SnrGrowsAboutSixDecibelsPerBit) {
    // Each added bit halves the rounding error: 20 log10 2 = 6.02 dB. With
    // few taps a single bit's step scatters (the errors are far from uniform
    // noise; at small B the largest design's many tiny taps round to 0 and
    // the SNR grows more slowly), so the slope is checked over 4 bits
    // within 1 dB for the typical and the largest design and over 20 bits
    // within 0.3 dB for a 13-tap one.
    const struct {
        Taps taps;
        int span;
        double tolerance;
    } cases[] = {
        {design_taps(1.0f, 2, 3, 0.5f), 20, 0.3},
        {typical(), 4, 1.0},
        {design_taps(2400.0f, 16, 32, 0.25f), 4, 1.0},
    };
    for (const auto& c : cases) {
        std::vector<double> snr;
        for (int bits = 8; bits <= 28; ++bits) {
            const QuantisationFigures f = quantisation_figures(c.taps.g, quantised(c.taps, bits));
            ASSERT_TRUE(f.snr_db);
            EXPECT_LE(f.max_error_lsb, 0.5);
            snr.push_back(*f.snr_db);
        }
        for (std::size_t i = 0; i + c.span < snr.size(); ++i) {
            EXPECT_NEAR((snr[i + c.span] - snr[i]) / c.span, 6.02, c.tolerance)
                << "B " << 8 + i << " taps " << c.taps.g.size();
        }
    }
}

TEST(QuantisationFigures, AgainstTheErrorsComputedHere) {
    // Taps exact at F = 3 except one: the SNR and the largest error follow
    // from that one tap alone; exact taps give no SNR.
    const std::vector<double> taps = {0.125, -0.5, 0.3, -0.5, 0.125};
    const Quantised q = *quantise(taps, {8, 3, Rounding::floor, Overflow::error}).quantised;
    const QuantisationFigures f = quantisation_figures(taps, q);
    // 0.3 * 8 = 2.4 floors to 2: the error is 0.4 LSB, 0.05 in value.
    EXPECT_NEAR(f.max_error_lsb, 0.4, 1e-15);
    const double energy = 0.125 * 0.125 * 2 + 0.5 * 0.5 * 2 + 0.3 * 0.3;
    EXPECT_NEAR(*f.snr_db, 10 * std::log10(energy / (0.05 * 0.05)), 1e-9);

    const std::vector<double> exact = {0.125, -0.5, 0.25};
    EXPECT_FALSE(quantisation_figures(exact, *quantise(exact, {8, 3, Rounding::floor, Overflow::error}).quantised).snr_db);
}

}  // namespace
