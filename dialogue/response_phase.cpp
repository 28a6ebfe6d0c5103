// The frequency response phase: the level in decibels relative to the level
// at zero frequency, one record per point of the grid, on unit 11.
//
// The worker begins with the list and subfilter records (records_ahead.h),
// which the program's thread writes first, and then turns to the levels.
//
// The points are independent of each other, so both cores compute levels:
// the points are cut into chunks, which the program's thread and one worker
// thread claim in ascending order from a shared counter. The worker starts
// as soon as the taps are known (start_response_levels), so that it
// computes behind the list and subfilter writes. Whoever computes a chunk
// also shapes its records (dialogue/shaped_records.h), so that the
// program's thread mostly just writes them. The program's thread alone
// writes the records, in order, one write per record, each as the same
// list-directed statement on the unit, shaped or not: a record as soon as
// its level is ready (for a chunk it computes itself, after each few points
// computed side by side; for a chunk already computed, after its mark).
// When it reaches a chunk the worker is still computing, it takes on a
// later one meanwhile only if the worker, at its pace so far, would still
// be computing once the rest were written (worker_needs_help); otherwise it
// waits, since its writing is then the longer path. The worker never waits
// for anything, so the program's thread, which waits only for a chunk the
// worker has claimed, cannot deadlock. Without a
// worker (one that cannot be started) the program's thread claims every
// chunk itself and the bytes are the same: each level depends only on its
// point, and each record only on its level and its reference's.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "design/file_records.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "dialogue/phases.h"
#include "dialogue/records_ahead.h"
#include "dialogue/response_phase.h"
#include "dialogue/shaped_records.h"
#include "dialogue/unit_statements.h"
#include "platform/platform.h"
#include "platform/record_path.h"
#include "textio/output.h"

namespace dialogue {

using design::LevelScratch;
using design::ResponseGrid;

namespace {

// The grid of an accepted design has at most 5 NTAPS + 1 = 5126 points
// (NTAPS = 2 * 512 + 1).
constexpr std::int64_t max_points = design::max_response_points;
constexpr std::int64_t chunk_points = 32;
constexpr std::int64_t max_chunks = (max_points + chunk_points - 1) / chunk_points;

// What a chunk's ready mark says.
constexpr std::uint32_t chunk_pending = 0;
constexpr std::uint32_t chunk_levels = 1;  // its levels are stored
constexpr std::uint32_t chunk_shaped = 2;  // and its records are shaped

// The run's shared state, preallocated and never destroyed: a worker still
// computing when a severe error or a control event ends the process touches
// nothing that the ending tears down.
struct LevelTable {
    float F[max_points];
    double level[max_points];
    // The records as written, shaped by the thread that computed the chunk.
    ShapedRecord record[max_points];
    // Claimed and marked once per chunk by either thread.
    alignas(cache_line) std::atomic<std::int64_t> next_chunk;
    std::atomic<std::uint32_t> ready[max_chunks];
    std::atomic<bool> stop;
    LevelScratch scratch[2];  // the program's thread's, the worker's
    RecordShaper shaper[2];   // each on lines of its own
    // The design, read for every record and set before the worker starts.
    alignas(cache_line) const double* g;  // g(0)
    const design::TapTable* taps;
    std::int32_t M;
    double T;
    double Md;
    std::int32_t N;
    std::int64_t NF;
    std::int64_t chunks;
    // Point n's level is relative to the last point at or before n with
    // F = 0. F starts at 0 and grows by DF, and a sum that has left 0 never
    // comes back to it, so those points are the first zero_points ones (one,
    // unless the grid stands still).
    std::int64_t zero_points;
    // F and zero_points are filled once (fill_grid), by the worker after
    // the records ahead or by the program's thread if it needs them first,
    // so that the program's thread does not touch F's pages before it
    // writes the response.
    float DF;
    std::atomic<int> grid_state;
};
static_assert(std::is_trivially_destructible_v<LevelTable>);
LevelTable table;

std::int64_t chunk_end(std::int64_t c) {
    const std::int64_t end = (c + 1) * chunk_points;
    return end < table.NF ? end : table.NF;
}

// What grid_state says.
constexpr int grid_empty = 0;
constexpr int grid_filling = 1;
constexpr int grid_filled = 2;

// The points' frequencies, F(0) = 0 and each the one before plus DF in
// single precision, and the count of those at zero. The first thread to
// come fills them; the other waits, for moments, until they are filled.
void fill_grid() {
    int state = grid_empty;
    if (table.grid_state.compare_exchange_strong(state, grid_filling, std::memory_order_acquire)) {
        float F = 0.0f;
        table.zero_points = 0;
        for (std::int64_t n = 0; n < table.NF; ++n) {
            table.F[n] = F;
            if (F == 0.0f) table.zero_points = n + 1;
            F = F + table.DF;
        }
        table.grid_state.store(grid_filled, std::memory_order_release);
        return;
    }
    while (table.grid_state.load(std::memory_order_acquire) != grid_filled) platform::yield_processor();
}

// The level of point n as written: relative to its reference point's.
std::int64_t reference_point(std::int64_t n) { return n < table.zero_points ? n : table.zero_points - 1; }

double relative_level(std::int64_t n) { return table.level[n] - table.level[reference_point(n)]; }

// Shapes the records of chunk c (its levels stored); false when a
// reference level is not known yet, and the writer shapes them itself.
bool shape_chunk(std::int64_t c, RecordShaper& shaper) {
    const design::StatementTarget to = shaper_target(shaper);
    for (std::int64_t n = c * chunk_points; n < chunk_end(c); ++n) {
        const std::int64_t r = reference_point(n);
        if (r / chunk_points != c && table.ready[r / chunk_points].load(std::memory_order_acquire) == chunk_pending)
            return false;
        shaper.slot = &table.record[n];
        design::write_response_record(to, table.F[n], relative_level(n));
    }
    return true;
}

// The levels of chunk c and, when they can be, its records.
void compute_chunk(std::int64_t c, LevelScratch& scratch, RecordShaper& shaper) {
    const std::int64_t begin = c * chunk_points;
    design::levels_at(&table.F[begin], &table.level[begin], chunk_end(c) - begin, table.T, table.Md, table.N, table.g,
                      scratch);
    table.ready[c].store(shape_chunk(c, shaper) ? chunk_shaped : chunk_levels, std::memory_order_release);
}

void run_worker(void*) {
    platform::set_floating_point_mode();
    // First the records the program's thread writes first.
    shape_records_ahead(table.M, table.N, *table.taps);
    fill_grid();
    while (!table.stop.load(std::memory_order_relaxed)) {
        const std::int64_t c = table.next_chunk.fetch_add(1, std::memory_order_relaxed);
        if (c >= table.chunks) return;
        compute_chunk(c, table.scratch[1], table.shaper[1]);
    }
}

// One record: F and the level relative to the reference. Gives false when
// the write fails.
bool write_record(float F, double relative_level) {
    return design::write_response_record(unit_target(response_unit), F, relative_level) == 0;
}

// Point n's record, shaped or from its items: the same statement either way.
RRC_RECORD_PATH bool write_point(std::int64_t n, bool shaped) {
    const ShapedRecord& record = table.record[n];
    if (shaped && record.count != 0) return write_own_copy(response_unit, record) == 0;
    return write_record(table.F[n], relative_level(n));
}

// The records of a computed chunk, shaped or from their items. Kept out
// of write_records, beside the rest of the record path.
[[gnu::noinline]] RRC_RECORD_PATH bool write_chunk(std::int64_t c, bool shaped) {
    for (std::int64_t n = c * chunk_points; n < chunk_end(c); ++n) {
        if (n + 1 < chunk_end(c)) fetch_ahead(table.record[n + 1]);
        if (!write_point(n, shaped)) return false;
    }
    return true;
}

// The worker's pace against the program's thread's writing, taken when the
// writing first catches up with the worker: the chunks the worker finished
// while the program's thread wrote so many records.
struct Pace {
    std::int64_t claimed_at_start = 0;  // chunks claimed before the writing began
    bool known = false;
    std::int64_t worker_chunks = 0;
    std::int64_t records = 0;
    std::int64_t last_wait = -2;  // the last chunk waited for
};

// Whether the program's thread should take on a later chunk while the
// worker finishes chunk c, rather than wait. Only when the worker, at its
// pace so far, would still be computing after the program's thread had
// written all the rest: then sharing the chunks ends the run sooner. When
// the worker would finish first, a chunk taken on here only lengthens the
// program's thread, then the longer path. Waiting for two chunks in a row
// shows the worker slower than the writing whatever its earlier pace (it
// computes chunk c + 1 while chunk c is written): then it always helps.
bool worker_needs_help(std::int64_t c, Pace& pace) {
    if (pace.last_wait == c - 1) return true;
    const std::int64_t claimed = table.next_chunk.load(std::memory_order_relaxed);
    if (!pace.known) {
        pace.known = true;
        pace.worker_chunks = claimed - pace.claimed_at_start - 1;  // the one under way not counted
        pace.records = c * chunk_points;
    }
    if (pace.worker_chunks <= 0 || pace.records <= 0) return true;
    const std::int64_t unclaimed = table.chunks - claimed;
    const std::int64_t records_left = (table.chunks - c) * chunk_points;
    // unclaimed / (worker_chunks / records) > records_left, in integers.
    return unclaimed * pace.records > records_left * pace.worker_chunks;
}

// Writes every record in order, computing chunks as they are claimed.
void write_records() {
    fill_grid();
    Pace pace;
    pace.claimed_at_start = table.next_chunk.load(std::memory_order_relaxed);
    for (std::int64_t c = 0; c < table.chunks; ++c) {
        while (table.ready[c].load(std::memory_order_acquire) == chunk_pending) {
            if (table.next_chunk.load(std::memory_order_relaxed) > c && !worker_needs_help(c, pace)) {
                // The worker has chunk c and finishes it within one chunk's
                // time, and the rest before this thread's writing ends.
                pace.last_wait = c;
                while (table.ready[c].load(std::memory_order_acquire) == chunk_pending) platform::yield_processor();
                break;
            }
            const std::int64_t k = table.next_chunk.fetch_add(1, std::memory_order_relaxed);
            if (k == c) {
                // Our own next chunk: the records go out as their levels are
                // ready, a few points at a time.
                for (std::int64_t n = c * chunk_points; n < chunk_end(c); n += design::levels_side_by_side) {
                    const std::int64_t end = std::min(n + design::levels_side_by_side, chunk_end(c));
                    design::levels_at(&table.F[n], &table.level[n], end - n, table.T, table.Md, table.N, table.g,
                                      table.scratch[0]);
                    for (std::int64_t m = n; m < end; ++m) {
                        if (!write_point(m, false)) return;
                    }
                }
                break;
            }
            if (k < table.chunks) {
                // A later chunk, while the worker finishes chunk c.
                compute_chunk(k, table.scratch[0], table.shaper[0]);
            } else {
                // The worker has chunk c and finishes it within one chunk's
                // time. Polled, not std::atomic::wait: the C++ library of the
                // Windows build emulates that wait with a lock and a condition
                // and was seen to miss the wake-up, hanging the run.
                while (table.ready[c].load(std::memory_order_acquire) == chunk_pending) platform::yield_processor();
            }
        }
        const std::uint32_t mark = table.ready[c].load(std::memory_order_acquire);
        if (mark != chunk_pending && !write_chunk(c, mark == chunk_shaped)) return;
    }
}

// More points than an accepted design can have: one level after the other.
void write_records_one_by_one(const ResponseGrid& grid, double T, double Md, std::int32_t N, const double* g) {
    design::LevelReference reference;
    float F = 0.0f;
    for (std::int64_t n = 0; n < grid.NF; ++n) {
        if (!write_record(F, reference.relative(F, design::level_at(F, T, Md, N, g)))) return;
        F = F + grid.DF;
    }
}

// The levels' state between start_response_levels and write_response.
enum class Levels { idle, one_by_one, table };
Levels levels = Levels::idle;
ResponseGrid one_by_one_grid;
platform::Thread worker;

}  // namespace

void start_response_levels(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g) {
    start_response_levels_threads(FS, T, M, N, g, 2);
}

void start_response_levels_threads(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g,
                                   int threads) {
    const ResponseGrid grid = design::response_grid(FS, M, N);
    reset_records_ahead();
    levels = Levels::idle;
    if (grid.NF < 1) return;
    if (grid.NF > max_points) {
        one_by_one_grid = grid;
        levels = Levels::one_by_one;
        return;
    }
    table.g = g.centre();
    table.taps = &g;
    table.M = M;
    table.T = T;
    table.Md = design::real_M(M);
    table.N = N;
    table.NF = grid.NF;
    table.chunks = (grid.NF + chunk_points - 1) / chunk_points;
    table.DF = grid.DF;
    table.grid_state.store(grid_empty, std::memory_order_relaxed);
    for (RecordShaper& shaper : table.shaper) open_shaper(shaper);
    for (std::int64_t c = 0; c < table.chunks; ++c) table.ready[c].store(0, std::memory_order_relaxed);
    table.stop.store(false, std::memory_order_relaxed);
    table.next_chunk.store(0, std::memory_order_relaxed);
    levels = Levels::table;

    // Without a second thread (no memory for its stack, a process limit)
    // the program's thread computes every level when it writes them.
    // The worker takes no lock and no heap memory: the event thread may run
    // it (platform::start_interruptible_thread).
    if (threads > 1 && table.chunks > 1) platform::start_interruptible_thread(&worker, run_worker, nullptr);
}

void write_response(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g) {
    write_response_threads(FS, T, M, N, g, 2);
}

void write_response_threads(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g,
                            int threads) {
    if (levels == Levels::idle) start_response_levels_threads(FS, T, M, N, g, threads);
    const Levels started = levels;
    levels = Levels::idle;
    if (started == Levels::one_by_one) {
        write_records_one_by_one(one_by_one_grid, T, design::real_M(M), N, g.centre());
    } else if (started == Levels::table) {
        write_records();
        table.stop.store(true, std::memory_order_relaxed);
        platform::join_thread(&worker);
    }
}

}  // namespace dialogue
