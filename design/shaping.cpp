#include "design/shaping.h"

#include <cstdint>
#include <span>

namespace design {

std::size_t shaped_length(const Parameters& parameters, std::size_t symbols) {
    if (symbols == 0) return 0;
    return symbols * static_cast<std::size_t>(parameters.M) + 2 * static_cast<std::size_t>(parameters.N);
}

void shape(const Design& design, Samples symbols, OutputSamples out) {
    const auto taps = design.taps();
    const std::size_t M = static_cast<std::size_t>(design.parameters.M);
    const std::size_t last = taps.size() - 1;  // 2N
    for (std::size_t n = 0; n < out.count; ++n) {
        const std::size_t q = n / M;
        const std::size_t p = n % M;
        double sum = 0.0;
        // Tap position p + j*M meets symbol q - j.
        for (std::size_t j = 0; p + j * M <= last && j <= q; ++j) {
            const std::size_t symbol = q - j;
            if (symbol >= symbols.count) continue;
            const double product = taps[p + j * M] * symbols[symbol];
            sum += product;
        }
        out[n] = sum;
    }
}

std::size_t matched_length(const Parameters& parameters, std::size_t samples) {
    const std::size_t delay = 2 * static_cast<std::size_t>(parameters.N);
    const std::size_t M = static_cast<std::size_t>(parameters.M);
    if (samples <= delay) return 0;
    return (samples - delay + M - 1) / M;
}

double pair_centre(const Design& design) {
    double energy = 0.0;
    for (const double g : design.taps()) {
        const double square = g * g;
        energy += square;
    }
    return energy;
}

namespace {

// (sum over t = 0..2N of g(t - N) x(instant - t), t ascending) / centre.
double matched_value(std::span<const double> taps, Samples signal, std::size_t instant, double centre) {
    double sum = 0.0;
    for (std::size_t t = 0; t < taps.size() && t <= instant; ++t) {
        const std::size_t sample = instant - t;
        if (sample >= signal.count) continue;
        const double product = taps[t] * signal[sample];
        sum += product;
    }
    return sum / centre;
}

}  // namespace

void match(const Design& design, Samples signal, OutputSamples out) {
    const auto taps = design.taps();
    const std::size_t M = static_cast<std::size_t>(design.parameters.M);
    const std::size_t delay = taps.size() - 1;  // 2N
    const double centre = pair_centre(design);
    for (std::size_t k = 0; k < out.count; ++k) out[k] = matched_value(taps, signal, delay + k * M, centre);
}

void match_every_sample(const Design& design, Samples signal, OutputSamples out) {
    const auto taps = design.taps();
    const std::size_t delay = taps.size() - 1;
    const double centre = pair_centre(design);
    for (std::size_t i = 0; i < out.count; ++i) out[i] = matched_value(taps, signal, delay + i, centre);
}

}  // namespace design
