// The list-directed READ of one numeric item: finding the value in
// free-form text over as many records as it takes, null values, slashes,
// repeat counts, the parenthesised form, quoted constants, and the
// conversion into a 4-byte integer or a 4-byte real.
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"
#include "textio/input.h"
#include "textio/format/messages.h"
#include "textio/format/text_to_number.h"
#include "textio/units.h"

namespace textio {
namespace {

// Holds a quoted constant: at most 2049 characters.
constexpr std::size_t value_buffer_size = 2050;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_logical_letter(char c) { return c == 'T' || c == 'F' || c == 't' || c == 'f'; }

// Ends a numeric, word or logical token.
bool ends_token(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')'; }

// The scan of one list-directed statement. Positions are offsets into the
// unit's record buffer, which a new record may move.
struct ListScan {
    Unit* unit;
    char* value_buffer;
    std::size_t position = 0;  // next byte of the record
    bool inside_parentheses = false;
    std::int32_t repeat_count = 0;
    bool repeat_seen = false;
    // the token found
    std::size_t token_start = 0;
    std::size_t token_length = 0;
    bool null_value = false;
    bool slash = false;
    bool integer_looking = false;
};

char* record(ListScan& scan) { return scan.unit->in.buffer; }
std::size_t record_end(ListScan& scan) { return scan.unit->in.record_end; }

// Skips blanks, tabs, CR and LF, reading further records as needed.
int skip_to_value(ListScan& scan) {
    for (;;) {
        const char* bytes = record(scan);
        std::size_t end = record_end(scan);
        while (scan.position < end) {
            char c = bytes[scan.position];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return 0;
            ++scan.position;
        }
        if (int error = read_record(*scan.unit)) return error;
        scan.position = scan.unit->in.position;
    }
}

// A quoted constant: copied into the value buffer, a doubled delimiter
// standing for one, going on into the next record when the line ends.
// A constant is no number, so a complete one is a conversion error.
int scan_quoted_constant(ListScan& scan) {
    char delimiter = record(scan)[scan.position++];
    std::size_t copied = 0;
    for (;;) {
        if (scan.position >= record_end(scan)) {
            if (read_record(*scan.unit) != 0) return message_list_syntax;
            scan.position = scan.unit->in.position;
            continue;
        }
        char c = record(scan)[scan.position++];
        if (c == delimiter) {
            if (scan.position < record_end(scan) && record(scan)[scan.position] == delimiter) {
                ++scan.position;
            } else {
                return message_conversion;
            }
        }
        if (copied == value_buffer_size - 1) return message_list_syntax;
        scan.value_buffer[copied++] = c;
    }
}

// A word token (INF, NAN(...) and the like) begins at start; it runs to a
// separator or a ")". A "(" ends it, except in a NaN word, whose group up to
// the next ")" belongs to it.
std::size_t word_token_end(ListScan& scan, std::size_t start, std::size_t letter_at) {
    const char* bytes = record(scan);
    std::size_t end = record_end(scan);
    bool nan_word = bytes[letter_at] == 'N' || bytes[letter_at] == 'n';
    std::size_t at = start;
    while (at < end && !ends_token(bytes[at])) {
        if (bytes[at] == '(') {
            if (!nan_word) break;
            while (at < end && bytes[at] != ')') ++at;
            if (at < end) ++at;  // the ")" closes the group
            break;
        }
        ++at;
    }
    return at;
}

// Scans the value at the current position (not blank, not at the record
// end). Sets the token, or the null or slash mark; returns 0 or an error.
int scan_value(ListScan& scan) {
    for (;;) {
        const char* bytes = record(scan);
        std::size_t end = record_end(scan);
        char c = bytes[scan.position];

        if (c == '/') {
            scan.slash = true;
            return 0;
        }
        if (c == ',') {
            ++scan.position;
            scan.null_value = true;
            return 0;
        }
        if (c == '\'' || c == '"') return scan_quoted_constant(scan);
        if (c == '(') {
            if (scan.inside_parentheses) return message_list_syntax;
            scan.inside_parentheses = true;
            ++scan.position;
            if (int error = skip_to_value(scan)) return error;
            continue;
        }
        if (c == ')') return message_list_syntax;
        if (is_logical_letter(c) ||
            (c == '.' && scan.position + 1 < end && is_logical_letter(bytes[scan.position + 1]))) {
            return message_conversion;
        }

        // A numeric token.
        std::size_t start = scan.position;
        bool digit_expected = true;
        bool sign_just_seen = false;
        bool point_seen = false;
        bool exponent_seen = false;
        std::size_t at = start;
        bool word = false;
        bool repeat = false;
        for (; at < end; ++at) {
            char b = bytes[at];
            if (is_digit(b)) {
                digit_expected = false;
                sign_just_seen = false;
            } else if (b == '+' || b == '-') {
                if (sign_just_seen) return message_list_syntax;
                sign_just_seen = true;
                digit_expected = true;
            } else if (b == '.') {
                if (point_seen) return message_list_syntax;
                point_seen = true;
            } else if (b == 'D' || b == 'E' || b == 'Q' || b == 'd' || b == 'e' || b == 'q') {
                if (exponent_seen || digit_expected) return message_list_syntax;
                exponent_seen = true;
            } else if (b == 'I' || b == 'N' || b == 'i' || b == 'n') {
                bool leading = at == start || (at == start + 1 && (bytes[start] == '+' || bytes[start] == '-'));
                if (!leading) return message_list_syntax;
                at = word_token_end(scan, at + 1, at);
                word = true;
                break;
            } else if (ends_token(b)) {
                break;
            } else if (b == '*') {
                repeat = true;
                break;
            } else {
                return message_list_syntax;
            }
        }

        if (repeat) {
            // A repeat count: r*value or r* (a null value).
            if (at == start || scan.repeat_seen) return message_list_syntax;
            if (digit_expected) return message_list_syntax;
            if (text_to_int32(bytes + start, at - start, &scan.repeat_count) != conversion_done)
                return message_conversion;
            scan.repeat_seen = true;
            scan.position = at + 1;
            if (scan.position >= end) {
                scan.null_value = true;
                return 0;
            }
            char next = bytes[scan.position];
            if (next == ' ' || next == '\t' || next == ',') {
                ++scan.position;
                scan.null_value = true;
                return 0;
            }
            // Counted down as a 32-bit register would: the most negative
            // count wraps to the most positive, and no count is used after
            // a statement's only item.
            scan.repeat_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(scan.repeat_count) - 1u);
            continue;
        }

        if (!word && digit_expected) return message_list_syntax;
        scan.token_start = start;
        scan.token_length = at - start;
        scan.integer_looking = word || (!point_seen && !exponent_seen);
        scan.position = at;
        return 0;
    }
}

// Converts the token and stores it into the variable.
int store_value(ListScan& scan, NumberKind kind, void* variable) {
    const char* token = record(scan) + scan.token_start;
    std::size_t length = scan.token_length;
    if (kind == NumberKind::int32) {
        std::int32_t value = 0;
        if (scan.integer_looking) {
            if (text_to_int32(token, length, &value) != conversion_done) return message_conversion;
        } else {
            double real = 0.0;
            if (text_to_real(token, length, 8, &real) != conversion_done) return message_conversion;
            // Truncated toward zero; out of range (NaN too) gives the
            // most negative integer, without error.
            if (real > -2147483649.0 && real < 2147483648.0) {
                value = static_cast<std::int32_t>(real);
            } else {
                value = INT32_MIN;
            }
        }
        std::memcpy(variable, &value, sizeof value);
        return 0;
    }
    float real = 0.0f;
    if (text_to_real(token, length, 4, &real) != conversion_done) return message_conversion;
    std::memcpy(variable, &real, sizeof real);
    return 0;
}

}  // namespace

int read_list_value(std::int32_t number, NumberKind kind, void* variable, bool error_return) {
    Unit* unit = nullptr;
    int error = acquire_unit(number, &unit);
    if (error != 0 || unit == nullptr) return end_statement(unit, error, error_return);
    unit->in.strip_all_cr = true;
    error = read_record(*unit);
    if (error != 0) {
        unit->in.strip_all_cr = false;
        return end_statement(unit, error, error_return);
    }
    char* value_buffer = static_cast<char*>(platform::allocate(value_buffer_size));
    if (value_buffer == nullptr) {
        unit->in.strip_all_cr = false;
        return end_statement(unit, message_no_memory, error_return);
    }

    ListScan scan{unit, value_buffer};
    scan.position = unit->in.position;
    error = skip_to_value(scan);
    if (error == 0) error = scan_value(scan);
    if (error == 0 && !scan.null_value && !scan.slash) error = store_value(scan, kind, variable);

    // The rest of the record, further values included, is discarded.
    unit->in.position = unit->in.record_end;
    platform::release(value_buffer);
    unit->in.strip_all_cr = false;
    return end_statement(unit, error, error_return);
}

}  // namespace textio
