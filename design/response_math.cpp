// The frequency response of the symmetric pulse as a cosine sum over the
// taps g(0..N). The summation order is fixed: the levels' last digits
// depend on it, not on how many cosines are evaluated at a time. The cosines
// and the logarithm are our own correctly rounded ones.
#include "design/response_math.h"

#include <bit>
#include <cmath>

#include "crmath/crmath.h"
#include "design/cosine_sums_avx2.h"
#include "design/constants.h"
#include "design/pulse_math.h"

namespace design {

namespace {

constexpr double kTWOPI = TWOPI;

// 2^63: the first value a signed 64-bit integer cannot hold.
constexpr float kInt64Limit = 9223372036854775808.0f;

// The cosines of a batch of arguments, several at a time on the wide vector
// units; each is bit-identical to crmath::cos of its argument.
//
// The grid's arguments (j X) / Md, 1 <= j <= N <= 8192, stay within
// crmath's fast path (below 2^16, its wide range from 2^13 on):
// X = RN(RN(TWOPI T) F) with TWOPI the single-precision 2 pi (2 pi (1 +
// 2.8e-8)) and T = RN_single(1/FS) (within 2^-24 of 1/FS). The grid's points
// are summed in single precision, F_n = RN_single(F_(n-1) + DF), each sum
// within 2^-24 F_n, so over NF <= 5 NTAPS + 1 = 81926 points (size_storage)
// the last F exceeds (NF - 1) DF <= (M FS/2)(1 + 2^-22) by at most
// 81926 * 2^-24 < 0.0049 of itself: F < (M FS/2) * 1.00492. Then
// X < pi M * 1.004921 and (j X) / Md < N pi * 1.00493 <= 25863 < 2^14.66
// for every FS. (Measured: at most 25758.04 for N = 8192, over FS from
// 1e-30 to 1e30.)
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

namespace {

// c[j - 1] = (j X) / Md for j = 1..N, in blocks of eight that the compiler
// turns into vector operations.
void cosine_arguments(double X, double Md, std::int32_t N, double* c) {
    if (is_power_of_two(Md)) {
        // Dividing by Md = +-2^k only scales: (j X) / Md and (j X) * (1/Md)
        // are the same exact value rounded once (to the same double, zero
        // or infinity, flushed alike), and the product is far cheaper.
        const double reciprocal = 1.0 / Md;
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
}

// The cosine sums of P points at once. Each point's sum keeps its own fixed
// order; the P points' additions only run side by side, so that the
// processor overlaps their dependency chains (one point's chain alone is
// N/2 dependent additions, far longer than the rest of its work).
// Point p's cosines go to c + p * stride (stride >= N).
template <int P>
void cosine_sums(const double* X, double Md, std::int32_t N, const double* g, double* cosine_rows,
                 std::size_t stride, double* S) {
    double* c[P];
    for (int p = 0; p < P; ++p) c[p] = cosine_rows + static_cast<std::size_t>(p) * stride;
    if (N <= 0) {
        for (int p = 0; p < P; ++p) S[p] = 0.0;
        return;
    }
    // c[p][j - 1] = cos((j X[p]) / Md): all arguments gathered first and
    // their cosines taken in place in one batch.
    for (int p = 0; p < P; ++p) {
        cosine_arguments(X[p], Md, N, c[p]);
        cosines(c[p], c[p], N);
    }
    if (N <= 8) {
        for (int p = 0; p < P; ++p) {
            double sum = 0.0;
            for (std::int32_t j = 1; j <= N; ++j) sum += c[p][j - 1] * g[j];
            S[p] = sum;
        }
        return;
    }
    // The pairs (2i, 2i+1) for i = 1 .. 4 q8: the even terms go to the first
    // partial sum, which starts with term(1); the odd ones to the second.
    // Then the rest one by one.
    const std::int32_t q8 = (N - 1) / 8;
    const std::int32_t jp = 8 * q8 + 1;
    double first[P];
    double second[P];
    for (int p = 0; p < P; ++p) {
        first[p] = c[p][0] * g[1];
        second[p] = 0.0;
    }
    for (std::int32_t j = 2; j < jp; j += 2) {
        const double ge = g[j];
        const double go = g[j + 1];
        for (int p = 0; p < P; ++p) {
            first[p] += c[p][j - 1] * ge;
            second[p] += c[p][j] * go;
        }
    }
    for (int p = 0; p < P; ++p) {
        double sum = first[p] + second[p];
        for (std::int32_t j = jp + 1; j <= N; ++j) sum += c[p][j - 1] * g[j];
        S[p] = sum;
    }
}

// The amplitude H = (g(0) + S) + S of a cosine sum, and its level in dB.
double amplitude_of_sum(double S, const double* g) { return (g[0] + S) + S; }
double level_of_amplitude(double H) { return crmath::log10(std::fabs(H)) * 20.0; }

}  // namespace

double cosine_sum(double X, double Md, std::int32_t N, const double* g) {
    alignas(64) double c[max_tap_index];
    double S;
    cosine_sums<1>(&X, Md, N, g, c, max_tap_index, &S);
    return S;
}

double amplitude(double X, double Md, std::int32_t N, const double* g) {
    return amplitude_of_sum(cosine_sum(X, Md, N, g), g);
}

double level_at(float F, double T, double Md, std::int32_t N, const double* g) {
    return level_of_amplitude(amplitude(angle_step(T, F), Md, N, g));
}

void levels_at(const float* F, double* level, std::int64_t count, double T, double Md, std::int32_t N,
               const double* g, LevelScratch& scratch) {
    // N <= max_tap_index: the four rows of N cosines fit the scratch's.
    levels_at_any(F, level, count, T, Md, N, g, scratch.c[0]);
}

void levels_at_any(const float* F, double* level, std::int64_t count, double T, double Md, std::int32_t N,
                   const double* g, double* cosines) {
    constexpr int P = levels_side_by_side;
    static_assert(P == 4, "the fused sums take four points");
    static const bool fused = detail::cosine_sums_avx2_usable();
    const bool by_reciprocal = is_power_of_two(Md);
    const std::size_t stride = N > 0 ? static_cast<std::size_t>(N) : 1;
    std::int64_t n = 0;
    for (; n + P <= count; n += P) {
        double X[P];
        double S[P];
        for (int p = 0; p < P; ++p) X[p] = angle_step(T, F[n + p]);
        if (fused) {
            detail::cosine_sums_avx2(X, Md, by_reciprocal, N, g, S);
        } else {
            cosine_sums<P>(X, Md, N, g, cosines, stride, S);
        }
        for (int p = 0; p < P; ++p) level[n + p] = level_of_amplitude(amplitude_of_sum(S[p], g));
    }
    for (; n < count; ++n) {
        const double X = angle_step(T, F[n]);
        double S;
        cosine_sums<1>(&X, Md, N, g, cosines, stride, &S);
        level[n] = level_of_amplitude(amplitude_of_sum(S, g));
    }
}

}  // namespace design
