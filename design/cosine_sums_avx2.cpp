// The fused cosine sums with AVX2 (cosine_sums_avx2.h). Built with -mavx2
// -mfma, like crmath's vector cosine, and called only on processors that
// have both. The lanes are four points; j runs over the taps, two at a time
// (the even and the odd index of each pair, whose two partial sums are
// independent chains), so each lane performs exactly the scalar sequence:
// c = (j X) * (1/Md) or (j X) / Md, cos c correctly rounded, then
// first += c g(j) or second += c g(j), each product and sum rounded once.
#include "design/cosine_sums_avx2.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include "crmath/cos4.h"

namespace design::detail {

namespace {

struct Arguments {
    __m256d X;
    __m256d Md;  // Md, or 1/Md when by_reciprocal
    bool by_reciprocal;

    __m256d argument(std::int32_t j) const { return argument_at(_mm256_set1_pd(static_cast<double>(j))); }
    // The same with j already in every lane.
    __m256d argument_at(__m256d j) const {
        const __m256d jX = _mm256_mul_pd(j, X);
        return by_reciprocal ? _mm256_mul_pd(jX, Md) : _mm256_div_pd(jX, Md);
    }
};

// The cosines by reduction and polynomial (cos4_avx2.h): any X.
template <bool InRange>
struct ReducedCosines {
    const Arguments& a;
    __m256d one(std::int32_t j) const { return crmath::cos4<InRange>(a.argument(j)); }
    // j, j+1, j+2, j+3 side by side (cos4_many). j counts in every lane at
    // once (each j below 2^53 is exact).
    void four(std::int32_t j, __m256d (&c)[4]) const {
        const __m256d j_lanes = _mm256_set1_pd(static_cast<double>(j));
        const __m256d x[4] = {a.argument_at(j_lanes), a.argument_at(_mm256_add_pd(j_lanes, _mm256_set1_pd(1.0))),
                              a.argument_at(_mm256_add_pd(j_lanes, _mm256_set1_pd(2.0))),
                              a.argument_at(_mm256_add_pd(j_lanes, _mm256_set1_pd(3.0)))};
        crmath::cos4_many<4, InRange>(x, c);
    }
};

// The cosines by rotation (cos_progression_avx2.h), where it applies.
struct RotatedCosines {
    const crmath::Progression& g;
    __m256d one(std::int32_t j) const { return crmath::progression_cos(g, j); }
    void four(std::int32_t j, __m256d (&c)[4]) const {
        for (int k = 0; k < 4; ++k) c[k] = crmath::progression_cos(g, j + k);
    }
};

template <class Cosines>
inline __m256d term(const Cosines& cosines, std::int32_t j, const double* g) {
    return _mm256_mul_pd(cosines.one(j), _mm256_set1_pd(g[j]));
}

template <class Cosines>
__m256d sums(const Cosines& cosines, std::int32_t N, const double* g) {
    __m256d sum = _mm256_setzero_pd();
    if (N <= 8) {
        for (std::int32_t j = 1; j <= N; ++j) sum = _mm256_add_pd(sum, term(cosines, j, g));
        return sum;
    }
    const std::int32_t jp = 8 * ((N - 1) / 8) + 1;
    __m256d first = term(cosines, 1, g);
    __m256d second = _mm256_setzero_pd();
    // The pairs two at a time (there are 4 q8 of them).
    for (std::int32_t j = 2; j < jp; j += 4) {
        __m256d c[4];
        cosines.four(j, c);
        first = _mm256_add_pd(first, _mm256_mul_pd(c[0], _mm256_set1_pd(g[j])));
        second = _mm256_add_pd(second, _mm256_mul_pd(c[1], _mm256_set1_pd(g[j + 1])));
        first = _mm256_add_pd(first, _mm256_mul_pd(c[2], _mm256_set1_pd(g[j + 2])));
        second = _mm256_add_pd(second, _mm256_mul_pd(c[3], _mm256_set1_pd(g[j + 3])));
    }
    sum = _mm256_add_pd(first, second);
    for (std::int32_t j = jp + 1; j <= N; ++j) sum = _mm256_add_pd(sum, term(cosines, j, g));
    return sum;
}

// |(j X) / Md| never falls as j grows (rounding is monotonic), so when the
// first and the last argument are within the cosine's fast range, all are.
bool all_in_fast_range(const Arguments& a, std::int32_t N) {
    const __m256i both = _mm256_and_si256(crmath::in_fast_range(a.argument(1)),
                                          crmath::in_fast_range(a.argument(N)));
    return _mm256_movemask_pd(_mm256_castsi256_pd(both)) == 0xf;
}

}  // namespace

bool cosine_sums_avx2_usable() { return crmath::cos_many_width() >= 4; }

void cosine_sums_avx2(const double* X, double Md, bool by_reciprocal, std::int32_t N, const double* g, double* S) {
    const __m256d X4 = _mm256_loadu_pd(X);
    if (N >= 1) {
        crmath::Progression progression;
        if (crmath::progression_start(progression, X4, Md, by_reciprocal, N)) {
            _mm256_storeu_pd(S, sums(RotatedCosines{progression}, N, g));
            return;
        }
    }
    const Arguments a{X4, _mm256_set1_pd(by_reciprocal ? 1.0 / Md : Md), by_reciprocal};
    _mm256_storeu_pd(S, N >= 1 && all_in_fast_range(a, N) ? sums(ReducedCosines<true>{a}, N, g)
                                                          : sums(ReducedCosines<false>{a}, N, g));
}

}  // namespace design::detail

#else

// Built without the instruction set (another processor, the browser): never
// usable, and the scalar sums where called anyway.
#include "design/response_math.h"

namespace design::detail {

bool cosine_sums_avx2_usable() { return false; }

void cosine_sums_avx2(const double* X, double Md, bool, std::int32_t N, const double* g, double* S) {
    for (int p = 0; p < 4; ++p) S[p] = cosine_sum(X[p], Md, N, g);
}

}  // namespace design::detail

#endif
