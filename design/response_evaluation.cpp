// The two evaluations of the response. Both take the cosines and sines of
// j x, j = b m + r (b a power of two near sqrt N, r < b), as the products of
// the rotations by b m x and by r x, so no error grows along j.
//   - accurate: every rotation a double-double sine-cosine pair of crmath,
//     N/b + b of them;
//   - fast: the rotations by r x are the powers of the rotation by x and
//     those by b m x the powers of the rotation by b x (both from crmath's
//     correctly rounded sin and cos), each power one complex product on.
#include "design/response_evaluation.h"

#include <cstddef>

#include "crmath/crmath.h"

namespace design {

namespace {

constexpr double unit_roundoff = 0x1p-53;
// sqrt(8193) < 128: the block of the longest design (32 from N = 256 to
// 1023, so the dialogue's designs never reach the cap).
constexpr std::int64_t max_block = 128;

struct Rotation {
    dd::Pair c;
    dd::Pair s;
};

Rotation rotation_dd(dd::Pair angle) {
    Rotation r;
    crmath::sin_cos_dd(angle, r.s, r.c);
    return r;
}

// The block b: the smallest power of two whose square is at least N + 1.
std::int64_t block_of(std::int64_t N) {
    std::int64_t b = 1;
    while (b * b < N + 1 && b < max_block) b *= 2;
    return b;
}

}  // namespace

ResponseEvaluation::ResponseEvaluation(std::span<const double> taps, double T, std::int32_t M)
    : centre_(taps.data() + (taps.size() - 1) / 2), N_((static_cast<std::int64_t>(taps.size()) - 1) / 2) {
    kappa_ = dd::divide(dd::multiply(dd::two_pi, T), dd::Pair{static_cast<double>(M), 0.0});
    double a0 = centre_[0] < 0.0 ? -centre_[0] : centre_[0];
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
    for (std::int64_t j = 1; j <= N_; ++j) {
        const double m = centre_[j] < 0.0 ? -centre_[j] : centre_[j];
        const double jd = static_cast<double>(j);
        a0 += 2.0 * m;
        a1 += 2.0 * jd * m;
        a2 += 2.0 * jd * jd * m;
        a3 += 2.0 * (jd * jd) * jd * m;
        a4 += 2.0 * (jd * jd) * (jd * jd) * m;
    }
    // Each sum of N + 1 nonnegative terms errs by less than (N + 4) u of
    // itself; the bounds are taken a little above.
    const double up = 1.0 + static_cast<double>(N_ + 8) * 2.0 * unit_roundoff;
    A0_ = a0 * up;
    A1_ = a1 * up;
    A2_ = a2 * up;
    A3_ = a3 * up;
    A4_ = a4 * up;
    // fast(): the rotation by r x errs by less than 3 r u (each power one
    // complex product on a unit vector: below 3u more), that by b m x by
    // m (b x u + 4 u) (b x rounded once, then the powers), their product
    // by 3u more: each cosine and sine within u (j x + 4 m + 3 r + 4)
    // <= u (4 j + 10 sqrt(N + 1) + 4) for x <= 4 (the search stays within
    // pi (1 + 2^-23)), m <= N/b <= sqrt(N + 1) and r < b < 2 sqrt(N + 1).
    // The sum of N terms errs by (N + 2) u of sum |terms|. So |H| errs by
    // less than u (4 A1 + (N + 10 sqrt(N + 1) + 6) A0), and likewise |D|
    // with A2 and A1, |D2| with A3 and A2; 10 sqrt(N + 1) <= 2 N + 34 makes
    // N + 10 sqrt(N + 1) + 6 <= 3 N + 40.
    const double n8 = static_cast<double>(3 * N_ + 40);
    fast_error_H_ = unit_roundoff * (4.0 * A1_ + n8 * A0_) * 1.01;
    fast_error_D_ = unit_roundoff * (4.0 * A2_ + n8 * A1_) * 1.01;
    fast_error_D2_ = unit_roundoff * (4.0 * A3_ + n8 * A2_) * 1.01;
}

AccurateValue ResponseEvaluation::accurate(double f) const {
    const dd::Pair x = dd::multiply(kappa_, f);
    const std::int64_t b = block_of(N_);
    Rotation by_r[max_block];
    for (std::int64_t r = 0; r < b; ++r) by_r[r] = rotation_dd(dd::multiply(x, static_cast<double>(r)));
    // S = sum g(j) cos(j x) as the pair (sum, error): each product exact,
    // each addition's error kept (TwoSum), the low parts summed apart.
    double sum = 0.0, error = 0.0;
    double D = 0.0;
    for (std::int64_t m = 0; m * b <= N_; ++m) {
        const Rotation big = rotation_dd(dd::multiply(x, static_cast<double>(m * b)));
        const std::int64_t first = m == 0 ? 1 : 0;
        for (std::int64_t r = first; r < b && m * b + r <= N_; ++r) {
            const std::int64_t j = m * b + r;
            const Rotation& small = by_r[r];
            // cos(j x) = big.c small.c - big.s small.s, as hi + lo
            const dd::Pair p1 = dd::exact_product(big.c.hi, small.c.hi);
            const dd::Pair p2 = dd::exact_product(big.s.hi, small.s.hi);
            const dd::Pair c0 = dd::exact_sum(p1.hi, -p2.hi);
            const double c_lo = c0.lo + ((p1.lo - p2.lo) + ((big.c.hi * small.c.lo + big.c.lo * small.c.hi) -
                                                            (big.s.hi * small.s.lo + big.s.lo * small.s.hi)));
            const double gj = g(j);
            const dd::Pair t = dd::exact_product(gj, c0.hi);
            const dd::Pair u = dd::exact_sum(sum, t.hi);
            sum = u.hi;
            error += u.lo + (t.lo + gj * c_lo);
            const double s = big.s.hi * small.c.hi + big.c.hi * small.s.hi;
            D -= (static_cast<double>(j) * gj) * s;
        }
    }
    const dd::Pair S = dd::normalised(sum, error);
    AccurateValue v;
    v.H = dd::add(dd::Pair{2.0 * S.hi, 2.0 * S.lo}, g(0));
    v.D = 2.0 * D;
    return v;
}

FastValue ResponseEvaluation::fast(double x) const {
    const std::int64_t b = block_of(N_);
    double rc[max_block], rs[max_block];
    rc[0] = 1.0;
    rs[0] = 0.0;
    const double c1 = crmath::cos(x), s1 = crmath::sin(x);
    for (std::int64_t r = 1; r < b; ++r) {
        rc[r] = rc[r - 1] * c1 - rs[r - 1] * s1;
        rs[r] = rs[r - 1] * c1 + rc[r - 1] * s1;
    }
    const double bx = static_cast<double>(b) * x;
    const double cb = crmath::cos(bx), sb = crmath::sin(bx);
    double bc = 1.0, bs = 0.0;
    double S = 0.0, D = 0.0, D2 = 0.0;
    for (std::int64_t m = 0; m * b <= N_; ++m) {
        const std::int64_t first = m == 0 ? 1 : 0;
        for (std::int64_t r = first; r < b && m * b + r <= N_; ++r) {
            const std::int64_t j = m * b + r;
            const double c = bc * rc[r] - bs * rs[r];
            const double s = bs * rc[r] + bc * rs[r];
            const double jd = static_cast<double>(j);
            S += g(j) * c;
            D -= (jd * g(j)) * s;
            D2 -= ((jd * jd) * g(j)) * c;
        }
        const double next_c = bc * cb - bs * sb;
        bs = bs * cb + bc * sb;
        bc = next_c;
    }
    return {g(0) + 2.0 * S, 2.0 * D, 2.0 * D2};
}

}  // namespace design
