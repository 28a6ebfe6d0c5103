// The normalisations: a scale from an exact sum, rounded once, and every
// tap divided by it, each quotient correctly rounded.
#include <cmath>
#include <cstdint>

#include "design/choice_math.h"

namespace design {

namespace {

// The partials of an exact sum: nonoverlapping doubles of increasing
// magnitude whose exact sum is the sum so far. Doubles span 2^-1074 to
// 2^1024, so at most 2098 / 53 + 1 < 41 of them are ever nonoverlapping.
struct ExactSum {
    double partial[48];
    int count = 0;

    void add(double x) {
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            double y = partial[i];
            if (std::fabs(x) < std::fabs(y)) {
                const double swap = x;
                x = y;
                y = swap;
            }
            // Fast2Sum: |x| >= |y|, so hi + lo is x + y exactly.
            const double hi = x + y;
            const double lo = y - (hi - x);
            if (lo != 0.0) partial[kept++] = lo;
            x = hi;
        }
        partial[kept++] = x;
        count = kept;
    }

    // The exact sum rounded to nearest, ties to even: from the largest
    // partial down until a sum is inexact, then the half-way case settled
    // by the sign of the next partial.
    double rounded() const {
        int n = count;
        if (n == 0) return 0.0;
        double hi = partial[--n];
        double lo = 0.0;
        while (n > 0) {
            const double x = hi;
            const double y = partial[--n];
            hi = x + y;
            const double y_rounded = hi - x;
            lo = y - y_rounded;
            if (lo != 0.0) break;
        }
        if (n > 0 && ((lo < 0.0 && partial[n - 1] < 0.0) || (lo > 0.0 && partial[n - 1] > 0.0))) {
            const double y = lo * 2.0;
            const double x = hi + y;
            if (y == x - hi) hi = x;
        }
        return hi;
    }
};

// Dekker's split: x = high + low with each half of 26 bits or fewer, so
// that products of halves are exact. 2^27 + 1.
constexpr double splitter = 134217729.0;

void add_square(ExactSum& sum, double x) {
    const double scaled = splitter * x;
    const double high = scaled - (scaled - x);
    const double low = x - high;
    const double square = x * x;
    // x^2 - square exactly, from the halves' exact products in Dekker's
    // order (each step exact).
    const double cross = high * low;
    const double error = (((high * high - square) + cross) + cross) + low * low;
    sum.add(square);
    sum.add(error);
}

}  // namespace

double exact_sum(const double* x, std::int64_t n) {
    ExactSum sum;
    for (std::int64_t k = 0; k < n; ++k) sum.add(x[k]);
    return sum.rounded();
}

double exact_sum_of_squares(const double* x, std::int64_t n) {
    ExactSum sum;
    for (std::int64_t k = 0; k < n; ++k) add_square(sum, x[k]);
    return sum.rounded();
}

void normalise_taps(Normalise normalise, double* g, std::int32_t N) {
    const std::int64_t count = 2 * static_cast<std::int64_t>(N) + 1;
    double* first = g - N;
    double scale = 1.0;
    switch (normalise) {
        case Normalise::none: return;
        case Normalise::energy: scale = std::sqrt(exact_sum_of_squares(first, count)); break;
        case Normalise::dc: scale = exact_sum(first, count); break;
        case Normalise::peak: scale = g[0]; break;
    }
    if (!(scale != 0.0 && std::isfinite(scale))) return;
    for (std::int64_t k = 0; k < count; ++k) first[k] = first[k] / scale;
}

}  // namespace design
