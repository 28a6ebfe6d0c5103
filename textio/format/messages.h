// The table of messages: the number, severity and printf-style text of every
// message the record layer can report. The number is also the error number
// a statement fails with and, for a severe message, the exit status.
//
// Needs nothing but the standard library, so that every writer of records
// (the unit runtime and the design's record formatter alike) takes its
// numbers and texts from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

enum Severity : std::int32_t {
    severity_none = 0,
    severity_info = 1,
    severity_warning = 2,
    severity_error = 3,
    severity_severe = 4,
};

// Input and output.
inline constexpr int message_access_denied = 9;
inline constexpr int message_cannot_overwrite = 10;
inline constexpr int message_end_of_file = 24;
inline constexpr int message_close_error = 28;
inline constexpr int message_file_not_found = 29;
inline constexpr int message_open_failure = 30;
inline constexpr int message_write_error = 38;
inline constexpr int message_read_error = 39;
inline constexpr int message_recursive_io = 40;
inline constexpr int message_no_memory = 41;
inline constexpr int message_no_device = 42;
inline constexpr int message_bad_file_name = 43;
inline constexpr int message_read_only = 47;
inline constexpr int message_list_syntax = 59;
inline constexpr int message_type_mismatch = 61;
inline constexpr int message_conversion = 64;
inline constexpr int message_record_overflow = 66;
inline constexpr int message_no_buffer_memory = 98;
inline constexpr int message_no_data_descriptor = 105;

// Processor exceptions. The number is the exit status, so it stays below
// 256, clear of the numbers above.
inline constexpr int message_access_violation = 140;
inline constexpr int message_datatype_misalignment = 141;
inline constexpr int message_illegal_instruction = 142;
inline constexpr int message_privileged_instruction = 143;
inline constexpr int message_in_page_error = 144;
inline constexpr int message_int_divide_by_zero = 145;
inline constexpr int message_int_overflow = 146;
inline constexpr int message_float_divide_by_zero = 147;
inline constexpr int message_float_overflow = 148;
inline constexpr int message_float_underflow = 149;
inline constexpr int message_float_inexact = 150;
inline constexpr int message_float_invalid = 151;
inline constexpr int message_stack_overflow = 152;
inline constexpr int message_unknown_exception = 153;

// Control events, and the stand-in for a system error without a text.
inline constexpr int message_console_event = 200;
inline constexpr int message_no_system_text = 504;

struct Message {
    std::int32_t number;
    std::int32_t severity;
    const char* text;  // "%d" the unit number, "%s" a text, "%i" a number
};

// Ascending by number.
inline constexpr Message message_table[] = {
    {message_access_denied, severity_severe, "permission to access file denied, unit %d, file %s"},
    {message_cannot_overwrite, severity_severe, "cannot overwrite existing file, unit %d, file %s"},
    {message_end_of_file, severity_severe, "end-of-file during read, unit %d, file %s"},
    {message_close_error, severity_severe, "CLOSE error, unit %d, file %s"},
    {message_file_not_found, severity_severe, "file not found, unit %d, file %s"},
    {message_open_failure, severity_severe, "open failure, unit %d, file %s"},
    {message_write_error, severity_severe, "error during write, unit %d, file %s"},
    {message_read_error, severity_severe, "error during read, unit %d, file %s"},
    {message_recursive_io, severity_severe, "recursive I/O operation, unit %d, file %s"},
    {message_no_memory, severity_severe, "insufficient virtual memory"},
    {message_no_device, severity_severe, "no such device, unit %d, file %s"},
    {message_bad_file_name, severity_severe, "file name specification error, unit %d, file %s"},
    {message_read_only, severity_severe, "write to READONLY file, unit %d, file %s"},
    {message_list_syntax, severity_severe, "list-directed I/O syntax error, unit %d, file %s"},
    {message_type_mismatch, severity_severe, "format/variable-type mismatch, unit %d, file %s"},
    {message_conversion, severity_severe, "input conversion error, unit %d, file %s"},
    {message_record_overflow, severity_severe, "output statement overflows record, unit %d, file %s"},
    {message_no_buffer_memory, severity_severe,
     "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
    {message_no_data_descriptor, severity_severe,
     "there is no data-edit-descriptor to match a data-item in the I/O list, unit %d, file %s"},
    {message_access_violation, severity_severe, "Program Exception - access violation"},
    {message_datatype_misalignment, severity_severe, "Program Exception - datatype misalignment"},
    {message_illegal_instruction, severity_severe, "Program Exception - illegal instruction"},
    {message_privileged_instruction, severity_severe, "Program Exception - privileged instruction"},
    {message_in_page_error, severity_severe, "Program Exception - in page error"},
    {message_int_divide_by_zero, severity_severe, "Program Exception - integer divide by zero"},
    {message_int_overflow, severity_severe, "Program Exception - integer overflow"},
    {message_float_divide_by_zero, severity_severe, "Program Exception - floating divide by zero"},
    {message_float_overflow, severity_severe, "Program Exception - floating overflow"},
    {message_float_underflow, severity_severe, "Program Exception - floating underflow"},
    {message_float_inexact, severity_severe, "Program Exception - floating inexact result"},
    {message_float_invalid, severity_severe, "Program Exception - floating invalid operation"},
    {message_stack_overflow, severity_severe, "Program Exception - stack overflow"},
    {message_unknown_exception, severity_severe, "Program Exception - exception of unknown kind"},
    {message_console_event, severity_error, "program aborting due to %s event"},
    {message_no_system_text, severity_none, "FormatMessage failed for sysmem message number %i"},
};

// The row of a message number; null when the table has none.
constexpr const Message* find_message(std::int32_t number) {
    for (const Message& message : message_table)
        if (message.number == number) return &message;
    return nullptr;
}

constexpr bool message_table_ascends() {
    for (std::size_t i = 1; i < sizeof message_table / sizeof message_table[0]; ++i)
        if (message_table[i - 1].number >= message_table[i].number) return false;
    return true;
}
static_assert(message_table_ascends(), "one row per number, in ascending order");

// Writes the prefix of a diagnostic line of this severity ("quill: severe
// (29): " and the like) into buffer, NUL-ended; returns its length, or the
// length it would have had when the buffer is too small (snprintf rules).
int format_prefix(char* buffer, std::size_t size, std::int32_t severity, std::int32_t number);

}  // namespace textio
