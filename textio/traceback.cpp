// The traceback table.
#include "textio/traceback.h"

#include <cstring>

namespace textio {

namespace {

// Builds the call stack table in buffers the caller supplies. append_traceback writes the header,
// captures the program counters, has compose_traceback_row lay out each row in a local array
// through RowWriter, then copies it over whole. Routine, line and source are passed as not known,
// so those columns read "Unknown". Room for the overflow notice is held back from the header
// onwards.
constexpr std::size_t image_width = 17;
constexpr std::size_t routine_width = 17;
constexpr std::size_t line_width = 10;
constexpr const char* unknown = "Unknown";

// The frames one report can show: more than a 16384-byte buffer holds rows
// for, so that a deep stack ends with the overflow notice.
constexpr int most_frames = 256;

// Bytes past capacity are counted but not stored, so length() tells the full size wanted and a row
// that was cut can be detected at the end.
class RowWriter {
public:
    RowWriter(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
    void put(char c) {
        if (length_ < capacity_) out_[length_] = c;
        ++length_;
    }
    void put(const char* text, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) put(text[i]);
    }
    void blanks(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) put(' ');
    }
    // Left-aligned in a field of width, cut at width.
    void left(const char* text, std::size_t width) {
        // strnlen stops at width, so width - count below cannot wrap.
        std::size_t count = strnlen(text, width);
        put(text, count);
        blanks(width - count);
    }
    // Right-aligned in a field of width, cut at width.
    void right(const char* text, std::size_t width) {
        std::size_t count = strnlen(text, width);
        blanks(width - count);
        put(text, count);
    }
    std::size_t length() const { return length_; }

private:
    char* out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// Decimal digits of a line number, NUL-ended.
void decimal(std::int64_t value, char* text) {
    char digits[24];
    int count = 0;
    bool negative = value < 0;
    // Negating as unsigned also holds for the smallest int64, whose magnitude has no signed form.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Digits come out lowest first and are copied back reversed: 120 is stored as 0, 2, 1. The do
    // loop gives 0 its one digit.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *text++ = '-';
    while (count > 0) *text++ = digits[--count];
    *text = '\0';
}

// All or nothing: text that does not fit leaves buffer and used unchanged. Needs used <= capacity,
// or the subtraction wraps.
bool append(char* buffer, std::size_t& used, std::size_t capacity, const char* text, std::size_t count) {
    if (count > capacity - used) return false;
    std::memcpy(buffer + used, text, count);
    used += count;
    return true;
}

}  // namespace

std::size_t compose_traceback_row(const TracebackFrame& frame, char* out, std::size_t capacity) {
    RowWriter row(out, capacity);
    row.left(frame.image != nullptr ? frame.image : "", image_width);
    row.blanks(2);
    // Sixteen digits, highest first, with leading zeros: 0x401000 gives 0000000000401000.
    for (int shift = 60; shift >= 0; shift -= 4) row.put("0123456789ABCDEF"[(frame.pc >> shift) & 0xF]);
    row.blanks(2);
    row.left(frame.routine != nullptr ? frame.routine : unknown, routine_width);
    row.blanks(2);
    char line_text[24];
    if (frame.line != 0) {
        decimal(frame.line, line_text);
        row.right(line_text, line_width);
    } else {
        row.right(unknown, line_width);
    }
    row.blanks(2);
    const char* source = frame.source != nullptr ? frame.source : unknown;
    row.put(source, std::strlen(source));
    row.put('\n');
    return row.length() <= capacity ? row.length() : 0;
}

std::size_t append_traceback(char* buffer, std::size_t used, std::size_t capacity,
                             const platform::FaultContext* context) {
    const std::size_t overflow_length = sizeof traceback_overflow_notice - 1;
    auto overflow = [&] {
        append(buffer, used, capacity, traceback_overflow_notice, overflow_length);
        return used;
    };
    if (used > capacity) return used;
    // Checking for both together ensures that the notice still fits after the header.
    if (sizeof traceback_header - 1 + overflow_length > capacity - used) return overflow();
    append(buffer, used, capacity, traceback_header, sizeof traceback_header - 1);

    std::uintptr_t pcs[most_frames];
    int count = platform::capture_stack(context, pcs, most_frames);
    // The broken notice is shorter than the overflow notice, so the reserved room holds it.
    if (count < 0) {
        append(buffer, used, capacity, traceback_broken_notice, sizeof traceback_broken_notice - 1);
        return used;
    }
    for (int i = 0; i < count; ++i) {
        char image[64];
        platform::image_name_of(pcs[i], image, sizeof image);
        char row[256];
        std::size_t length = compose_traceback_row({image, pcs[i], nullptr, 0, nullptr}, row, sizeof row);
        // A row goes in only if the notice would still fit behind it. Each row here takes 76
        // bytes: 68 up to the source column, "Unknown" and the line feed.
        if (length + overflow_length > capacity - used) return overflow();
        append(buffer, used, capacity, row, length);
    }
    return used;
}

}  // namespace textio
