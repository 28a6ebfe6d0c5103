// The tap values of the transmit pulse. The single-precision parameters and
// literals are mixed with double-precision arithmetic in a fixed order; the
// last digits of the list and subfilter files depend on it, and on the sines
// and cosines being our own correctly rounded ones, the same on every
// machine.
#include "design/pulse_math.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "crmath/crmath.h"
#include "design/choice_math.h"
#include "design/constants.h"

namespace design {

namespace {
constexpr double kPI = PI;
constexpr double kPI4 = PI4;
constexpr double kTWOPI = TWOPI;
constexpr double kWINDOW_BASE = WINDOW_BASE;
constexpr double kWINDOW_SWING = WINDOW_SWING;
constexpr double kEPS = EPS;
}  // namespace

PulseConstants pulse_constants(double T, float ALPHA) {
    PulseConstants c;
    c.s = std::sqrt(T);
    c.A4 = static_cast<double>(4.0f * ALPHA);
    c.A1 = static_cast<double>(1.0f - ALPHA);
    c.C1 = 1.0 / c.s;
    c.PS = kPI * c.s;
    c.C2 = c.A4 / c.PS;
    c.C3 = kPI * c.A1;
    c.G0 = static_cast<float>(c.A1 * c.C1 + c.C2);
    return c;
}

double real_M(std::int32_t M) { return static_cast<double>(static_cast<float>(M)); }

double tap_time(std::int32_t k, double Md) { return static_cast<double>(static_cast<float>(k)) / Md; }

double unscaled_pulse(double t, const PulseConstants& c) {
    if (t == 0.0) return c.G0;
    const double u = c.A4 * t;
    if (kEPS >= std::fabs(std::fabs(u) - 1.0)) {
        // The removable singularity |t| = 1/(4 ALPHA): the limit of the
        // pulse, written with |t| so that both singular taps agree.
        const double ta = std::fabs(t);
        const double b = kPI * ta;
        const double d = ta * c.A4 + 1.0;
        return crmath::sin(t * c.C3) / (t * c.PS) +
               (crmath::cos(b - kPI4) * kPI4 + (crmath::cos(b + kPI4) * crmath::sin(kPI4 * d)) / d) * c.C2;
    }
    const double a = t * kPI;
    const double r = ((crmath::cos(kPI4 + a) * crmath::sin(kPI4 * (1.0 + u))) / (1.0 + u) +
                      (crmath::cos(a - kPI4) * crmath::sin(kPI4 * (u - 1.0))) / (u - 1.0)) *
                         c.C2 +
                     (crmath::sin(t * c.C3) * c.C1) / a;
    return static_cast<float>(r);
}

double window_at(std::int32_t k, std::int64_t NTAPS) {
    return crmath::cos((static_cast<double>(k) * kTWOPI) / static_cast<double>(NTAPS)) * kWINDOW_SWING +
           kWINDOW_BASE;
}

void compute_taps(double T, std::int32_t M, std::int32_t N, float ALPHA, TapTable& g) {
    std::fill(std::begin(g.value), std::end(g.value), 0.0);
    if (N < 0) return;
    const PulseConstants c = pulse_constants(T, ALPHA);
    const std::int64_t NTAPS = 2 * static_cast<std::int64_t>(N) + 1;
    const double Md = real_M(M);
    // The pulse and the window are even, and so is every step of their
    // evaluation, bit for bit: the time of -k is the negated time of k, each
    // sine and cosine (correctly rounded) takes an exactly negated or the
    // same argument, and the two terms of the pulse trade places in a sum,
    // which does not depend on its order. So g(-k) is g(k), taken once.
    for (std::int32_t k = 0; k <= N; ++k) {
        const double v = unscaled_pulse(tap_time(k, Md), c);
        g(k) = (v * c.s) * window_at(k, NTAPS);
    }
    for (std::int32_t k = 1; k <= N; ++k) g(-k) = g(k);
}

void compute_chosen_taps(double T, std::int32_t M, std::int32_t N, float ALPHA, const Choices& choices, double* g) {
    if (N < 0) return;
    const PulseConstants c = pulse_constants(T, ALPHA);
    const std::int64_t NTAPS = 2 * static_cast<std::int64_t>(N) + 1;
    const double Md = real_M(M);
    const double i0_beta = choices.window == Window::kaiser ? kaiser_i0(choices.beta) : 1.0;
    // Even, tap by tap, as in compute_taps: every window's argument is
    // negated exactly with k, and the full shape is even step by step too.
    for (std::int32_t k = 0; k <= N; ++k) {
        const double t = tap_time(k, Md);
        const double w = chosen_window(choices, k, NTAPS, i0_beta);
        g[k] = choices.shape == Shape::full ? full_pulse(t, ALPHA) * w : (unscaled_pulse(t, c) * c.s) * w;
    }
    for (std::int32_t k = 1; k <= N; ++k) g[-k] = g[k];
    normalise_taps(choices.normalise, g, N);
}

}  // namespace design
