// The call stack as program counters, and the image that holds an address.
#include <dlfcn.h>
#include <errno.h>
#include <unwind.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/fault_context.h"

namespace platform {

namespace {

constexpr int most_frames = 512;
// Frames above the first one wanted (of the fault handler and the reporting
// routines, or of this routine), walked through and then dropped.
constexpr int handler_frames = 64;

// The frame-pointer chain from a fault, for when the unwinder cannot pass
// the signal frame. Only the part of the main thread's stack between the
// stack pointer and its top is read, so a wild frame pointer cannot fault.
int walk_frame_pointers(const FaultContext& context, std::uintptr_t* pcs, int capacity) {
    int count = 0;
    pcs[count++] = context.pc;
    StackBounds bounds = main_stack_bounds();
    if (context.sp < bounds.low || context.sp >= bounds.high) return count;
    std::uintptr_t frame = context.fp;
    while (count < capacity) {
        if (frame < context.sp || frame % sizeof(std::uintptr_t) != 0 ||
            frame + 2 * sizeof(std::uintptr_t) > bounds.high)
            break;
        const std::uintptr_t* slots = reinterpret_cast<const std::uintptr_t*>(frame);
        std::uintptr_t next = slots[0];
        std::uintptr_t return_address = slots[1];
        if (return_address == 0) break;
        pcs[count++] = return_address;
        if (next <= frame) break;
        frame = next;
    }
    return count;
}

// The return addresses of the calls on the stack, innermost first, from
// GCC's unwinder, through a signal frame too. The C library's backtrace
// does the same, but it loads libgcc_s for that at its first call, where
// the programs link the unwinder in.
struct UnwindWalk {
    void** frames;
    int capacity;
    int count;
};

_Unwind_Reason_Code record_frame(_Unwind_Context* context, void* walk_data) {
    UnwindWalk& walk = *static_cast<UnwindWalk*>(walk_data);
    if (walk.count == walk.capacity) return _URC_END_OF_STACK;
    walk.frames[walk.count++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
    return _URC_NO_REASON;
}

int walk_stack(void** frames, int capacity) {
    UnwindWalk walk{frames, capacity, 0};
    _Unwind_Backtrace(record_frame, &walk);
    // The outermost frame, above _start, has no return address.
    if (walk.count > 0 && walk.frames[walk.count - 1] == nullptr) --walk.count;
    return walk.count;
}

// The first byte of the image this code is linked into and the first byte
// past it, from the link editor.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));
extern "C" const char _end[] __attribute__((visibility("hidden")));

// A program linked as one static image has no loader's list of images, and
// dladdr finds none there. The image is then the program itself, named as
// the loader names a program: by the path it was started with (argv[0]),
// which the C library keeps in program_invocation_name.
bool in_own_image(std::uintptr_t pc) {
    return pc >= reinterpret_cast<std::uintptr_t>(__ehdr_start) && pc < reinterpret_cast<std::uintptr_t>(_end);
}

}  // namespace

__attribute__((noinline)) int capture_stack(const FaultContext* context, std::uintptr_t* pcs, int capacity) {
    if (capacity <= 0) return 0;
    if (context != nullptr && !stack_walk_ready.load()) return -1;
    void* frames[most_frames + handler_frames];
    const int got = walk_stack(frames, std::min(capacity, most_frames) + handler_frames);
    int first = -1;
    if (context == nullptr) {
        // The walk starts at the return into the caller; the frames above it
        // (this routine's and the walk's) go.
        if (got <= 0) return -1;
        void* caller = __builtin_return_address(0);
        first = 1;
        for (int i = 0; i < got && i < handler_frames; ++i) {
            if (frames[i] == caller) {
                first = i;
                break;
            }
        }
    } else {
        // The unwinder passes through the signal frame on this system; the
        // faulting instruction shows up as the frame below it, exactly.
        for (int i = 0; i < got && first < 0; ++i)
            if (reinterpret_cast<std::uintptr_t>(frames[i]) == context->pc) first = i;
        if (first < 0) return context->pc == 0 ? -1 : walk_frame_pointers(*context, pcs, capacity);
    }
    int count = 0;
    for (int i = first; i < got && count < capacity; ++i) pcs[count++] = reinterpret_cast<std::uintptr_t>(frames[i]);
    return count;
}

std::size_t image_name_of(std::uintptr_t pc, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    Dl_info info;
    const char* name = "";
    if (::dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_fname != nullptr) {
        name = info.dli_fname;
    } else if (in_own_image(pc) && program_invocation_name != nullptr) {
        name = program_invocation_name;
    }
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    std::size_t length = std::min(std::strlen(name), capacity - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
    return length;
}

}  // namespace platform
