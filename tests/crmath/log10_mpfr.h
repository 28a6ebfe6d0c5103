// MPFR's log10 of a double, rounded once to nearest in 53 bits: the value
// crmath::log10 must give. Call it with the processor's default
// floating-point mode (MPFR reads and builds doubles with ordinary
// arithmetic, which denormals-are-zero would change).
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <random>

namespace log10_test {

class Log10Reference {
public:
    Log10Reference() {
        mpfr_init2(x_, 53);
        mpfr_init2(y_, 53);
    }
    ~Log10Reference() {
        mpfr_clear(x_);
        mpfr_clear(y_);
    }
    Log10Reference(const Log10Reference&) = delete;
    Log10Reference& operator=(const Log10Reference&) = delete;

    double operator()(double x) {
        mpfr_set_d(x_, x, MPFR_RNDN);  // exact: 53 bits
        const int inexact = mpfr_log10(y_, x_, MPFR_RNDN);
        // mpfr_log10 rounds once; the ternary value tells an exact result.
        (void)inexact;
        return mpfr_get_d(y_, MPFR_RNDN);  // exact: y_ already has 53 bits
    }

private:
    mpfr_t x_;
    mpfr_t y_;
};

// A positive finite double with the given biased exponent field and a
// uniformly random fraction.
inline double with_exponent(std::uint64_t exponent_field, std::mt19937_64& rng) {
    const std::uint64_t bits = (exponent_field << 52) | (rng() & ((std::uint64_t{1} << 52) - 1));
    double x;
    __builtin_memcpy(&x, &bits, sizeof x);
    return x;
}

}  // namespace log10_test
