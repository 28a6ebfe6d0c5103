// Correctly rounded elementary functions of our own for binary64: the exact
// mathematical value rounded once to nearest (ties to even), for every
// finite input. The result depends only on the argument's bits: not on the
// processor, its vector units, the flush-to-zero and denormals-are-zero
// modes, the compiler or the system. Standard C++ only; no system calls.
#pragma once

#include <cstddef>

namespace crmath {

// Special values as the C library gives them: NaN gives NaN; sin(+-inf) and
// cos(+-inf) are NaN; sin(-0) is -0.
double sin(double x);
double cos(double x);

// log10(+-0) is -inf, a negative argument gives NaN, log10(+inf) is +inf.
double log10(double x);

// y[i] = cos(x[i]) for i < n, each bit-identical to cos(x[i]) above; uses the
// processor's wide vector units (AVX-512, AVX2) when it has them. x and y may
// be the same array.
void cos_many(const double* x, double* y, std::size_t n);

// ---- double-double ---------------------------------------------------------
// A value hi + lo held as two doubles, |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi = 0.0;
    double lo = 0.0;
};

// sin and cos of the double-double x = hi + lo for |hi| <= 32768, each as a
// pair within 2^-100 of the exact value relative to it (within 2^-126
// absolute where the value is below 2^-26) for |hi| <= 4096, within 2^-98
// (2^-124 absolute) beyond; NaN pairs beyond that range and for NaN or
// infinite arguments. Not correctly rounded, but deterministic:
// the result depends only on the argument's bits, as above.
void sin_cos_dd(DoubleDouble x, DoubleDouble& sine, DoubleDouble& cosine);
DoubleDouble sin_dd(DoubleDouble x);
DoubleDouble cos_dd(DoubleDouble x);

}  // namespace crmath
