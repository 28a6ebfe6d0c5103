// Processor exceptions. A fault that no handler of the code it struck in
// takes (the system's own routines catch some access violations on purpose)
// reaches the unhandled-exception filter, which hands it to the layer's
// filter with its kind and context.
//
// A stack overflow cannot wait for that, nor be reported on the thread that
// ran out of stack: its handlers run in the few kilobytes below the guard
// page, far too little for a report with a traceback. A vectored handler,
// called before any other, takes it; the overflowing thread only copies its
// context and wakes a thread that was started with a stack of its own and
// waits, and that thread writes the report and ends the process.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/fault_context.h"

namespace platform {

namespace {

ExceptionHandler installed_handler = nullptr;
std::atomic<bool> handling_fault{false};

// One fault is reported per process; its context is kept here, off every
// stack and off the heap.
FaultContext fault_context;

HANDLE overflow_signal = nullptr;
HANDLE overflow_reporter = nullptr;
// The reporter's stack: room for the report buffer's neighbours, the stack
// walk's contexts (about 1.2 KiB each) and the formatting routines.
constexpr SIZE_T reporter_stack_size = 256 * 1024;

bool kind_of(DWORD code, ExceptionKind* kind) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: *kind = ExceptionKind::access_violation; return true;
        case EXCEPTION_STACK_OVERFLOW: *kind = ExceptionKind::stack_overflow; return true;
        case EXCEPTION_ILLEGAL_INSTRUCTION: *kind = ExceptionKind::illegal_instruction; return true;
        case EXCEPTION_PRIV_INSTRUCTION: *kind = ExceptionKind::privileged_instruction; return true;
        case EXCEPTION_DATATYPE_MISALIGNMENT: *kind = ExceptionKind::datatype_misalignment; return true;
        case EXCEPTION_IN_PAGE_ERROR: *kind = ExceptionKind::in_page_error; return true;
        case EXCEPTION_INT_DIVIDE_BY_ZERO: *kind = ExceptionKind::int_divide_by_zero; return true;
        case EXCEPTION_INT_OVERFLOW: *kind = ExceptionKind::int_overflow; return true;
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: *kind = ExceptionKind::float_divide_by_zero; return true;
        case EXCEPTION_FLT_OVERFLOW: *kind = ExceptionKind::float_overflow; return true;
        case EXCEPTION_FLT_UNDERFLOW: *kind = ExceptionKind::float_underflow; return true;
        case EXCEPTION_FLT_INEXACT_RESULT: *kind = ExceptionKind::float_inexact; return true;
        case EXCEPTION_FLT_INVALID_OPERATION: *kind = ExceptionKind::float_invalid; return true;
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
        case EXCEPTION_INVALID_DISPOSITION:
        case 0xC00002B4:  // STATUS_FLOAT_MULTIPLE_FAULTS
        case 0xC00002B5:  // STATUS_FLOAT_MULTIPLE_TRAPS
            *kind = ExceptionKind::unknown;
            return true;
        default:
            // Breakpoints, debugger notices, C++ exceptions and the like are
            // not faults of ours.
            return false;
    }
}

DWORD WINAPI report_stack_overflow(void*) {
    ::WaitForSingleObject(overflow_signal, INFINITE);
    installed_handler(ExceptionKind::stack_overflow, &fault_context);
    ::ExitProcess(152);  // the handler ends the process; this is its status should it come back
    return 0;
}

// Runs on the faulting thread. Takes the fault once; a second fault (in the
// report itself, or on another thread meanwhile) is left to the system.
LONG take_fault(EXCEPTION_POINTERS* pointers, ExceptionKind kind) {
    if (handling_fault.exchange(true)) return EXCEPTION_CONTINUE_SEARCH;
    std::memcpy(&fault_context.context, pointers->ContextRecord, sizeof(CONTEXT));
    fault_context.code = pointers->ExceptionRecord->ExceptionCode;
    if (kind == ExceptionKind::stack_overflow && overflow_reporter != nullptr) {
        ::SetEvent(overflow_signal);
        for (;;) ::Sleep(INFINITE);  // the reporter ends the process
    }
    installed_handler(kind, &fault_context);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI on_vectored_exception(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    return take_fault(pointers, ExceptionKind::stack_overflow);
}

// An exception that no handler took: a fault of the program's own.
LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
    ExceptionKind kind;
    if (!kind_of(pointers->ExceptionRecord->ExceptionCode, &kind)) kind = ExceptionKind::unknown;
    return take_fault(pointers, kind);
}

}  // namespace

void install_exception_handler(ExceptionHandler handler) {
    installed_handler = handler;

    overflow_signal = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overflow_signal != nullptr) {
        overflow_reporter = ::CreateThread(nullptr, reporter_stack_size, report_stack_overflow, nullptr,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    }

    // The first stack walk and the first look-up of an image name load and
    // prepare what they need, which must not happen inside a fault.
    std::uintptr_t warm_up[4];
    capture_stack(nullptr, warm_up, 4);
    char name[8];
    image_name_of(reinterpret_cast<std::uintptr_t>(&install_exception_handler), name, sizeof name);

    ::AddVectoredExceptionHandler(1, on_vectored_exception);
    ::SetUnhandledExceptionFilter(on_unhandled_exception);
    // No message box for a fault: the report on standard error is the message.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace platform
