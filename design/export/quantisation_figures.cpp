#include "design/export/quantisation_figures.h"

#include <cmath>

#include "crmath/crmath.h"

namespace design::exports {

std::vector<double> quantised_taps(const Quantised& quantised) {
    // |q| <= 2^31 is exact in double, and scaling by 2^-F with F <= 62 keeps
    // it normal, so each value is exact.
    std::vector<double> taps;
    taps.reserve(quantised.q.size());
    for (std::int64_t q : quantised.q) taps.push_back(std::ldexp(static_cast<double>(q), -quantised.frac));
    return taps;
}

QuantisationFigures quantisation_figures(std::span<const double> taps, const Quantised& quantised) {
    const std::vector<double> fixed = quantised_taps(quantised);
    double signal = 0.0;
    double noise = 0.0;
    QuantisationFigures figures;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const double error = taps[i] - fixed[i];
        signal += taps[i] * taps[i];
        noise += error * error;
        // g 2^F is exact; its difference from q is exact whenever q lies
        // within a factor 2 of it (Sterbenz), and else rounded once.
        const double lsb = std::fabs(static_cast<double>(quantised.q[i]) - std::ldexp(taps[i], quantised.frac));
        if (lsb > figures.max_error_lsb) figures.max_error_lsb = lsb;
    }
    if (noise > 0.0) figures.snr_db = 10.0 * crmath::log10(signal / noise);
    return figures;
}

}  // namespace design::exports
