// The one place that holds back the signals the program reports (the console
// control events, the fault signals another process sends) as the process
// starts: pending, not lost, until install_console_event_handler and
// install_exception_handler take them, so that one sent during the start is
// reported like any other. Linked into each program (CMakeLists.txt,
// process_entry) in one of two forms, whichever runs first in its image:
// - a static position-independent image on x86-64 (RRC_ENTRY_POINT) is
//   entered here: the kernel jumps to rrc_process_entry straight from exec.
//   The C library's start (its self-relocation, thread-local storage, the
//   initialisers of the C and C++ runtimes) comes after it, and a control-C
//   in those first tenths of a millisecond would otherwise end the process
//   unreported; from here the window is the kernel's exec alone.
// - any other image holds them from the first function of its
//   .preinit_array, which a dynamically linked program runs before the
//   initialiser of any shared library (the C++ library's among them).
#include <signal.h>
#include <sys/syscall.h>

#include <cstdint>

#include "platform/posix/signal_sets.h"

namespace platform {

#if defined(RRC_ENTRY_POINT)
#if !defined(__linux__) || !defined(__x86_64__)
#error "the process entry is written for Linux on x86-64"
#endif

// Read by the entry below through a PC-relative address, which needs no
// relocation; hidden, so that nothing outside the image can see it.
extern "C" __attribute__((visibility("hidden"), used)) const std::uint64_t rrc_start_signal_mask =
    kernel_start_signal_mask();

// The numbers written into the code below.
static_assert(SYS_rt_sigprocmask == 14);
static_assert(SIG_BLOCK == 0);

// Written in the assembler because no compiled code may run yet: no
// relocation is applied, there is no thread pointer and no errno, and a
// compiled routine could touch the stack protector's guard or a relocated
// address. It makes one system call, rt_sigprocmask(SIG_BLOCK,
// &rrc_start_signal_mask, nullptr, 8) (number in rax, arguments in rdi,
// rsi, rdx and r10; the kernel changes rax, rcx and r11), and then jumps to
// the C library's _start with what _start's contract on x86-64 requires
// of the registers: the stack pointer as the kernel left it, at argc (then
// argv, the environment and the auxiliary vector, all left alone), and rdx
// holding the function to register with atexit (zero from the kernel; the
// dynamic loader's own in a dynamic program). _start reads no other
// register, so rdx is kept across the call in r12.
asm(R"(
        .pushsection .text
        .globl  rrc_process_entry
        .type   rrc_process_entry, @function
rrc_process_entry:
        movq    %rdx, %r12
        xorl    %edi, %edi
        leaq    rrc_start_signal_mask(%rip), %rsi
        xorl    %edx, %edx
        movl    $8, %r10d
        movl    $14, %eax
        syscall
        movq    %r12, %rdx
        jmp     _start
        .size   rrc_process_entry, . - rrc_process_entry
        .popsection
)");

#else

namespace {
void hold_signals_first(int, char**, char**) { hold_start_signals(); }
__attribute__((section(".preinit_array"), used)) void (*const hold_signals_entry)(int, char**, char**) =
    hold_signals_first;
}  // namespace

#endif

}  // namespace platform
