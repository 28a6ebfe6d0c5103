// The call stack as program counters, walked with the unwind tables of the
// images (every x64 function that is not a leaf has one), and the image that
// holds an address.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/fault_context.h"

namespace platform {

namespace {

// One step outwards: the caller's registers from the unwind data of the
// function holding Rip. A leaf function has none and keeps its return
// address at the top of the stack. False at the outermost frame, or when the
// stack pointer does not move outwards (a broken chain).
bool unwind_one_frame(CONTEXT& context) {
    DWORD64 image_base = 0;
    DWORD64 old_sp = context.Rsp;
    PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
    if (function != nullptr) {
        void* handler_data = nullptr;
        DWORD64 establisher_frame = 0;
        ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                           &establisher_frame, nullptr);
    } else {
        context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
        context.Rsp += sizeof(DWORD64);
    }
    return context.Rip != 0 && context.Rsp > old_sp;
}

}  // namespace

__attribute__((noinline)) int capture_stack(const FaultContext* fault, std::uintptr_t* pcs, int capacity) {
    if (capacity <= 0) return 0;
    CONTEXT context;
    if (fault != nullptr) {
        context = fault->context;
        if (context.Rip == 0) return -1;
    } else {
        // The walk starts at the return into the caller.
        ::RtlCaptureContext(&context);
        if (!unwind_one_frame(context)) return -1;
    }
    int count = 0;
    pcs[count++] = context.Rip;
    while (count < capacity && unwind_one_frame(context)) pcs[count++] = context.Rip;
    return count;
}

std::size_t image_name_of(std::uintptr_t pc, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    char path[MAX_PATH + 1];
    const char* name = "";
    HMODULE module = nullptr;
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCSTR>(pc), &module)) {
        DWORD length = ::GetModuleFileNameA(module, path, sizeof path - 1);
        if (length > 0 && length < sizeof path - 1) {
            path[length] = '\0';
            name = path;
            for (const char* at = path; *at != '\0'; ++at)
                if (*at == '\\' || *at == '/') name = at + 1;
        }
    }
    std::size_t length = std::min(std::strlen(name), capacity - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
    return length;
}

}  // namespace platform
