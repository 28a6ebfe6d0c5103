// The files stay in a descriptor table of the program's thread alone
// (thread_files.cpp); adopt_process_files is in platform.h.
#pragma once

namespace platform {

// Once, on the program's thread, before the first other thread starts:
// finds whether a thread with a table of its own could adopt the files.
void probe_thread_files();

// A descriptor the process opened for a file.
void note_file_descriptor(int fd);

// On a thread that writes no file, at its start: a table of its own with
// the standard descriptors only. Nothing where adopting would not work.
void leave_files_to_program_thread();

}  // namespace platform
