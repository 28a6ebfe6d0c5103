// The heap as the I/O layer sees it: the record buffers, the work buffers of
// a statement, the report buffer and the unit records come from here. Plain
// malloc, realloc and free underneath.
#pragma once

#include <cstddef>

namespace platform {

// A block of size bytes, or null when memory cannot be had.
void* allocate(std::size_t size);
// The block grown or shrunk to size bytes, its content kept up to the
// smaller size; null when memory cannot be had, and the block is then left
// as it was. A null block is allocated.
void* reallocate(void* block, std::size_t size);
// Gives a block back; null is ignored.
void release(void* block);

}  // namespace platform
