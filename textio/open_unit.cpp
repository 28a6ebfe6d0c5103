// OPEN with status UNKNOWN: connect a unit to a named file or device.
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/device_names.h"
#include "textio/diagnostics.h"
#include "textio/format/messages.h"
#include "textio/units.h"

namespace textio {
namespace {

constexpr std::size_t longest_name = longest_unit_name;
// The working directory (up to the system's 4096 bytes) and a name.
constexpr std::size_t path_room = 4096 + longest_name + 2;

// Leading blanks go; trailing blanks and NUL bytes go; all else stays.
std::string_view trimmed_name(const char* field, std::size_t length) {
    std::size_t end = length < longest_name ? length : longest_name;
    std::size_t start = 0;
    while (start < end && field[start] == ' ') ++start;
    while (end > start && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
    return std::string_view(field + start, end - start);
}

int error_of(const platform::OpenResult& result, Unit* unit) {
    switch (result.failure) {
        case platform::OpenFailure::none: return 0;
        case platform::OpenFailure::not_found: return message_file_not_found;
        case platform::OpenFailure::invalid_name: return message_bad_file_name;
        case platform::OpenFailure::exists: return message_cannot_overwrite;
        case platform::OpenFailure::access_denied: return message_access_denied;
        case platform::OpenFailure::sharing_violation: return message_access_denied;
        case platform::OpenFailure::no_device: return message_no_device;
        case platform::OpenFailure::other: break;
    }
    unit->system_error = result.system_error;
    return message_open_failure;
}

int fail_open(Unit* unit, int error, bool error_return) {
    if (error_return) {
        discard_unit(unit);
        return error;
    }
    unit_error(*unit, error);  // discards the record; a severe error ends the process
    return error;
}

}  // namespace

int open_unit(std::int32_t number, const char* name_field, std::size_t length, OpenStatus, bool error_return) {
    Unit* unit = nullptr;
    int error = acquire_unit_record(number, &unit);
    if (error == message_recursive_io || unit == nullptr)
        return end_statement(unit, error == 0 ? message_no_memory : error, error_return);
    // A unit connected before is closed and connected anew.
    if (unit->connected && !unit->standard_handle && unit->handle != platform::no_handle)
        platform::close(unit->handle);
    unit->connected = false;
    unit->handle = platform::no_handle;
    unit->standard_handle = false;
    unit->read_only = false;
    unit->system_error = 0;
    unit->opening = true;

    // The name work takes no heap memory.
    const std::string_view name = trimmed_name(name_field, length);
    DeviceMatch device = match_device_name(name);
    if (device.target != DeviceTarget::none) {
        unit->name = device.unit_name;
        unit->has_name = true;
        switch (device.target) {
            case DeviceTarget::standard_output: unit->handle = platform::standard_output(); break;
            case DeviceTarget::standard_input: unit->handle = platform::standard_input(); break;
            case DeviceTarget::standard_error: unit->handle = platform::standard_error(); break;
            default: break;
        }
        if (device.target == DeviceTarget::opened_by_name) {
            platform::OpenResult opened = platform::open_device(device.device_name);
            error = error_of(opened, unit);
            if (error != 0) return fail_open(unit, error, error_return);
            unit->handle = opened.handle;
        } else {
            unit->standard_handle = true;
        }
    } else {
        // The absolute path is the unit's name from here on, so that every
        // diagnostic about the unit shows it, and the file it names is the
        // one opened. When the name stays as typed (its absolute form too
        // long, no working directory), the typed name is opened.
        char absolute[path_room];
        std::size_t absolute_length = platform::absolute_path(name, absolute, sizeof absolute);
        if (absolute_length > longest_name) absolute_length = 0;
        char opening[path_room];
        std::string_view to_open = name;
        if (absolute_length > 0) {
            unit->name = std::string_view(absolute, absolute_length);
            to_open = std::string_view(opening, platform::opening_path(name, opening, sizeof opening));
        } else {
            unit->name = name;
        }
        unit->has_name = true;
        platform::OpenResult opened = platform::open_file(to_open, platform::OpenMode::read_write_deny_writers);
        if (opened.failure == platform::OpenFailure::access_denied ||
            opened.failure == platform::OpenFailure::sharing_violation) {
            platform::OpenResult retry = platform::open_file(to_open, platform::OpenMode::read_only);
            // The read-only retry creates nothing, so a file that it does not
            // find after a refused access is one whose creation was refused (a
            // new file in a directory or on a medium that cannot be written):
            // then the refusal stands.
            const bool creation_refused = opened.failure == platform::OpenFailure::access_denied &&
                                          retry.failure == platform::OpenFailure::not_found;
            if (retry.failure == platform::OpenFailure::none) {
                opened = retry;
                unit->read_only = true;
            } else if (!creation_refused) {
                opened = retry;
            }
        }
        error = error_of(opened, unit);
        if (error != 0) return fail_open(unit, error, error_return);
        unit->handle = opened.handle;
    }

    set_unit_defaults(*unit);
    // Formatted, sequential and not appending: an existing file is cut right
    // behind the first record written to it.
    unit->truncate_at_first_write = unit->disk_file;
    unit->opening = false;
    unit->connected = true;
    return end_statement(unit, 0, error_return);
}

}  // namespace textio
