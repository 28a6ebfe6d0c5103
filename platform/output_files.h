// Between the outputs' protocol, the same on every system (outputs.cpp),
// and each system's whole_files.cpp, which gives it the small steps below
// and opens an output by its route.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// ---- given by outputs.cpp -------------------------------------------------

// The longest name, with its NUL, of a temporary file and of the file it
// replaces: Linux's PATH_MAX, and on Win32 a "\\?\" name beyond MAX_PATH.
inline constexpr std::size_t longest_output_name = 4096;

// The directory part of a path, up to its last separator; empty when none.
std::string directory_of(const std::string& path);

// A new temporary file beside `final_name`, created with `attributes`
// (POSIX: the permission bits, of which the system takes the umask away;
// Win32: the file attributes), and registered before it exists so that no
// end of the process can miss it. Gives its handle and its entry, or
// no_handle with the system error code in *code.
Handle create_temporary(const std::string& final_name, std::uint32_t attributes, int* entry, int* code);

// Removes each temporary file still open, or renames it into place where
// keep_output_when_ended said so: for each end of the process (exit_process,
// and on POSIX a terminating signal). Async-signal-safe: system calls on
// fixed storage only, and each file is settled once however many ends run it.
void settle_open_outputs();

// Which file a name is, for same_output_file.
struct FileIdentity {
    bool found = false;   // device and node are known
    bool exists = false;  // of the file itself; else of its directory
    bool character_device = false;
    std::uint64_t device = 0;  // POSIX st_dev; Win32 the volume serial number
    std::uint64_t node = 0;    // POSIX st_ino; Win32 the file index
    std::string last_name;     // with a directory's device and node
    std::string text;          // absolute_path, where the name is no disk file or nothing was found
};

// ---- given by each system ---------------------------------------------------

// The system's error codes for a name too long, and for more temporary
// files at once than the table holds.
extern const int name_too_long_error;
extern const int too_many_outputs_error;
// The characters that end a directory in a path.
extern const char path_separators[];

unsigned long process_id();
// Creates `name`, which must not exist yet, for writing; or no_handle with
// the system error code in *code, and *taken when the name exists.
Handle create_new_file(const char* name, std::uint32_t attributes, int* code, bool* taken);
// The file's bytes flushed to the disk; 0 or the system error code.
int flush_to_disk(Handle handle);
// 0 or the system error code; the handle is gone either way.
int close_output_handle(Handle handle);
// Renames `from` to `to`, replacing a file of that name; 0 or the code.
int rename_replacing(const char* from, const char* to);
void remove_file(const char* name);
FileIdentity identity_of(const std::string& name);

}  // namespace platform
