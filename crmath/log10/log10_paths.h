// The two evaluations behind crmath::log10, open to the tests: the fast
// double-double one with its rounding test, and the accurate fixed-point one.
#pragma once

#include <cstdint>

namespace crmath::detail {

// A positive finite x = 2^e * mm * (something exact), reduced: mm in
// [0.75, 1.5), index i of the reduction table, and the exact reduced
// argument z = mm * r_i - 1 as the integer Z = z * 2^77.
struct Log10Reduced {
    double mm;       // the reduced argument as a double (always normal)
    int e;           // x = 2^e * mm
    int i;           // table index: the top 8 fraction bits of x
    __int128 Z;      // z * 2^77, exact; |z| < 2^-8
};

// x must be positive and finite (subnormals included); uses no
// floating-point operation.
Log10Reduced log10_reduce(std::uint64_t x_bits);

// The fast path: true and the correctly rounded log10 in *result when its
// rounding test decides; false otherwise.
bool log10_fast(const Log10Reduced& a, double* result);

// The accurate path with 3 words (192 bits) or 8 words (512 bits) of
// fraction: true when it decides, with the correctly rounded result in
// *result; false when it cannot, with the nearest double to its estimate.
bool log10_accurate(const Log10Reduced& a, int words, double* result);

}  // namespace crmath::detail
