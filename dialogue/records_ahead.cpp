// The list and subfilter records shaped ahead (records_ahead.h).
#include "dialogue/records_ahead.h"

#include <atomic>
#include <span>
#include <type_traits>

#include "dialogue/shaped_records.h"
#include "dialogue/unit_statements.h"
#include "textio/output.h"

namespace dialogue {

namespace {

// The largest accepted design (N = 512) has 1,025 list records and, for
// M <= 512, at most 1 + M + 2N = 1,537 subfilter records. A design with
// more (M above 512 with N = 0) has its further records formatted by the
// program's thread.
constexpr std::int64_t slot_count = 1025 + 1537;

// Preallocated and never destroyed, like the level table: a worker still
// shaping while the process ends touches nothing the ending tears down.
struct AheadRecords {
    ShapedRecord slot[slot_count];
    // Slots [0, shaped) hold their statement's record (count 0: not shaped).
    std::atomic<std::int64_t> shaped;
    RecordShaper shaper;
    // The worker's next slot.
    std::int64_t next_shaped;
    // The program's thread's next statement.
    std::int64_t next_written;
};
static_assert(std::is_trivially_destructible_v<AheadRecords>);
AheadRecords ahead;

// A statement's slot on the worker; false when the slots are used up (the
// statements stop there).
bool take_slot() {
    if (ahead.next_shaped >= slot_count) return false;
    ahead.shaper.slot = &ahead.slot[ahead.next_shaped];
    return true;
}

void publish_slot() { ahead.shaped.store(++ahead.next_shaped, std::memory_order_release); }

int shape_list(void*, std::span<const textio::IoItem> items) {
    if (!take_slot()) return 1;
    shaper_target(ahead.shaper).list(&ahead.shaper, items);
    publish_slot();
    return 0;
}

int shape_formatted(void*, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    if (!take_slot()) return 1;
    shaper_target(ahead.shaper).formatted(&ahead.shaper, format, items);
    publish_slot();
    return 0;
}

// The next statement's shaped record, or null when the program's thread
// formats it itself.
const ShapedRecord* next_record() {
    const std::int64_t n = ahead.next_written++;
    if (n >= ahead.shaped.load(std::memory_order_acquire)) return nullptr;
    const ShapedRecord& record = ahead.slot[n];
    return record.count != 0 ? &record : nullptr;
}

int ahead_list(void* number, std::span<const textio::IoItem> items) {
    if (const ShapedRecord* record = next_record())
        return textio::write_shaped_record(*static_cast<const std::int32_t*>(number), record->bytes, record->count);
    return unit_target(*static_cast<const std::int32_t*>(number)).list(number, items);
}

int ahead_formatted(void* number, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    if (const ShapedRecord* record = next_record())
        return textio::write_shaped_record(*static_cast<const std::int32_t*>(number), record->bytes, record->count);
    return unit_target(*static_cast<const std::int32_t*>(number)).formatted(number, format, items);
}

}  // namespace

void reset_records_ahead() {
    ahead.shaped.store(0, std::memory_order_relaxed);
    ahead.next_shaped = 0;
    ahead.next_written = 0;
    open_shaper(ahead.shaper);
}

void shape_records_ahead(std::int32_t M, std::int32_t N, const design::TapTable& g) {
    const design::StatementTarget to{shape_list, shape_formatted, nullptr};
    if (design::write_list_records(to, M, N, g) == 0) design::write_subfilter_records(to, M, N, g);
}

design::StatementTarget ahead_target(const std::int32_t& number) {
    return design::StatementTarget{ahead_list, ahead_formatted, const_cast<std::int32_t*>(&number)};
}

}  // namespace dialogue
