// The windows over the 2N+1 taps, all with the dialogue's period 2N+1.
#include <cmath>

#include "crmath/crmath.h"
#include "design/choice_math.h"
#include "design/pulse_math.h"

namespace design {

namespace {

constexpr double two_pi = 6.283185307179586;  // the double nearest 2 pi

// The terms ((x/2)^2)^m / (m!)^2 grow up to m ~ x/2 and then fall, each
// q / m^2 (q = (x/2)^2 <= 625) of the one before. A term below 2^-56 of the
// sum comes well past that peak (for x = 50 near m = 61, where the ratio is
// below 1/5), so the terms left out add less than 2^-55 of the sum. The
// bound on the loop only guards it: x = 50 takes about 61 terms.
constexpr double last_term_fraction = 0x1p-56;
constexpr int most_terms = 300;

}  // namespace

double kaiser_i0(double x) {
    const double half = x / 2.0;
    const double q = half * half;
    double sum = 1.0;
    double term = 1.0;
    for (int m = 1; m <= most_terms; ++m) {
        const double md = m;
        term = (term * q) / (md * md);
        sum = sum + term;
        if (term < sum * last_term_fraction) break;
    }
    return sum;
}

double chosen_window(const Choices& choices, std::int32_t k, std::int64_t NTAPS, double i0_beta) {
    const double kd = k;
    const double n = static_cast<double>(NTAPS);
    switch (choices.window) {
        case Window::hamming: return window_at(k, NTAPS);
        case Window::rectangular: return 1.0;
        case Window::hann: {
            const double x = (kd * two_pi) / n;
            return 0.5 + 0.5 * crmath::cos(x);
        }
        case Window::blackman: {
            const double x = (kd * two_pi) / n;
            return (0.42 + 0.5 * crmath::cos(x)) + 0.08 * crmath::cos(2.0 * x);
        }
        case Window::kaiser: {
            // |2k| < 2N+1, so the root's argument is positive.
            const double r = (2.0 * kd) / n;
            return kaiser_i0(choices.beta * std::sqrt(1.0 - r * r)) / i0_beta;
        }
    }
    return 1.0;
}

}  // namespace design
