// The list and subfilter records shaped ahead (records_ahead.h).
#include "dialogue/records_ahead.h"

#include <atomic>
#include <span>
#include <type_traits>

#include "dialogue/shaped_records.h"
#include "dialogue/unit_statements.h"
#include "platform/record_path.h"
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
    // Slots [0, shaped) hold their statement's record (count 0: not shaped);
    // the worker alone raises it, once per record.
    alignas(cache_line) std::atomic<std::int64_t> shaped;
    RecordShaper shaper;
    // The program's thread's: its next statement, and the count of shaped
    // slots it last read (the worker is usually far ahead, so the shared
    // count is read again only when the writing reaches it).
    alignas(cache_line) std::int64_t next_written;
    std::int64_t known_shaped;
};
static_assert(std::is_trivially_destructible_v<AheadRecords>);
AheadRecords ahead;

// On the worker: one statement into the next slot, then that slot
// published; 1 when the slots are used up (the statements stop there).
template <typename Statement>
int shape_next(Statement statement) {
    const std::int64_t n = ahead.shaped.load(std::memory_order_relaxed);
    if (n >= slot_count) return 1;
    ahead.shaper.slot = &ahead.slot[n];
    statement(shaper_target(ahead.shaper));
    ahead.shaped.store(n + 1, std::memory_order_release);
    return 0;
}

int shape_list(void*, std::span<const textio::IoItem> items) {
    return shape_next([&](const design::StatementTarget& to) { to.list(to.context, items); });
}

int shape_formatted(void*, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    return shape_next([&](const design::StatementTarget& to) { to.formatted(to.context, format, items); });
}

// On the program's thread: the next statement on the unit, its shaped
// record when that is ready, the statement on the unit otherwise.
template <typename Statement>
RRC_RECORD_PATH int write_next(void* number, Statement statement) {
    const std::int32_t& unit = *static_cast<const std::int32_t*>(number);
    const std::int64_t n = ahead.next_written++;
    if (n >= ahead.known_shaped) ahead.known_shaped = ahead.shaped.load(std::memory_order_acquire);
    if (n + 1 < ahead.known_shaped) fetch_ahead(ahead.slot[n + 1]);
    if (n < ahead.known_shaped && ahead.slot[n].count != 0)
        return write_own_copy(unit, ahead.slot[n]);
    return statement(unit_target(unit));
}

RRC_RECORD_PATH int ahead_list(void* number, std::span<const textio::IoItem> items) {
    return write_next(number, [&](const design::StatementTarget& to) { return to.list(to.context, items); });
}

RRC_RECORD_PATH int ahead_formatted(void* number, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    return write_next(number,
                      [&](const design::StatementTarget& to) { return to.formatted(to.context, format, items); });
}

}  // namespace

void reset_records_ahead() {
    ahead.shaped.store(0, std::memory_order_relaxed);
    ahead.next_written = 0;
    ahead.known_shaped = 0;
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
