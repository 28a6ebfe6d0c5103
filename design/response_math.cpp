// The frequency response of the symmetric pulse as a cosine sum over the
// taps g(0..N). The summation order is fixed: the levels' last digits
// depend on it, not on how many cosines are evaluated at a time. The cosines
// and the logarithm are our own correctly rounded ones.
#include "design/response_math.h"

#include <bit>
#include <cmath>

#include "crmath/crmath.h"
#include "design/constants.h"
#include "design/design.h"
#include "design/pulse_math.h"

namespace design {

namespace {

constexpr double kTWOPI = TWOPI;

// 2^63: the first value a signed 64-bit integer cannot hold.
constexpr float kInt64Limit = 9223372036854775808.0f;

// The cosines of a batch of arguments, several at a time on the wide vector
// units; each is bit-identical to crmath::cos of its argument.
inline void cosines(const double* x, double* y, std::int32_t n) {
    crmath::cos_many(x, y, static_cast<std::size_t>(n));
}

// Md is +-2^k with a normal 2^k (its reciprocal is then exact too).
inline bool is_power_of_two(double Md) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(Md);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    return (bits & ((std::uint64_t{1} << 52) - 1)) == 0 && exponent > 1 && exponent < 0x7FE;
}

}  // namespace

ResponseGrid response_grid(float FS, std::int32_t M, std::int32_t N) {
    const double Md = real_M(M);
    const double FSd = FS;
    const std::int64_t NTAPS = 2 * static_cast<std::int64_t>(N) + 1;
    const double NTAPSd = static_cast<double>(static_cast<float>(NTAPS));
    ResponseGrid grid;
    grid.DF = static_cast<float>((Md * FSd) / (NTAPSd * 10.0));
    const double DFd = grid.DF;
    const float q = static_cast<float>(((0.5 * Md) * FSd + DFd) / DFd);
    if (std::isfinite(q) && q < kInt64Limit && q >= -kInt64Limit) {
        grid.NF = static_cast<std::int64_t>(q);
    }
    return grid;
}

double angle_step(double T, float F) { return (kTWOPI * T) * static_cast<double>(F); }

double cosine_sum(double X, double Md, std::int32_t N) {
    if (N <= 0) return 0.0;
    // c[j - 1] = cos((j X) / Md) for j = 1..N: all arguments gathered first
    // and their cosines taken in place in one batch (aligned, for the wide
    // vector units). The summation order below is what the levels' last
    // digits depend on.
    alignas(64) double c[max_tap_index];
    if (is_power_of_two(Md)) {
        // Dividing by Md = +-2^k only scales: (j X) / Md and (j X) * (1/Md)
        // are the same exact value rounded once (to the same double, zero
        // or infinity, flushed alike), and the product is far cheaper.
        const double reciprocal = 1.0 / Md;
        // Blocks of eight, which the compiler turns into vector operations.
        std::int32_t j = 1;
        for (; j + 7 <= N; j += 8) {
            for (std::int32_t k = 0; k < 8; ++k) {
                c[j - 1 + k] = (static_cast<double>(j + k) * X) * reciprocal;
            }
        }
        for (; j <= N; ++j) c[j - 1] = (static_cast<double>(j) * X) * reciprocal;
    } else {
        std::int32_t j = 1;
        for (; j + 7 <= N; j += 8) {
            for (std::int32_t k = 0; k < 8; ++k) c[j - 1 + k] = (static_cast<double>(j + k) * X) / Md;
        }
        for (; j <= N; ++j) c[j - 1] = (static_cast<double>(j) * X) / Md;
    }
#if defined(__GNUC__) && !defined(__clang__)
    // GCC cannot see that the loop above stored c[0..N-1], all that is read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    cosines(c, c, N);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    auto term = [&c](std::int32_t j) { return c[j - 1] * g(j); };
    if (N <= 8) {
        double S = 0.0;
        for (std::int32_t j = 1; j <= N; ++j) S += term(j);
        return S;
    }
    // The pairs (2i, 2i+1) for i = 1 .. 4 q8: the even terms go to the first
    // partial sum, which starts with term(1); the odd ones to the second.
    const std::int32_t q8 = (N - 1) / 8;
    const std::int32_t jp = 8 * q8 + 1;
    double first = term(1);
    double second = 0.0;
    for (std::int32_t j = 2; j < jp; j += 2) {
        first += term(j);
        second += term(j + 1);
    }
    double S = first + second;
    for (std::int32_t j = jp + 1; j <= N; ++j) S += term(j);
    return S;
}

double amplitude(double X, double Md, std::int32_t N) {
    const double S = cosine_sum(X, Md, N);
    return (g(0) + S) + S;
}

double level_at(float F, double T, double Md, std::int32_t N) {
    return crmath::log10(std::fabs(amplitude(angle_step(T, F), Md, N))) * 20.0;
}

}  // namespace design
