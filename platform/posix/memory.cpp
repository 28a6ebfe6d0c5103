// The heap of the I/O layer: the C library's allocator.
#include <cstdlib>

#include "platform/memory.h"
#include "platform/posix/injection.h"

namespace platform {

void* allocate(std::size_t size) {
#ifdef RRC_FAULT_INJECTION
    if (injection::fails(injection::Operation::allocation) != 0) return nullptr;
#endif
    return std::malloc(size);
}

void* reallocate(void* block, std::size_t size) {
#ifdef RRC_FAULT_INJECTION
    if (injection::fails(injection::Operation::allocation) != 0) return nullptr;
#endif
    return std::realloc(block, size);
}

void release(void* block) { std::free(block); }

}  // namespace platform
