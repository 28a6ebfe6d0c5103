// The two evaluations of the response. Both take the cosines and sines of
// j x, j = 16 m + r, as the product of the rotations by 16 m x and by r x:
// N/16 + 16 sine-cosine pairs in all, and no error that grows with j.
#include "design/response_evaluation.h"

#include <cstddef>

#include "crmath/crmath.h"

namespace design {

namespace {

constexpr std::int64_t block = 16;
constexpr double unit_roundoff = 0x1p-53;

struct Rotation {
    dd::Pair c;
    dd::Pair s;
};

Rotation rotation_dd(dd::Pair angle) {
    Rotation r;
    crmath::sin_cos_dd(angle, r.s, r.c);
    return r;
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
    // fast(): each cosine and sine errs by less than (j x + 4) u (the
    // argument 16 m x and r x rounded once, the two correctly rounded
    // factors, one product sum), x <= 4 (the search stays within pi (1 +
    // 2^-23)); the sum of N terms by (N + 2) u of sum |terms|. So |H| errs
    // by less than u (4 A1 + (N + 8) A0), |D| by u (4 A2 + (N + 8) A1), |D2|
    // by u (4 A3 + (N + 8) A2).
    const double n8 = static_cast<double>(N_ + 8);
    fast_error_H_ = unit_roundoff * (4.0 * A1_ + n8 * A0_) * 1.01;
    fast_error_D_ = unit_roundoff * (4.0 * A2_ + n8 * A1_) * 1.01;
    fast_error_D2_ = unit_roundoff * (4.0 * A3_ + n8 * A2_) * 1.01;
}

AccurateValue ResponseEvaluation::accurate(double f) const {
    const dd::Pair x = dd::multiply(kappa_, f);
    Rotation by_r[block];
    for (std::int64_t r = 0; r < block; ++r) by_r[r] = rotation_dd(dd::multiply(x, static_cast<double>(r)));
    dd::Pair S{0.0, 0.0};
    double D = 0.0;
    for (std::int64_t m = 0; m * block <= N_; ++m) {
        const Rotation big = rotation_dd(dd::multiply(x, static_cast<double>(m * block)));
        const std::int64_t first = m == 0 ? 1 : 0;
        for (std::int64_t r = first; r < block && m * block + r <= N_; ++r) {
            const std::int64_t j = m * block + r;
            const Rotation& small = by_r[r];
            const dd::Pair c = dd::subtract(dd::multiply(big.c, small.c), dd::multiply(big.s, small.s));
            const double s = big.s.hi * small.c.hi + big.c.hi * small.s.hi;
            S = dd::add(S, dd::multiply(c, g(j)));
            D -= (static_cast<double>(j) * g(j)) * s;
        }
    }
    AccurateValue v;
    v.H = dd::add(dd::Pair{2.0 * S.hi, 2.0 * S.lo}, g(0));
    v.D = 2.0 * D;
    return v;
}

FastValue ResponseEvaluation::fast(double x) const {
    double rc[block], rs[block];
    for (std::int64_t r = 0; r < block; ++r) {
        const double a = static_cast<double>(r) * x;
        rc[r] = crmath::cos(a);
        rs[r] = crmath::sin(a);
    }
    double S = 0.0, D = 0.0, D2 = 0.0;
    for (std::int64_t m = 0; m * block <= N_; ++m) {
        const double a = static_cast<double>(m * block) * x;
        const double bc = crmath::cos(a);
        const double bs = crmath::sin(a);
        const std::int64_t first = m == 0 ? 1 : 0;
        for (std::int64_t r = first; r < block && m * block + r <= N_; ++r) {
            const std::int64_t j = m * block + r;
            const double c = bc * rc[r] - bs * rs[r];
            const double s = bs * rc[r] + bc * rs[r];
            const double jd = static_cast<double>(j);
            S += g(j) * c;
            D -= (jd * g(j)) * s;
            D2 -= ((jd * jd) * g(j)) * c;
        }
    }
    return {g(0) + 2.0 * S, 2.0 * D, 2.0 * D2};
}

}  // namespace design
