// Records shaped ahead of their write: a statement target that runs each
// statement through the record writers into a fixed slot of bytes instead
// of a unit, so that a thread other than the writing one can format the
// records, and the writing thread hands each slot to its unit with
// textio::write_shaped_record. No heap memory, no lock, no system call.
// The pipeline of the three files (record_pipeline.cpp) is built on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "design/file_records.h"
#include "textio/output.h"

namespace dialogue {

// The size of a cache line (x86-64 and the common ARM cores): data that
// one thread writes for every record is kept on lines of its own, so that
// the other thread's reads near it do not miss each time.
inline constexpr std::size_t cache_line = 64;

// One statement's record, terminator included. A response record is 41
// bytes (a 15- and a 24-character field and CR LF), a list record 50 (two
// 24-character fields) and a coefficient line 39; 63 leave room, and with
// the count a record fills one cache line, so that the writing thread
// meets one line per record that the other thread shaped, not two.
struct alignas(cache_line) ShapedRecord {
    static constexpr std::size_t capacity = cache_line - 1;
    char bytes[capacity];
    std::uint8_t count;  // 0: not shaped (a statement of several records, or too long)
};
static_assert(sizeof(ShapedRecord) == cache_line);

// The record state of one shaping thread: a fixed record buffer that never
// grows (a record that needs more fails the statement) and the slot the
// statement under way fills.
struct alignas(cache_line) RecordShaper {
    char record[160];
    textio::OutputState out;
    ShapedRecord* slot;
};

// Prepares a shaper (its record state as a unit's: line width 80, CR LF).
void open_shaper(RecordShaper& shaper);

// The target whose list and formatted statements fill *shaper.slot; a
// statement gives a nonzero error when its bytes are not exactly one record
// that fits.
design::StatementTarget shaper_target(RecordShaper& shaper);

}  // namespace dialogue
