// The records of the three files, from one pipeline. One worker shapes them
// in file order into slots of bytes (record_pipeline.h): the list records,
// the subfilter records, then the response records as it computes their
// levels. The program's thread writes every record in order, one write
// each, as the same statement on its unit: from its slot when the record is
// shaped, or formatted there and then when it is not (one the worker has
// not reached, one beyond the slots, a statement that is not one record, or
// every one when no worker runs). The bytes are the same either way: a
// record depends only on its items, and a level only on its point.
//
// The levels take about as long as the writing, so the program's thread
// shares them. The response points are cut into chunks that both threads
// claim in ascending order from one counter. When the writing reaches a
// chunk no one has claimed, the program's thread claims it and writes its
// records as it computes them; when it reaches one the worker is computing,
// it computes the next unclaimed chunk meanwhile, or waits when none is
// left. The worker never waits for anything, so neither thread can wait
// for ever.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "design/pulse_math.h"
#include "design/response_math.h"
#include "dialogue/phases.h"
#include "dialogue/record_pipeline.h"
#include "dialogue/unit_statements.h"
#include "platform/platform.h"
#include "textio/format/record_writer.h"

namespace dialogue {

namespace {

using design::LevelScratch;

// ---- shaping a statement into a slot -----------------------------------------

// Anything but a single record that fits its slot: the writer runs that
// statement on the unit.
constexpr int not_shaped = 66;

void* never_grow(void*, std::size_t) { return nullptr; }

int fill_slot(void* context, const char* bytes, std::size_t count) {
    RecordShaper& shaper = *static_cast<RecordShaper*>(context);
    ShapedRecord& slot = *shaper.slot;
    if (slot.count != 0 || count == 0 || count > ShapedRecord::capacity) return not_shaped;
    // A record left open (a prompt's) comes without its terminator: the
    // unit would go on in the same line, which a slot cannot.
    const std::size_t length = std::max(shaper.out.position, shaper.out.high_water);
    if (count != length + static_cast<std::size_t>(shaper.out.terminator_length)) return not_shaped;
    std::memcpy(slot.bytes, bytes, count);
    slot.count = static_cast<std::uint8_t>(count);
    return 0;
}

int shape_list(void* context, std::span<const textio::IoItem> items) {
    RecordShaper& shaper = *static_cast<RecordShaper*>(context);
    shaper.slot->count = 0;
    textio::begin_output_statement(shaper.out, textio::StatementKind::list_directed);
    int error = 0;
    for (const textio::IoItem& item : items) {
        error = textio::place_list_item(shaper.out, item);
        if (error != 0 || item.last) break;
    }
    shaper.out.statement = textio::StatementKind::none;
    if (error != 0) shaper.slot->count = 0;
    return error;
}

// As a unit runs a formatted statement: the program up to its first data
// edit descriptor, then item by item. Shaped only when the last item ends
// the program with one whole record (no record left open behind it).
int shape_formatted(void* context, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    RecordShaper& shaper = *static_cast<RecordShaper*>(context);
    shaper.slot->count = 0;
    textio::begin_output_statement(shaper.out, textio::StatementKind::formatted);
    shaper.out.format = format;
    bool finished = false;
    int error = textio::run_format(shaper.out, true, &finished);
    for (std::size_t n = 0; error == 0 && n < items.size(); ++n) {
        if (finished) error = not_shaped;  // items the program has no place for
        else error = textio::place_formatted_item(shaper.out, items[n], &finished);
    }
    if (error == 0 && !finished) error = not_shaped;
    shaper.out.statement = textio::StatementKind::none;
    if (error != 0) shaper.slot->count = 0;
    return error;
}

// ---- the run's records -------------------------------------------------------

// The largest design the dialogue accepts has N = max_product taps a side:
// 2N + 1 list records and, as M <= N when L >= 1, at most 1 + M + 2N
// subfilter records (the header, a separator per subfilter and 2L lines
// each), and a response grid of 5 (2N + 1) + 1 points (response_grid).
// Further records (M above max_product with L = 0, or L negative) have no
// slot, and the program's thread formats them.
static_assert(max_product <= design::max_tap_index);
constexpr std::int64_t max_list_records = 2 * max_product + 1;
constexpr std::int64_t max_subfilter_records = 1 + 3 * max_product;
constexpr std::int64_t ahead_slots = max_list_records + max_subfilter_records;
constexpr std::int64_t max_points = 5 * max_list_records + 1;
constexpr std::int64_t chunk_points = 32;
constexpr std::int64_t max_chunks = (max_points + chunk_points - 1) / chunk_points;

// What a chunk's mark says.
constexpr std::uint32_t chunk_pending = 0;
constexpr std::uint32_t chunk_levels = 1;  // its levels are stored
constexpr std::uint32_t chunk_shaped = 2;  // and its records are shaped

// Preallocated and never destroyed: a worker still shaping when an error or
// a control event ends the process touches nothing the ending tears down.
struct Pipeline {
    ShapedRecord ahead[ahead_slots];  // the list records, then the subfilter records
    ShapedRecord response[max_points];
    float F[max_points];
    double level[max_points];
    // Raised by the worker alone, once per list or subfilter record shaped.
    alignas(cache_line) std::atomic<std::int64_t> ahead_shaped;
    alignas(cache_line) std::atomic<std::int64_t> next_chunk;
    std::atomic<std::uint32_t> ready[max_chunks];
    LevelScratch scratch[2];  // the program's thread's, the worker's
    RecordShaper shaper[2];
    // The program's thread's own: its next list or subfilter statement, and
    // the count of shaped ones it last read.
    alignas(cache_line) std::int64_t ahead_written;
    std::int64_t ahead_known;
    // The design, set before the worker starts and read by both threads:
    // on lines of its own.
    alignas(cache_line) const design::TapTable* g;
    std::int32_t M, N;
    double T, Md;
    float DF;
    std::int64_t NF, points, chunks;  // the grid, the points in the table, their chunks
    // Point n's level is relative to the last point at or before n with
    // F = 0; F starts at 0 and a sum that has left 0 never comes back, so
    // those are the first zero_points points (one, unless DF is 0).
    std::int64_t zero_points;
};
static_assert(std::is_trivially_destructible_v<Pipeline>);
Pipeline run;
platform::Thread worker;

std::int64_t chunk_end(std::int64_t c) { return std::min((c + 1) * chunk_points, run.points); }
std::int64_t reference_point(std::int64_t n) { return std::min(n, run.zero_points - 1); }
double relative_level(std::int64_t n) { return run.level[n] - run.level[reference_point(n)]; }

// On the worker: one list or subfilter statement into the next slot, then
// that slot published; 1 when the slots are used up (the statements stop).
template <typename Statement>
int shape_ahead(Statement statement) {
    const std::int64_t n = run.ahead_shaped.load(std::memory_order_relaxed);
    if (n >= ahead_slots) return 1;
    run.shaper[1].slot = &run.ahead[n];
    statement(shaper_target(run.shaper[1]));
    run.ahead_shaped.store(n + 1, std::memory_order_release);
    return 0;
}

// The levels of chunk c and, when its reference level is known, its records.
void compute_chunk(std::int64_t c, LevelScratch& scratch, RecordShaper& shaper) {
    const std::int64_t begin = c * chunk_points, end = chunk_end(c);
    design::levels_at(&run.F[begin], &run.level[begin], end - begin, run.T, run.Md, run.N, run.g->centre(), scratch);
    const std::int64_t r = reference_point(end - 1);
    bool shaped = r >= begin || run.ready[r / chunk_points].load(std::memory_order_acquire) != chunk_pending;
    for (std::int64_t n = begin; shaped && n < end; ++n) {
        shaper.slot = &run.response[n];
        design::write_response_record(shaper_target(shaper), run.F[n], relative_level(n));
    }
    run.ready[c].store(shaped ? chunk_shaped : chunk_levels, std::memory_order_release);
}

void run_worker(void*) {
    platform::set_floating_point_mode();
    const design::StatementTarget ahead{
        [](void*, std::span<const textio::IoItem> items) {
            return shape_ahead([&](const design::StatementTarget& to) { to.list(to.context, items); });
        },
        [](void*, textio::FormatProgram format, std::span<const textio::IoItem> items) {
            return shape_ahead([&](const design::StatementTarget& to) { to.formatted(to.context, format, items); });
        },
        nullptr};
    if (design::write_list_records(ahead, run.M, run.N, *run.g) == 0)
        design::write_subfilter_records(ahead, run.M, run.N, *run.g);
    for (std::int64_t c; (c = run.next_chunk.fetch_add(1, std::memory_order_relaxed)) < run.chunks;)
        compute_chunk(c, run.scratch[1], run.shaper[1]);
}

// Hands a shaped record to the unit from the writing thread's own copy, on
// its stack: the system copies bytes another thread has just written far
// more slowly than the same bytes from the caller's own cache.
int write_own_copy(std::int32_t unit, const ShapedRecord& record) {
    const ShapedRecord own = record;
    return textio::write_shaped_record(unit, own.bytes, own.count);
}

// On the program's thread: the next list or subfilter statement on the
// unit, from its slot when it is shaped.
template <typename Statement>
int write_ahead(void* number, Statement statement) {
    const std::int32_t unit = *static_cast<const std::int32_t*>(number);
    const std::int64_t n = run.ahead_written++;
    if (n >= run.ahead_known) run.ahead_known = run.ahead_shaped.load(std::memory_order_acquire);
    if (n < run.ahead_known && run.ahead[n].count != 0) return write_own_copy(unit, run.ahead[n]);
    return statement(unit_target(unit));
}

design::StatementTarget ahead_target(const std::int32_t& unit) {
    return design::StatementTarget{
        [](void* number, std::span<const textio::IoItem> items) {
            return write_ahead(number, [&](const design::StatementTarget& to) { return to.list(to.context, items); });
        },
        [](void* number, textio::FormatProgram format, std::span<const textio::IoItem> items) {
            return write_ahead(number, [&](const design::StatementTarget& to) {
                return to.formatted(to.context, format, items);
            });
        },
        const_cast<std::int32_t*>(&unit)};
}

bool write_point(float F, double relative) {
    return design::write_response_record(unit_target(response_unit), F, relative) == 0;
}

// The records of the points in the table, in order; false when a write fails.
bool write_table_points() {
    for (std::int64_t c = 0; c < run.chunks; ++c) {
        while (run.ready[c].load(std::memory_order_acquire) == chunk_pending) {
            const std::int64_t k = run.next_chunk.fetch_add(1, std::memory_order_relaxed);
            if (k == c) {
                // Our own: each record as soon as its level is known.
                for (std::int64_t n = c * chunk_points; n < chunk_end(c); n += design::levels_side_by_side) {
                    const std::int64_t end = std::min(n + design::levels_side_by_side, chunk_end(c));
                    design::levels_at(&run.F[n], &run.level[n], end - n, run.T, run.Md, run.N, run.g->centre(),
                                      run.scratch[0]);
                    for (std::int64_t m = n; m < end; ++m)
                        if (!write_point(run.F[m], relative_level(m))) return false;
                }
                break;
            }
            if (k < run.chunks) {
                compute_chunk(k, run.scratch[0], run.shaper[0]);  // a later one, while the worker ends c
            } else {
                // The worker ends chunk c within one chunk's time. Polled,
                // not std::atomic::wait: the C++ library of the Windows
                // build emulates that wait with a lock and a condition and
                // was seen to miss the wake-up.
                while (run.ready[c].load(std::memory_order_acquire) == chunk_pending) platform::yield_processor();
            }
        }
        const std::uint32_t mark = run.ready[c].load(std::memory_order_acquire);
        for (std::int64_t n = c * chunk_points; mark != chunk_pending && n < chunk_end(c); ++n) {
            const bool ok = mark == chunk_shaped && run.response[n].count != 0
                                ? write_own_copy(response_unit, run.response[n]) == 0
                                : write_point(run.F[n], relative_level(n));
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace

void start_records(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g, int threads) {
    const design::ResponseGrid grid = design::response_grid(FS, M, N);
    run.g = &g;
    run.M = M;
    run.N = N;
    run.T = T;
    run.Md = design::real_M(M);
    run.DF = grid.DF;
    run.NF = grid.NF;
    run.points = std::clamp<std::int64_t>(grid.NF, 0, max_points);
    run.chunks = (run.points + chunk_points - 1) / chunk_points;
    float F = 0.0f;
    run.zero_points = 0;
    for (std::int64_t n = 0; n < run.points; ++n) {
        run.F[n] = F;
        if (F == 0.0f) run.zero_points = n + 1;
        F = F + grid.DF;
    }
    for (std::int64_t c = 0; c < run.chunks; ++c) run.ready[c].store(chunk_pending, std::memory_order_relaxed);
    run.next_chunk.store(0, std::memory_order_relaxed);
    run.ahead_shaped.store(0, std::memory_order_relaxed);
    run.ahead_written = 0;
    run.ahead_known = 0;
    for (RecordShaper& shaper : run.shaper) open_shaper(shaper);
    // Without a second thread (no memory for its stack, a process limit)
    // the program's thread formats every record itself. A design of one
    // chunk is over before a thread would have started.
    if (threads > 1 && run.chunks > 1) platform::start_thread(&worker, run_worker, nullptr);
}

void write_pulse_list(std::int32_t M, std::int32_t N, const design::TapTable& g) {
    design::write_list_records(ahead_target(list_unit), M, N, g);
}

void write_subfilters(std::int32_t M, std::int32_t N, const design::TapTable& g) {
    design::write_subfilter_records(ahead_target(subfilter_unit), M, N, g);
}

void write_response() {
    if (write_table_points() && run.NF > run.points) {
        // Beyond the table (a grid longer than an accepted design's): each
        // level in turn, relative to the last point at F = 0 so far.
        double reference = run.level[run.zero_points - 1];
        float F = run.F[run.points - 1] + run.DF;
        for (std::int64_t n = run.points; n < run.NF; ++n, F = F + run.DF) {
            const double level = design::level_at(F, run.T, run.Md, run.N, run.g->centre());
            if (F == 0.0f) reference = level;
            if (!write_point(F, level - reference)) break;
        }
    }
    platform::join_thread(&worker);
}

void open_shaper(RecordShaper& shaper) {
    shaper.out = textio::OutputState{};
    shaper.out.buffer = shaper.record;
    shaper.out.capacity = sizeof shaper.record;
    shaper.out.reallocate = never_grow;
    shaper.out.sink = textio::RecordSink{fill_slot, &shaper};
    shaper.slot = nullptr;
}

design::StatementTarget shaper_target(RecordShaper& shaper) {
    return design::StatementTarget{shape_list, shape_formatted, &shaper};
}

}  // namespace dialogue
