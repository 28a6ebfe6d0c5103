// The arithmetic of the choices beside the dialogue's recipe: the windows
// other than Hamming, Kaiser's Bessel function, the full raised-cosine
// pulse and the normalisations. Each uses +, -, *, / and square root in a
// fixed order, and our own correctly rounded sine and cosine, so that its
// bits are the same on every machine. No I/O.
#pragma once

#include <cstdint>

#include "design/choices.h"

namespace design {

// The modified Bessel function of the first kind, order zero, for
// 0 <= x <= 50: its power series summed in ascending order.
double kaiser_i0(double x);

// The window at tap k (-N <= k <= N) of NTAPS = 2N+1 taps: the dialogue's
// Hamming window (window_at) or one of the others (choices.h). i0_beta is
// kaiser_i0(beta), formed once per design (any value for the others).
double chosen_window(const Choices& choices, std::int32_t k, std::int64_t NTAPS, double i0_beta);

// sin(pi t), exactly zero at every integer t: the argument is reduced to
// [0, 1/2] exactly before the sine of pi (the double nearest) times it.
// Requires |t| < 2^62.
double sin_pi(double t);

// The raised-cosine pulse at t symbol periods, g(0) = 1:
//     sin(pi t)/(pi t) * cos(pi ALPHA t) / (1 - (2 ALPHA t)^2),
// its removable singularity |2 ALPHA t| = 1 detected with the root shape's
// tolerance EPS and replaced by its limit (pi/4) sin(pi t)/(pi t).
double full_pulse(double t, float ALPHA);

// The exact sum of x[0..n-1], correctly rounded to double (ties to even):
// the partials of Shewchuk's algorithm, only additions and subtractions.
double exact_sum(const double* x, std::int64_t n);

// The exact sum of the squares x[k]^2, correctly rounded: each square split
// into two doubles without error (Dekker's product), then summed exactly.
double exact_sum_of_squares(const double* x, std::int64_t n);

// Divides g(-N..N) (g points at g(0)) by the normalisation's scale, each
// quotient correctly rounded:
//     none   nothing;
//     energy sqrt(sum g(k)^2), the sum exact and then rounded, the root
//            correctly rounded: sum g^2 comes within 5 * 2^-53 of 1;
//     dc     sum g(k), exact and then rounded;
//     peak   g(0), so that g(0) becomes 1 exactly.
// A scale that is zero or not finite leaves the taps as they are (it never
// is for the designs the library accepts).
void normalise_taps(Normalise normalise, double* g, std::int32_t N);

}  // namespace design
