// Standard output or error descriptors that stand for the null device
// without being it (begin_process, when /dev/null cannot be opened): the
// writes to them are dropped and count as written, and they are no disk
// files. Shared by the start of the process and the handles.
#pragma once

namespace platform {

// Marks descriptor 1 or 2 (others are ignored).
void mark_null_output(int fd);
bool is_null_output(int fd);

}  // namespace platform
