// Records shaped ahead of their write: a statement target that runs each
// list-directed statement through the record writers into a fixed slot of
// bytes instead of a unit, so that a thread other than the writing one can
// format records, and the writing thread hands each slot to its unit with
// textio::write_shaped_record. No heap memory, no lock, no system call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "design/file_records.h"
#include "textio/output.h"
#include "textio/output_record.h"

namespace dialogue {

// The size of a cache line (x86-64 and the common ARM cores): data that
// one thread writes for every record is kept on lines of its own, so that
// the other thread's reads near it do not miss each time.
inline constexpr std::size_t cache_line = 64;

// One statement's record, terminator included. A response record is 41
// bytes (a 15- and a 24-character field and CR LF), a list record 50 (two
// 24-character fields) and a coefficient line 39; 63 leave room, and with
// the count a record fills one cache line: the writing thread, which reads
// what another thread shaped, meets one line per record, not two.
struct alignas(cache_line) ShapedRecord {
    static constexpr std::size_t capacity = cache_line - 1;
    char bytes[capacity];
    std::uint8_t count;  // 0: not shaped (a statement of several records, or too long)
};
static_assert(sizeof(ShapedRecord) == cache_line);

// Hands a shaped record to the unit's file from the writing thread's own
// copy, on its stack (one cache line, copied in two moves). The system's
// copy of a record straight from the slot another thread wrote was measured
// here at about four times its copy of the same bytes from the writing
// thread's own memory (0.15 us more a record, a millisecond over the
// largest run), also when the bytes had just been read.
inline int write_own_copy(std::int32_t unit, const ShapedRecord& record) {
    const ShapedRecord own = record;
    return textio::write_shaped_record(unit, own.bytes, own.count);
}

// Asks for record's line ahead of its write: it was shaped on the other
// core, and its bytes are on their way while the write before it runs.
inline void fetch_ahead(const ShapedRecord& record) { __builtin_prefetch(&record); }

// The record state of one shaping thread: a fixed record buffer that never
// grows (a record that needs more fails the statement) and the slot the
// statement under way fills. Written for every record by the thread that
// shapes: on lines of its own.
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
