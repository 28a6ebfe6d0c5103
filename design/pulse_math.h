// The square-root raised-cosine pulse and its Hamming window, tap by tap,
// with the precision of every intermediate fixed. No I/O.
#pragma once

#include <cstdint>

#include "design/choices.h"
#include "design/tap_table.h"

namespace design {

// Quantities formed once per design, before the first tap.
struct PulseConstants {
    double s = 0.0;   // sqrt(T)
    double A4 = 0.0;  // 4 * ALPHA, single-precision product
    double A1 = 0.0;  // 1 - ALPHA, single-precision difference
    double C1 = 0.0;  // 1 / s
    double PS = 0.0;  // PI * s
    double C2 = 0.0;  // A4 / PS
    double C3 = 0.0;  // PI * A1
    double G0 = 0.0;  // the unscaled pulse at t = 0, rounded to single
};

PulseConstants pulse_constants(double T, float ALPHA);

// M as a single-precision real, widened.
double real_M(std::int32_t M);

// The time of tap k in symbol periods: k (as single) / Md, in double.
double tap_time(std::int32_t k, double Md);

// The unscaled pulse value v at time t (t = 0, the removable singularity
// |4 ALPHA t| = 1, or the general formula rounded to single).
double unscaled_pulse(double t, const PulseConstants& c);

// The Hamming window at tap k of NTAPS taps.
double window_at(std::int32_t k, std::int64_t NTAPS);

// Clears g and fills g(-N..N) (nothing but the clearing when N < 0).
// Requires N <= 512.
void compute_taps(double T, std::int32_t M, std::int32_t N, float ALPHA, TapTable& g);

// Fills g(-N..N) (g points at g(0); 0 <= N) with the chosen shape, window
// and normalisation (choices.h): the root shape is the pulse above times
// sqrt(T), the full shape the raised cosine with g(0) = 1 (full_pulse),
// each times the window, then normalised. With the default choices every
// tap is compute_taps's.
void compute_chosen_taps(double T, std::int32_t M, std::int32_t N, float ALPHA, const Choices& choices, double* g);

}  // namespace design
