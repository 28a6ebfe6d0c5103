#include "design/pulse_isi.h"

#include <cmath>
#include <cstddef>

#include "crmath/crmath.h"

namespace design {

void pulse_intersymbol_interference(std::span<const double> taps, std::int32_t M, Figures& figures) {
    figures.isi_of_pulse = true;
    const std::int64_t N = (static_cast<std::int64_t>(taps.size()) - 1) / 2;
    const double centre = taps[static_cast<std::size_t>(N)];
    double largest = 0.0;
    double squares = 0.0;
    for (std::int64_t s = -(N / M) * M; s <= N; s += M) {
        if (s == 0) continue;
        const double g = taps[static_cast<std::size_t>(s + N)];
        largest = std::fmax(largest, std::fabs(g));
        squares += g * g;
    }
    if (!(largest > 0.0) || !(centre != 0.0)) {
        figures.isi_peak_db = {false, 0.0, "every pulse sample off the centre is zero"};
        figures.isi_total_db = figures.isi_peak_db;
        return;
    }
    figures.isi_peak_db = {true, 20.0 * crmath::log10(largest / std::fabs(centre)), ""};
    figures.isi_total_db = {true, 10.0 * crmath::log10(squares / (centre * centre)), ""};
}

}  // namespace design
