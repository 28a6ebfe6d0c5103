// Processor exceptions: segmentation faults, bus errors, illegal
// instructions and arithmetic traps are caught on an alternate signal stack
// (so that a stack overflow can be reported too) and handed to the layer's
// filter with their kind and processor context.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/fault_context.h"
#include "platform/posix/signal_sets.h"

namespace platform {

namespace {

ExceptionHandler installed_handler = nullptr;
// The alternate signal stack, 64 KiB more than the system's own minimum for
// a signal frame; taken from the heap only on a system whose minimum would
// not leave that much here.
alignas(64) char alternate_stack_storage[256 * 1024];
std::atomic<bool> handling_fault{false};
StackBounds stack_bounds{0, 0};

// How far below the stack's lowest page, or below the stack pointer, a
// fault still counts as running out of stack: the kernel keeps a gap of
// 256 pages beneath a growing stack.
constexpr std::uintptr_t stack_guard_distance = 1u << 20;
constexpr std::uintptr_t frame_probe_distance = 64u * 1024u;

#if defined(__GLIBC__)
// Where the system's start-up code found the top of the stack: only the
// arguments, the environment and the auxiliary vector lie above it.
extern "C" void* __libc_stack_end;
#endif

// The main thread's stack from its size limit, without the C library's
// reading of /proc/self/maps (a file opened and parsed at every start). The
// limit counts from the mapping's top, a few pages above the page that holds
// __libc_stack_end, so the low bound taken here lies those pages below the
// true one: the 1 MiB of stack_guard_distance still covers every fault
// just below the stack, and every frame lies below the high bound.
bool stack_bounds_from_limit() {
#if defined(__GLIBC__)
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto top = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    if (page <= 0 || top == 0) return false;
    const std::uintptr_t high = (top + static_cast<std::uintptr_t>(page) - 1) & ~(static_cast<std::uintptr_t>(page) - 1);
    if (limit.rlim_cur >= high) return false;
    stack_bounds.low = high - static_cast<std::uintptr_t>(limit.rlim_cur);
    stack_bounds.high = high;
    return true;
#else
    return false;
#endif
}

void find_main_stack_bounds() {
    // An unlimited stack grows down to the next mapping, which only the
    // maps know.
    if (stack_bounds_from_limit()) return;
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
    void* address = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &address, &size) == 0 && address != nullptr) {
        stack_bounds.low = reinterpret_cast<std::uintptr_t>(address);
        stack_bounds.high = stack_bounds.low + size;
    }
    ::pthread_attr_destroy(&attributes);
}

bool is_stack_overflow(std::uintptr_t address, std::uintptr_t sp) {
    if (stack_bounds.high != 0 && address < stack_bounds.high &&
        address + stack_guard_distance >= stack_bounds.low)
        return true;
    // Another thread's stack, or an unlimited one: a fault just below the
    // stack pointer is a push or a frame that found no room.
    return address < sp + 256 && address + frame_probe_distance >= sp;
}

ExceptionKind kind_of(int signal_number, const siginfo_t* info, std::uintptr_t sp) {
    switch (signal_number) {
        case SIGSEGV:
            return is_stack_overflow(reinterpret_cast<std::uintptr_t>(info->si_addr), sp)
                       ? ExceptionKind::stack_overflow
                       : ExceptionKind::access_violation;
        case SIGBUS:
            return info->si_code == BUS_ADRALN ? ExceptionKind::datatype_misalignment
                                               : ExceptionKind::in_page_error;
        case SIGILL:
            return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG
                       ? ExceptionKind::privileged_instruction
                       : ExceptionKind::illegal_instruction;
        case SIGFPE:
            switch (info->si_code) {
                case FPE_INTDIV:
                    return ExceptionKind::int_divide_by_zero;
                case FPE_INTOVF:
                    return ExceptionKind::int_overflow;
                case FPE_FLTDIV:
                    return ExceptionKind::float_divide_by_zero;
                case FPE_FLTOVF:
                    return ExceptionKind::float_overflow;
                case FPE_FLTUND:
                    return ExceptionKind::float_underflow;
                case FPE_FLTRES:
                    return ExceptionKind::float_inexact;
                case FPE_FLTINV:
                    return ExceptionKind::float_invalid;
                default:
                    return ExceptionKind::unknown;
            }
        default:
            return ExceptionKind::unknown;
    }
}

FaultContext context_of(const ucontext_t* uc, const siginfo_t* info) {
    FaultContext context{uc, 0, 0, 0, reinterpret_cast<std::uintptr_t>(info->si_addr)};
#if defined(__x86_64__)
    context.pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    context.sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    context.fp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    context.pc = static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
    context.sp = static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
    context.fp = static_cast<std::uintptr_t>(uc->uc_mcontext.regs[29]);
#endif
    return context;
}

void on_fault(int signal_number, siginfo_t* info, void* raw_context) {
    if (handling_fault.exchange(true)) {
        // A fault while a fault is being reported: leave it to the system.
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
        return;
    }
    const ucontext_t* uc = static_cast<const ucontext_t*>(raw_context);
    FaultContext context = context_of(uc, info);
    installed_handler(kind_of(signal_number, info, context.sp), &context);
    // The handler ends the process; should it come back, the system's
    // default action for the signal does.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// The first stack walk sets the unwinder up (and loads it, where it is a
// shared library), which must not happen inside the fault handler; and it
// takes more stack (some 10 KiB) than a small stack limit leaves the
// program's thread at its start. Under such a limit it is made on the
// alternate stack, in the handler of a signal sent to this thread for that
// alone (SIGURG, which the system otherwise ignores); otherwise, as usual,
// right here.
constexpr rlim_t ample_stack = 1024 * 1024;

void walk_once(int) {
    std::uintptr_t pcs[4];
    capture_stack(nullptr, pcs, 4);
    stack_walk_ready.store(true);
}

void warm_up_stack_walk() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= ample_stack) {
        walk_once(0);
        return;
    }
    struct sigaction action{};
    action.sa_handler = walk_once;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction saved{};
    if (::sigaction(SIGURG, &action, &saved) != 0) return;
    sigset_t just_urgent;
    sigemptyset(&just_urgent);
    sigaddset(&just_urgent, SIGURG);
    sigset_t mask;
    ::pthread_sigmask(SIG_UNBLOCK, &just_urgent, &mask);
    ::pthread_kill(::pthread_self(), SIGURG);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGURG, &saved, nullptr);
}

}  // namespace

StackBounds main_stack_bounds() { return stack_bounds; }

std::atomic<bool> stack_walk_ready{false};

void install_exception_handler(ExceptionHandler handler) {
    installed_handler = handler;

    // The handler must have stack to run on when the thread's own stack is
    // exhausted; the traceback needs a good deal of it. Nothing before the
    // handler is in place may take heap memory (a fault there would find
    // no handler).
    std::size_t size = 64 * 1024 + SIGSTKSZ;
    void* memory = alternate_stack_storage;
    if (size <= sizeof alternate_stack_storage) {
        size = sizeof alternate_stack_storage;
    } else {
        memory = std::malloc(size);
    }
    if (memory != nullptr) {
        stack_t alternate{};
        alternate.ss_sp = memory;
        alternate.ss_size = size;
        alternate.ss_flags = 0;
        ::sigaltstack(&alternate, nullptr);
    }

    struct sigaction action{};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal_number : fault_signal_numbers) ::sigaction(signal_number, &action, nullptr);

    // A fault signal sent while the process started has waited for this;
    // and a real fault with its signal blocked would end the process.
    sigset_t faults;
    fill_signal_set(&faults, fault_signal_numbers);
    ::pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);

    warm_up_stack_walk();
    find_main_stack_bounds();
}

}  // namespace platform
