// The output record being built and the output statement under way, apart
// from any unit: the record writers shape the bytes here and hand each
// finished record to a sink (a unit's file, or a byte buffer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/format/format_program.h"

namespace textio {

// List-directed records wrap at 80 characters.
inline constexpr int default_line_width = 80;

enum class LastItemKind { none, text, number };
enum class StatementKind { none, formatted, list_directed };

// Takes each finished record, terminator included; 0 or an error number,
// which the statement returns.
struct RecordSink {
    int (*put)(void* context, const char* bytes, std::size_t count) = nullptr;
    void* context = nullptr;
};

struct OutputState {
    char* buffer = nullptr;  // grows, never shrinks
    std::size_t capacity = 0;
    std::size_t position = 0;    // where the next character goes
    std::size_t high_water = 0;  // furthest position reached in this record
    bool suppress_terminator = false;
    char terminator[2] = {'\r', '\n'};
    int terminator_length = 2;
    // list-directed fields
    int line_width = default_line_width;
    bool fresh_record = true;
    LastItemKind last_item = LastItemKind::none;
    // the statement under way
    StatementKind statement = StatementKind::none;
    bool error_return = false;
    FormatProgram format;
    std::size_t next_entry = 0;
    std::size_t reversion_point = 0;
    std::int32_t repeat_left = 0;
    // where the buffer's memory comes from (realloc's contract), and where
    // finished records go
    void* (*reallocate)(void* block, std::size_t size) = nullptr;
    RecordSink sink;
};

}  // namespace textio
