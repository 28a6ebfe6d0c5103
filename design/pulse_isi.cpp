#include "design/pulse_isi.h"

#include <cstddef>

#include "design/double_double_math.h"

namespace design {

void pulse_intersymbol_interference(std::span<const double> taps, std::int32_t M, Figures& figures) {
    figures.isi_of_pulse = true;
    const std::int64_t N = (static_cast<std::int64_t>(taps.size()) - 1) / 2;
    const double centre = taps[static_cast<std::size_t>(N)];
    // The samples are taps themselves, so the largest is exact and the sum
    // of squares, of exact products, is compensated: the ratios are rounded
    // once more each, as the matched pair's are.
    double largest = 0.0;
    dd::Pair squares{0.0, 0.0};
    for (std::int64_t s = -(N / M) * M; s <= N; s += M) {
        if (s == 0) continue;
        const double g = taps[static_cast<std::size_t>(s + N)];
        const double magnitude = g < 0.0 ? -g : g;
        if (magnitude > largest) largest = magnitude;
        squares = dd::add(squares, dd::exact_product(g, g));
    }
    if (!(largest > 0.0) || !(centre != 0.0)) {
        figures.isi_peak_db = {false, 0.0, "every pulse sample off the centre is zero"};
        figures.isi_total_db = figures.isi_peak_db;
        return;
    }
    const dd::Pair c{centre < 0.0 ? -centre : centre, 0.0};
    figures.isi_peak_db = {true, dd::twenty_log10(dd::divide(dd::Pair{largest, 0.0}, c)), ""};
    figures.isi_total_db = {true, dd::ten_log10(dd::divide(squares, dd::exact_product(centre, centre))), ""};
}

}  // namespace design
