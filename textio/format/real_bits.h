// Sign, NaN and infinity of a real read from its bit pattern, so that the
// answer does not depend on the processor's denormals-are-zero mode.
#pragma once

#include <cstdint>
#include <cstring>

namespace textio {

enum class RealClass { nan, infinity, zero, finite };

inline RealClass classify_real(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t magnitude = bits & 0x7FFFFFFFFFFFFFFFull;
    if (magnitude > 0x7FF0000000000000ull) return RealClass::nan;
    if (magnitude == 0x7FF0000000000000ull) return RealClass::infinity;
    return magnitude == 0 ? RealClass::zero : RealClass::finite;
}
inline RealClass classify_real(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u) return RealClass::nan;
    if (magnitude == 0x7F800000u) return RealClass::infinity;
    return magnitude == 0 ? RealClass::zero : RealClass::finite;
}
inline bool sign_bit(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits >> 63) != 0;
}
inline bool sign_bit(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits >> 31) != 0;
}

}  // namespace textio
