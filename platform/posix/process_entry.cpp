// The entry point of a program linked as one static position-independent
// image (CMakeLists.txt, RRC_PROGRAM_ENTRY). The kernel jumps here straight
// from exec, with nothing of the C library set up: no relocations applied
// yet, no thread pointer, no errno. Its one act is the system call that
// holds back the signals the program reports; then it goes on to the C
// library's own entry, _start, with the registers the kernel gave.
//
// A function in .preinit_array holds the same signals too, as the first of
// the program's initialisers; in a static image the C library's start (its
// self-relocation, thread-local storage, the initialisers of the C and C++
// runtimes) runs before that, and a control-C in those first tenths of a
// millisecond would still end the process unreported. From here the window
// is the kernel's exec alone.
//
// Written in the assembler because no compiled code may run yet: a compiled
// routine could touch the stack protector's guard or a relocated address.
#include <signal.h>
#include <sys/syscall.h>

#include <cstdint>

#include "platform/posix/signal_sets.h"

#if defined(__linux__) && defined(__x86_64__)

namespace platform {

// Read by the entry below through a PC-relative address, which needs no
// relocation; hidden, so that nothing outside the image can see it.
extern "C" __attribute__((visibility("hidden"), used)) const std::uint64_t rrc_start_signal_mask =
    kernel_start_signal_mask();

// The numbers written into the code below.
static_assert(SYS_rt_sigprocmask == 14);
static_assert(SIG_BLOCK == 0);

// rt_sigprocmask(SIG_BLOCK, &rrc_start_signal_mask, nullptr, 8): the
// system call's number in rax, its arguments in rdi, rsi, rdx and r10; it
// changes rax, rcx and r11. rdx holds, at entry, the function the dynamic
// loader would have _start register with atexit (zero from the kernel), and
// is kept in r12, which nothing reads at entry. The stack is the kernel's
// (argc, argv, the environment, the auxiliary vector) and is left alone.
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

}  // namespace platform

#endif
