// Compensated sums (Ogita, Rump and Oishi's Sum2 and Dot2): each product
// split exactly into a pair, each addition's error kept by TwoSum and the
// errors summed apart. The result is as accurate as a sum in twice the
// working precision: within 2^-53 |sum| + (n 2^-53)^2 sum |terms|, far below
// what the figures can show even where the matched pair's samples cancel
// to a millionth of their terms. The taps' Veltkamp halves are taken once.
#include "design/figures_sums.h"

#include <cstddef>

namespace design {

namespace {

// Accumulates exact pairs: the sum of the leading parts by TwoSum, the
// rounding errors and the trailing parts in one double.
struct Accumulator {
    double sum = 0.0;
    double error = 0.0;
    void add(double hi, double lo) {
        const dd::Pair s = dd::exact_sum(sum, hi);
        sum = s.hi;
        error += s.lo + lo;
    }
    dd::Pair value() const { return dd::normalised(sum, error); }
};


}  // namespace

TapSums tap_sums(std::span<const double> taps) {
    Accumulator sum, squares;
    for (double g : taps) {
        sum.add(g, 0.0);
        const dd::Pair p = dd::exact_product(g, g);
        squares.add(p.hi, p.lo);
    }
    return {sum.value(), squares.value()};
}

MatchedPairSamples matched_pair_samples(std::span<const double> taps, std::int32_t M, TapHalves& h) {
    const auto n = static_cast<std::int64_t>(taps.size());
    const std::int64_t N = (n - 1) / 2;
    for (std::int64_t k = 0; k < n; ++k) {
        const double g = taps[static_cast<std::size_t>(k)];
        const crmath::ExactPair s = crmath::split(g);
        h.value[k] = g;
        h.hi[k] = s.hi;
        h.lo[k] = s.lo;
    }
    MatchedPairSamples out;
    dd::Pair squares{0.0, 0.0};
    for (std::int64_t s = 0; s <= 2 * N; s += M) {
        // p(s) = sum over i = s - N .. N of g(i) g(s - i), at index
        // u = i + N from s to 2N, the partner at w = s + 2N - u: four
        // interleaved accumulators (u = s + 4t + k in the k-th), side by
        // side in the vector units, then added in order.
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        double error[4] = {0.0, 0.0, 0.0, 0.0};
        std::int64_t u = s;
        const double* hv = h.value.data();
        const double* hh = h.hi.data();
        const double* hl = h.lo.data();
        for (; u + 3 <= 2 * N; u += 4) {
            for (int k = 0; k < 4; ++k) {
                const std::int64_t a = u + k, w = s + 2 * N - a;
                // g(i) g(s - i) exactly as p + e (Dekker's product on the halves)
                const double p = hv[a] * hv[w];
                const double e = ((hh[a] * hh[w] - p) + hh[a] * hl[w] + hl[a] * hh[w]) + hl[a] * hl[w];
                const double t = sum[k] + p;
                const double pv = t - sum[k];
                const double sv = t - pv;
                error[k] += ((sum[k] - sv) + (p - pv)) + e;
                sum[k] = t;
            }
        }
        Accumulator a;
        for (int k = 0; k < 4; ++k) a.add(sum[k], error[k]);
        for (; u <= 2 * N; ++u) {
            const std::int64_t w = s + 2 * N - u;
            const double p = hv[u] * hv[w];
            const double e = ((hh[u] * hh[w] - p) + hh[u] * hl[w] + hl[u] * hh[w]) + hl[u] * hl[w];
            a.add(p, e);
        }
        const dd::Pair v = a.value();
        if (s == 0) {
            out.centre = v;
            continue;
        }
        const dd::Pair m = dd::abs(v);
        if (dd::less(out.largest, m)) out.largest = m;
        squares = dd::add(squares, dd::multiply(v, v));
    }
    out.sum_of_squares = dd::add(squares, squares);
    return out;
}

}  // namespace design
