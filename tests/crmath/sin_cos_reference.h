// References and argument sets for the sine and cosine tests: MPFR's
// correctly rounded sin and cos, and the arguments the design itself passes.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sin_cos_test {

inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// MPFR's sin or cos rounded to nearest binary64, subnormal results included
// (binary64's exponent range, then mpfr_subnormalize). Not thread-safe.
inline double mpfr_reference(double x, bool is_sin) {
    static mpfr_t mx, my;
    static bool ready = false;
    if (!ready) {
        mpfr_init2(mx, 53);
        mpfr_init2(my, 53);
        ready = true;
    }
    mpfr_exp_t old_min = mpfr_get_emin();
    mpfr_exp_t old_max = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_set_d(mx, x, MPFR_RNDN);
    int t = is_sin ? mpfr_sin(my, mx, MPFR_RNDN) : mpfr_cos(my, mx, MPFR_RNDN);
    t = mpfr_subnormalize(my, t, MPFR_RNDN);
    double y = mpfr_get_d(my, MPFR_RNDN);
    mpfr_set_emin(old_min);
    mpfr_set_emax(old_max);
    return y;
}

// Same bits, or both NaN.
inline bool same(double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

// The cosine arguments of the response loop, (j * X) / Md for every point
// and j = 1..N, with X = (TWOPI * T) * F and F accumulated in single
// precision, exactly as the design forms them.
inline std::vector<double> response_arguments(float fs, int m, int l) {
    const double twopi = 6.2831854820251465;  // the single-precision literal widened
    double t = static_cast<double>(1.0f / fs);
    int n = m * l;
    double md = static_cast<double>(static_cast<float>(m));
    double fsd = static_cast<double>(fs);
    double ntaps = static_cast<double>(static_cast<float>(2 * n + 1));
    float df = static_cast<float>((md * fsd) / (ntaps * 10.0));
    double q = ((0.5 * md) * fsd + static_cast<double>(df)) / static_cast<double>(df);
    auto nf = static_cast<long long>(static_cast<float>(q));
    std::vector<double> args;
    args.reserve(static_cast<std::size_t>(nf) * static_cast<std::size_t>(n));
    float f = 0.0f;
    for (long long p = 0; p < nf; ++p) {
        double x = (twopi * t) * static_cast<double>(f);
        for (int j = 1; j <= n; ++j) args.push_back((static_cast<double>(j) * x) / md);
        f = f + df;
    }
    return args;
}

// The sine and cosine arguments of the pulse and its window for one design.
struct PulseArguments {
    std::vector<double> sin_args;
    std::vector<double> cos_args;
};

inline PulseArguments pulse_arguments(float fs, int m, int l, float alpha) {
    const double pi = 3.1415927410125732;
    const double pi4 = 0.7853981852531433;
    const double twopi = 6.2831854820251465;
    const double eps = 9.999999717180685e-10;
    PulseArguments out;
    double t_sym = static_cast<double>(1.0f / fs);
    double s = std::sqrt(t_sym);
    double a4 = static_cast<double>(4.0f * alpha);
    double a1 = static_cast<double>(1.0f - alpha);
    double ps = pi * s;
    double c3 = pi * a1;
    (void)ps;
    int n = m * l;
    double md = static_cast<double>(static_cast<float>(m));
    int ntaps = 2 * n + 1;
    for (int k = -n; k <= n; ++k) {
        double t = static_cast<double>(static_cast<float>(k)) / md;
        if (t != 0.0) {
            double u = a4 * t;
            if (eps >= std::fabs(std::fabs(u) - 1.0)) {
                double ta = std::fabs(t);
                double b = pi * ta;
                double d = ta * a4 + 1.0;
                out.sin_args.push_back(t * c3);
                out.cos_args.push_back(b - pi4);
                out.cos_args.push_back(b + pi4);
                out.sin_args.push_back(pi4 * d);
            } else {
                double a = t * pi;
                out.cos_args.push_back(pi4 + a);
                out.sin_args.push_back(pi4 * (1.0 + u));
                out.cos_args.push_back(a - pi4);
                out.sin_args.push_back(pi4 * (u - 1.0));
                out.sin_args.push_back(t * c3);
            }
        }
        out.cos_args.push_back((static_cast<double>(k) * twopi) / static_cast<double>(ntaps));
    }
    return out;
}

// Deterministic 64-bit generator (splitmix64).
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // A double with the given biased exponent, random mantissa and sign.
    double in_binade(int biased_exponent) {
        std::uint64_t r = next();
        return from_bits((r & 0x800fffffffffffffull) | (static_cast<std::uint64_t>(biased_exponent) << 52));
    }
    // Uniform in [0, limit).
    double below(double limit) { return static_cast<double>(next() >> 11) * 0x1p-53 * limit; }
};

}  // namespace sin_cos_test
