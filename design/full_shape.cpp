// The raised-cosine pulse itself (the full shape): a Nyquist pulse whose
// samples at whole symbol periods other than 0 are exactly zero before the
// window, because sin(pi t) is.
#include <cmath>
#include <cstdint>

#include "crmath/crmath.h"
#include "design/choice_math.h"
#include "design/constants.h"

namespace design {

namespace {
constexpr double pi = 3.141592653589793;  // the double nearest pi
constexpr double quarter_pi = pi / 4.0;   // exact: a power-of-two scaling
constexpr double kEPS = EPS;
}  // namespace

double sin_pi(double t) {
    const double a = std::fabs(t);
    // a = whole + f with 0 <= f < 1, both exact: whole <= a < whole + 1
    // keeps the subtraction within one binade's spacing of a.
    const auto whole = static_cast<std::int64_t>(a);
    double f = a - static_cast<double>(whole);
    // sin(pi f) = sin(pi (1 - f)); 1 - f is exact for 1/2 < f < 1.
    if (f > 0.5) f = 1.0 - f;
    double s = f == 0.0 ? 0.0 : crmath::sin(pi * f);
    if (whole % 2 != 0) s = -s;
    return t < 0.0 ? -s : s;
}

double full_pulse(double t, float ALPHA) {
    if (t == 0.0) return 1.0;
    const double alpha = ALPHA;
    const double u = (2.0 * alpha) * t;
    const double sinc = sin_pi(t) / (pi * t);
    // The removable singularity |t| = 1/(2 ALPHA): cos(pi x/2) / (1 - x^2)
    // tends to pi/4 as x = 2 ALPHA t tends to +-1.
    if (kEPS >= std::fabs(std::fabs(u) - 1.0)) return sinc * quarter_pi;
    return (sinc * crmath::cos(pi * (alpha * t))) / ((1.0 - u) * (1.0 + u));
}

}  // namespace design
