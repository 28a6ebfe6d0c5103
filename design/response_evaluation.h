// The amplitude response of the taps as an exact real function,
//     H(x) = g(0) + 2 sum over j = 1..N of g(j) cos(j x),   x = kappa f,
// kappa = 2 pi T / M (2 pi, T and the quotient exact), and its first two
// derivatives in x, evaluated two ways:
//   - accurately at a double frequency f: x = kappa f formed as a pair, the
//     cosines of j x as pairs to 2^-100, H summed in double-double;
//   - quickly at a double x: cosines in double, everything summed in double.
// No I/O, no state beyond the taps' view.
#pragma once

#include <cstdint>
#include <span>

#include "design/double_double_math.h"

namespace design {

struct AccurateValue {
    dd::Pair H;      // H, within a few 2^-100 of sum |terms|
    double D = 0.0;  // dH/dx, in double
};

struct FastValue {
    double H = 0.0;
    double D = 0.0;   // dH/dx
    double D2 = 0.0;  // d2H/dx2
};

class ResponseEvaluation {
public:
    // taps: g(-N..N), N >= 1.
    ResponseEvaluation(std::span<const double> taps, double T, std::int32_t M);

    std::int64_t N() const { return N_; }
    double g(std::int64_t j) const { return centre_[j]; }
    // dx/df as a pair and rounded.
    dd::Pair kappa() const { return kappa_; }
    double x_of(double f) const { return kappa_.hi * f; }
    double f_of(double x) const { return x / kappa_.hi; }

    AccurateValue accurate(double f) const;
    FastValue fast(double x) const;

    // Upper bounds of |g(0)| + 2 sum |g(j)| and of 2 sum j^k |g(j)| for
    // k = 1..4: the largest |H|, |H'|, |H''|, |H'''| and |H''''| can be.
    double A0() const { return A0_; }
    double A1() const { return A1_; }
    double A2() const { return A2_; }
    double A3() const { return A3_; }
    double A4() const { return A4_; }
    // The largest error of fast()'s H and D.
    double fast_error_H() const { return fast_error_H_; }
    double fast_error_D() const { return fast_error_D_; }
    double fast_error_D2() const { return fast_error_D2_; }

private:
    const double* centre_;
    std::int64_t N_;
    dd::Pair kappa_;
    double A0_ = 0.0, A1_ = 0.0, A2_ = 0.0, A3_ = 0.0, A4_ = 0.0;
    double fast_error_H_ = 0.0, fast_error_D_ = 0.0, fast_error_D2_ = 0.0;
};

}  // namespace design
