// Outputs, the part that is the same on every system: the table of
// temporary files that each end of the process settles, the protocol that
// makes a set of outputs final together or abandons it whole, and which
// names are one file. The system's steps come from its whole_files.cpp
// (output_files.h).
#include <atomic>
#include <cstring>
#include <string>

#include "platform/output_files.h"
#include "platform/platform.h"

namespace platform {

namespace {

// One entry per temporary file, for the end of the process, which may come
// on a signal handler: fixed storage, set up before the state says what to
// do with it. rrc writes at most three outputs at once (rrc design), and a
// Python program may run two such sets on two threads; more at once fail.
enum EntryState : int { unused, being_set_up, remove_at_end, rename_at_end };
struct TemporaryEntry {
    std::atomic<int> state{unused};
    char temporary[longest_output_name];
    char final_name[longest_output_name];
};
constexpr int entry_count = 8;
TemporaryEntry entries[entry_count];

int claim_entry() {
    for (int i = 0; i < entry_count; ++i) {
        int expected = unused;
        if (entries[i].state.compare_exchange_strong(expected, being_set_up)) return i;
    }
    return -1;
}

// The temporary file's name: a dot (hidden while it is written), "rrc", the
// process id and a counter in base 36 (digits and lower-case letters, one
// file on a system that ignores case too): at most 1 + 3 + 7 + 1 + 7 = 19
// bytes for 32-bit numbers, so that a final name of the longest length a
// directory takes (255 bytes) leaves room beside it.
std::string temporary_name(const std::string& directory, unsigned counter) {
    auto base36 = [](unsigned long value) {
        char digits[16];
        int at = sizeof digits;
        do {
            digits[--at] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
            value /= 36;
        } while (value != 0);
        return std::string(digits + at, digits + sizeof digits);
    };
    return directory + ".rrc" + base36(process_id()) + "." + base36(counter);
}

}  // namespace

std::string directory_of(const std::string& path) {
    const std::size_t separator = path.find_last_of(path_separators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

Handle create_temporary(const std::string& final_name, std::uint32_t attributes, int* entry_index, int* code) {
    static std::atomic<unsigned> counter{0};
    if (final_name.size() >= longest_output_name) {
        *code = name_too_long_error;
        return no_handle;
    }
    const int index = claim_entry();
    if (index < 0) {
        *code = too_many_outputs_error;
        return no_handle;
    }
    TemporaryEntry& entry = entries[index];
    std::memcpy(entry.final_name, final_name.c_str(), final_name.size() + 1);
    const std::string directory = directory_of(final_name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporary_name(directory, counter.fetch_add(1));
        if (temporary.size() >= longest_output_name) {
            *code = name_too_long_error;
            break;
        }
        std::memcpy(entry.temporary, temporary.c_str(), temporary.size() + 1);
        // The creation and the entry's new state are one step for the end
        // of the process: it finds no file yet, or a file it will remove.
        bool taken = false;
        enter_record_gate();
        const Handle handle = create_new_file(entry.temporary, attributes, code, &taken);
        if (handle != no_handle) entry.state.store(remove_at_end);
        leave_record_gate();
        if (handle != no_handle) {
            *entry_index = index;
            return handle;
        }
        if (!taken) break;
    }
    entry.state.store(unused);
    return no_handle;
}

int write_output(Output* output, const void* data, std::size_t size) {
    enter_record_gate();
    const int code = write(output->handle, data, size);
    if (code != 0 && output->temporary >= 0) entries[output->temporary].state.store(remove_at_end);
    leave_record_gate();
    return code;
}

void keep_output_when_ended(Output* output) {
    if (output->temporary < 0) return;
    int expected = remove_at_end;
    entries[output->temporary].state.compare_exchange_strong(expected, rename_at_end);
}

void abandon_output(Output* output) {
    if (output->route != OutputRoute::handle && output->handle != no_handle)
        (void)close_output_handle(output->handle);
    output->handle = no_handle;
    if (output->temporary < 0) return;
    TemporaryEntry& entry = entries[output->temporary];
    enter_record_gate();
    remove_file(entry.temporary);
    entry.state.store(unused);
    leave_record_gate();
    output->temporary = -1;
}

OutputsFailure finish_outputs(Output* outputs, std::size_t count) {
    OutputsFailure failure;
    for (std::size_t i = 0; i < count && failure.code == 0; ++i) {
        Output& output = outputs[i];
        if (output.route == OutputRoute::handle) continue;
        // The bytes reach the disk before the name does, so that a crash
        // of the system cannot leave the name on an empty file.
        int code = output.route == OutputRoute::whole_file ? flush_to_disk(output.handle) : 0;
        const int closed = close_output_handle(output.handle);
        output.handle = no_handle;
        if (code == 0) code = closed;
        if (code != 0) failure = {code, i, false};
    }
    if (failure.code == 0) {
        enter_record_gate();
        for (std::size_t i = 0; i < count; ++i) {
            Output& output = outputs[i];
            if (output.temporary < 0) continue;
            TemporaryEntry& entry = entries[output.temporary];
            if (const int code = rename_replacing(entry.temporary, entry.final_name)) {
                failure = {code, i, true};
                break;
            }
            entry.state.store(unused);
            output.temporary = -1;
        }
        leave_record_gate();
    }
    if (failure.code != 0)
        for (std::size_t i = 0; i < count; ++i) abandon_output(&outputs[i]);
    return failure;
}

void settle_open_outputs() {
    for (TemporaryEntry& entry : entries) {
        const int state = entry.state.exchange(unused);
        if (state == remove_at_end) {
            remove_file(entry.temporary);
        } else if (state == rename_at_end) {
            // Win32: the handle is still open, without sharing; moving the
            // file needs no access to its content.
            (void)rename_replacing(entry.temporary, entry.final_name);
        } else if (state == being_set_up) {
            entry.state.store(state);  // no file yet, or one its creator will remove
        }
    }
}

// One character device (the null device, a terminal) is never one file
// twice; a name that is no disk file, or of which nothing was found, is
// compared by its text.
bool same_output_file(const std::string& a, const std::string& b) {
    const FileIdentity first = identity_of(a);
    const FileIdentity second = identity_of(b);
    if (first.character_device && second.character_device) return false;
    if (first.found != second.found) return false;
    if (!first.found || !first.text.empty() || !second.text.empty()) return first.text == second.text;
    return first.exists == second.exists && first.device == second.device && first.node == second.node &&
           first.last_name == second.last_name;
}

int write_whole_file(const std::string& path, const void* data, std::size_t size) {
    Output output;
    if (const int code = open_output(path, &output)) return code;
    if (const int code = write_output(&output, data, size)) {
        abandon_output(&output);
        return code;
    }
    return finish_outputs(&output, 1).code;
}

}  // namespace platform
