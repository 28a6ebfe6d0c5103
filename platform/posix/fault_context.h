// What the POSIX fault handler and the stack walk share: the processor
// context of a fault and the bounds of the main thread's stack.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

struct FaultContext {
    const void* ucontext;  // the ucontext_t the kernel handed to the handler
    std::uintptr_t pc;     // RIP: the faulting instruction
    std::uintptr_t sp;     // RSP at the fault
    std::uintptr_t fp;     // RBP at the fault
    std::uintptr_t fault_address;
};

// [low, high) of the main thread's stack at its largest, as far as the
// resource limit lets it grow; both zero when unknown.
struct StackBounds {
    std::uintptr_t low;
    std::uintptr_t high;
};
StackBounds main_stack_bounds();

// Set once the first stack walk has loaded the unwinder (which takes heap
// memory). Until then a walk from a fault is not tried: the fault may be
// inside the heap.
extern std::atomic<bool> stack_walk_ready;

}  // namespace platform
