// The processor's floating-point mode and status.
#include <fenv.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "platform/platform.h"

namespace platform {

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr unsigned mxcsr_flush_to_zero = 1u << 15;
constexpr unsigned mxcsr_denormals_are_zero = 1u << 6;
constexpr unsigned mxcsr_exception_masks = 0x3Fu << 7;  // IM DM ZM OM UM PM
constexpr unsigned mxcsr_exception_flags = 0x3Fu;       // IE DE ZE OE UE PE
}  // namespace
#endif

void set_floating_point_mode() {
    // Masks the x87 exceptions as well as the SSE ones.
    ::fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | mxcsr_flush_to_zero | mxcsr_denormals_are_zero | mxcsr_exception_masks);
#endif
}

void clear_floating_point_status() {
    ::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() & ~mxcsr_exception_flags);
#endif
}

}  // namespace platform
