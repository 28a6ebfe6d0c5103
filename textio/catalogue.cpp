// The message catalogue.
#include "textio/catalogue.h"

#include <cstdio>

namespace textio {

namespace {

// Ascending by number.
constexpr CatalogueEntry catalogue[] = {
    {9, severity_severe, "permission to access file denied, unit %d, file %s"},
    {10, severity_severe, "cannot overwrite existing file, unit %d, file %s"},
    {24, severity_severe, "end-of-file during read, unit %d, file %s"},
    {28, severity_severe, "CLOSE error, unit %d, file %s"},
    {29, severity_severe, "file not found, unit %d, file %s"},
    {30, severity_severe, "open failure, unit %d, file %s"},
    {38, severity_severe, "error during write, unit %d, file %s"},
    {39, severity_severe, "error during read, unit %d, file %s"},
    {40, severity_severe, "recursive I/O operation, unit %d, file %s"},
    {41, severity_severe, "insufficient virtual memory"},
    {42, severity_severe, "no such device, unit %d, file %s"},
    {43, severity_severe, "file name specification error, unit %d, file %s"},
    {47, severity_severe, "write to READONLY file, unit %d, file %s"},
    {59, severity_severe, "list-directed I/O syntax error, unit %d, file %s"},
    {61, severity_severe, "format/variable-type mismatch, unit %d, file %s"},
    {64, severity_severe, "input conversion error, unit %d, file %s"},
    {66, severity_severe, "output statement overflows record, unit %d, file %s"},
    {98, severity_severe, "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
    {105, severity_severe, "there is no data-edit-descriptor to match a data-item in the I/O list, unit %d, file %s"},
    // Processor exceptions; the number is the exit status, so it stays below 256.
    {140, severity_severe, "Program Exception - access violation"},
    {141, severity_severe, "Program Exception - datatype misalignment"},
    {142, severity_severe, "Program Exception - illegal instruction"},
    {143, severity_severe, "Program Exception - privileged instruction"},
    {144, severity_severe, "Program Exception - in page error"},
    {145, severity_severe, "Program Exception - integer divide by zero"},
    {146, severity_severe, "Program Exception - integer overflow"},
    {147, severity_severe, "Program Exception - floating divide by zero"},
    {148, severity_severe, "Program Exception - floating overflow"},
    {149, severity_severe, "Program Exception - floating underflow"},
    {150, severity_severe, "Program Exception - floating inexact result"},
    {151, severity_severe, "Program Exception - floating invalid operation"},
    {152, severity_severe, "Program Exception - stack overflow"},
    {153, severity_severe, "Program Exception - exception of unknown kind"},
    {message_console_event, severity_error, "program aborting due to %s event"},
    {message_no_system_text, severity_none, "FormatMessage failed for sysmem message number %i"},
};

// Indexed by the Severity value, so the order here must follow the enum: "quill: " is at 0 and the
// severe prefix at 4. The strings from index 1 on take one int, the message number.
constexpr const char* prefixes[] = {
    "quill: ",
    "quill: info (%i): ",
    "quill: warning (%i): ",
    "quill: error (%i): ",
    "quill: severe (%i): ",
};

}  // namespace

// A linear scan, so the lookup does not rely on the rows being in ascending order; if a number
// were entered twice, the first row would win. The result points into the constant table: it stays
// valid for the whole run and is not the caller's to release.
const CatalogueEntry* find_message(std::int32_t number) {
    // The loop variable has to be a reference. With a copy, the address returned would be that of
    // a local that is gone after the return.
    for (const CatalogueEntry& entry : catalogue)
        if (entry.number == number) return &entry;
    // Numbers in the gaps of the table, such as 11 or 154, end here.
    return nullptr;
}

// The numbers returned must agree with the rows 140 to 153 of the table above: int_divide_by_zero
// gives 145, whose row holds the text for an integer division by zero. Renumbering one side alone
// would pair a fault with the wrong text, or with no row.
std::int32_t exception_message(platform::ExceptionKind kind) {
    using platform::ExceptionKind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added later.
    switch (kind) {
        case ExceptionKind::access_violation:
            return 140;
        case ExceptionKind::datatype_misalignment:
            return 141;
        case ExceptionKind::illegal_instruction:
            return 142;
        case ExceptionKind::privileged_instruction:
            return 143;
        case ExceptionKind::in_page_error:
            return 144;
        case ExceptionKind::int_divide_by_zero:
            return 145;
        case ExceptionKind::int_overflow:
            return 146;
        case ExceptionKind::float_divide_by_zero:
            return 147;
        case ExceptionKind::float_overflow:
            return 148;
        case ExceptionKind::float_underflow:
            return 149;
        case ExceptionKind::float_inexact:
            return 150;
        case ExceptionKind::float_invalid:
            return 151;
        case ExceptionKind::stack_overflow:
            return 152;
        case ExceptionKind::unknown:
            break;
    }
    // Reached for unknown and for a value outside the enumerators, so the result has a row in the
    // table in every case.
    return 153;
}

// The length returned leaves out the NUL. "quill: severe (29): " has 20 characters: with a size of
// 16, 15 of them are written and 20 is still returned, so a caller must limit the result before
// using it as an offset.
int format_prefix(char* buffer, std::size_t size, std::int32_t severity, std::int32_t number) {
    // Keeps the index within prefixes: a severity of 5 or -1 is treated as severe instead of
    // reading outside the array.
    if (severity < severity_none || severity > severity_severe) severity = severity_severe;
    // The bare prefix shows no number, so number is ignored here.
    if (severity == severity_none) return std::snprintf(buffer, size, "%s", prefixes[0]);
    // Severity is 1 to 4 by now, and those formats consume one int, which is what the cast
    // supplies.
    return std::snprintf(buffer, size, prefixes[severity], static_cast<int>(number));
}

}  // namespace textio
