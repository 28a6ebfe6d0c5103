// The choices at the library's level: the defaults are the dialogue's taps
// bit for bit, and the longest design keeps the properties the choices
// promise (an even filter, the full shape's exact zeros, unit energy).
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "design/choice_math.h"
#include "design/design.h"
#include "design/pulse_math.h"

namespace {

TEST(Choices, DefaultsGiveTheDialoguesTapsBitForBit) {
    static design::TapTable dialogue;
    const struct {
        float FS;
        std::int32_t M, L;
        float ALPHA;
    } designs[] = {{2400.0f, 4, 8, 0.25f}, {2400.0f, 16, 32, 0.25f}, {1e-30f, 1, 512, 0.5f},
                   {1e30f, 512, 1, 1.0f},  {9600.0f, 3, 7, 0.0f},   {2400.1f, 8, 64, 0.35f}};
    for (const auto& d : designs) {
        const std::int32_t N = d.M * d.L;
        design::compute_taps(design::symbol_period(d.FS), d.M, N, d.ALPHA, dialogue);
        std::vector<double> chosen(2 * static_cast<std::size_t>(N) + 1);
        design::compute_chosen_taps(design::symbol_period(d.FS), d.M, N, d.ALPHA, design::Choices{}, chosen.data() + N);
        for (std::int32_t k = -N; k <= N; ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(chosen[static_cast<std::size_t>(k + N)]),
                      std::bit_cast<std::uint64_t>(dialogue(k)))
                << d.M << " " << d.L << " k " << k;
    }
}

TEST(Choices, TheLongestDesignIsEvenNyquistInTheFullShapeAndOfUnitEnergy) {
    constexpr std::int32_t M = 16;
    constexpr std::int32_t L = 512;
    constexpr std::int32_t N = M * L;
    design::Choices choices;
    choices.window = design::Window::kaiser;
    choices.beta = 8.0;
    choices.shape = design::Shape::full;
    choices.normalise = design::Normalise::energy;
    std::vector<double> g(2 * N + 1);
    double* centre = g.data() + N;
    design::compute_chosen_taps(design::symbol_period(2400.0f), M, N, 0.25f, choices, centre);
    for (std::int32_t k = 1; k <= N; ++k) ASSERT_EQ(centre[k], centre[-k]) << k;
    for (std::int32_t j = 1; j <= L; ++j) ASSERT_EQ(centre[j * M], 0.0) << j;
    EXPECT_GT(centre[0], 0.0);
    // The squares' exact sum, rounded once, within the stated 5 * 2^-53.
    EXPECT_LE(std::fabs(design::exact_sum_of_squares(g.data(), 2 * N + 1) - 1.0), 5 * 0x1p-53);
}

TEST(Choices, ARefusedChoiceComputesNothing) {
    const std::unique_ptr<design::Design> d = design::new_design();
    design::Choices choices;
    choices.window = design::Window::kaiser;
    choices.beta = -1.0;
    EXPECT_EQ(design::compute_design({2400.0f, 4, 8, 0.25f}, choices, *d), design::Status::refused);
    choices.window = design::Window::hann;
    choices.beta = 4.0;  // a beta only Kaiser's window takes
    EXPECT_EQ(design::compute_design({2400.0f, 4, 8, 0.25f}, choices, *d), design::Status::refused);
    choices.beta = 0.0;
    EXPECT_EQ(design::compute_design({2400.0f, 4, 8, 0.25f}, choices, *d), design::Status::ok);
    EXPECT_EQ(d->choices, choices);
}

}  // namespace
