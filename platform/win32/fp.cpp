// The processor's floating-point mode and status. mingw has no
// fedisableexcept: the SSE unit is set through MXCSR and the x87 unit
// through its control word.
#include <xmmintrin.h>

#include <cstdint>

#include "platform/platform.h"

namespace platform {

namespace {
constexpr unsigned mxcsr_flush_to_zero = 1u << 15;
constexpr unsigned mxcsr_denormals_are_zero = 1u << 6;
constexpr unsigned mxcsr_exception_masks = 0x3Fu << 7;  // IM DM ZM OM UM PM
constexpr unsigned mxcsr_exception_flags = 0x3Fu;       // IE DE ZE OE UE PE
constexpr std::uint16_t x87_exception_masks = 0x3F;     // IM DM ZM OM UM PM of the control word
}  // namespace

void set_floating_point_mode() {
    std::uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | x87_exception_masks);
    asm volatile("fldcw %0" : : "m"(control));
    _mm_setcsr(_mm_getcsr() | mxcsr_flush_to_zero | mxcsr_denormals_are_zero | mxcsr_exception_masks);
}

void clear_floating_point_status() {
    asm volatile("fnclex");
    _mm_setcsr(_mm_getcsr() & ~mxcsr_exception_flags);
}

}  // namespace platform
