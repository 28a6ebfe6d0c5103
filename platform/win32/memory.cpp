// The heap of the I/O layer: the C library's allocator.
#include <cstdlib>

#include "platform/memory.h"

namespace platform {

void* allocate(std::size_t size) { return std::malloc(size); }

void* reallocate(void* block, std::size_t size) { return std::realloc(block, size); }

void release(void* block) { std::free(block); }

}  // namespace platform
