// The frequency response phase: the level in decibels relative to the level
// at zero frequency, one record per point of the grid, on unit 11.
//
// The points are independent of each other, so both cores compute levels:
// the points are cut into chunks, which the program's thread and one worker
// thread claim in ascending order from a shared counter. The program's
// thread alone writes the records, in order, one write per record: a record
// as soon as its level is ready (for a chunk it computes itself, after each
// few points computed side by side; for a chunk the worker computed, after
// the worker's mark). The worker never
// waits for anything, so the program's thread, which waits only for a chunk
// the worker has claimed, cannot deadlock. Without a worker (one that
// cannot be started) the program's thread claims every chunk itself and the
// bytes are the same: each level depends only on its point.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "design/file_records.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "dialogue/phases.h"
#include "dialogue/response_phase.h"
#include "dialogue/unit_statements.h"
#include "platform/platform.h"

namespace dialogue {

using design::LevelScratch;
using design::ResponseGrid;

namespace {

// The grid of an accepted design has at most 5 NTAPS + 1 = 5126 points
// (NTAPS = 2 * 512 + 1).
constexpr std::int64_t max_points = design::max_response_points;
constexpr std::int64_t chunk_points = 32;
constexpr std::int64_t max_chunks = (max_points + chunk_points - 1) / chunk_points;

// The run's shared state, preallocated and never destroyed: a worker still
// computing when a severe error or a control event ends the process touches
// nothing that the ending tears down.
struct LevelTable {
    float F[max_points];
    double level[max_points];
    std::atomic<std::int64_t> next_chunk;
    std::atomic<std::uint32_t> ready[max_chunks];  // 1 once the chunk's levels are stored
    std::atomic<bool> stop;
    LevelScratch scratch[2];  // the program's thread's, the worker's
    const double* g;  // g(0)
    double T;
    double Md;
    std::int32_t N;
    std::int64_t NF;
    std::int64_t chunks;
};
static_assert(std::is_trivially_destructible_v<LevelTable>);
LevelTable table;

std::int64_t chunk_end(std::int64_t c) {
    const std::int64_t end = (c + 1) * chunk_points;
    return end < table.NF ? end : table.NF;
}

void compute_chunk(std::int64_t c, LevelScratch& scratch) {
    const std::int64_t begin = c * chunk_points;
    design::levels_at(&table.F[begin], &table.level[begin], chunk_end(c) - begin, table.T, table.Md, table.N, table.g,
                      scratch);
    table.ready[c].store(1, std::memory_order_release);
}

void run_worker(void*) {
    platform::set_floating_point_mode();
    while (!table.stop.load(std::memory_order_relaxed)) {
        const std::int64_t c = table.next_chunk.fetch_add(1, std::memory_order_relaxed);
        if (c >= table.chunks) return;
        compute_chunk(c, table.scratch[1]);
    }
}

// One record: F and the level relative to the reference (the level at
// F = 0, the first point). Gives false when the write fails.
bool write_record(float F, double level, design::LevelReference& reference) {
    return design::write_response_record(unit_target(response_unit), F, reference.relative(F, level)) == 0;
}

// Writes every record in order, computing chunks as they are claimed.
void write_records() {
    design::LevelReference reference;
    for (std::int64_t c = 0; c < table.chunks; ++c) {
        while (table.ready[c].load(std::memory_order_acquire) == 0) {
            const std::int64_t k = table.next_chunk.fetch_add(1, std::memory_order_relaxed);
            if (k == c) {
                // Our own next chunk: the records go out as their levels are
                // ready, a few points at a time.
                for (std::int64_t n = c * chunk_points; n < chunk_end(c); n += design::levels_side_by_side) {
                    const std::int64_t end = std::min(n + design::levels_side_by_side, chunk_end(c));
                    design::levels_at(&table.F[n], &table.level[n], end - n, table.T, table.Md, table.N, table.g,
                                      table.scratch[0]);
                    for (std::int64_t m = n; m < end; ++m) {
                        if (!write_record(table.F[m], table.level[m], reference)) return;
                    }
                }
                break;
            }
            if (k < table.chunks) {
                compute_chunk(k, table.scratch[0]);  // a later chunk, while the worker finishes chunk c
            } else {
                // The worker has chunk c and finishes it within one chunk's
                // time. Polled, not std::atomic::wait: the C++ library of the
                // Windows build emulates that wait with a lock and a condition
                // and was seen to miss the wake-up, hanging the run.
                while (table.ready[c].load(std::memory_order_acquire) == 0) platform::yield_processor();
            }
        }
        if (table.ready[c].load(std::memory_order_acquire) != 0) {
            for (std::int64_t n = c * chunk_points; n < chunk_end(c); ++n) {
                if (!write_record(table.F[n], table.level[n], reference)) return;
            }
        }
    }
}

// More points than an accepted design can have: one level after the other.
void write_records_one_by_one(const ResponseGrid& grid, double T, double Md, std::int32_t N, const double* g) {
    design::LevelReference reference;
    float F = 0.0f;
    for (std::int64_t n = 0; n < grid.NF; ++n) {
        if (!write_record(F, design::level_at(F, T, Md, N, g), reference)) return;
        F = F + grid.DF;
    }
}

}  // namespace

void write_response(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g) {
    write_response_threads(FS, T, M, N, g, 2);
}

void write_response_threads(float FS, double T, std::int32_t M, std::int32_t N, const design::TapTable& g,
                            int threads) {
    const ResponseGrid grid = design::response_grid(FS, M, N);
    if (grid.NF < 1) return;
    const double Md = design::real_M(M);
    if (grid.NF > max_points) {
        write_records_one_by_one(grid, T, Md, N, g.centre());
        return;
    }
    table.g = g.centre();
    table.T = T;
    table.Md = Md;
    table.N = N;
    table.NF = grid.NF;
    table.chunks = (grid.NF + chunk_points - 1) / chunk_points;
    float F = 0.0f;
    for (std::int64_t n = 0; n < grid.NF; ++n) {
        table.F[n] = F;
        F = F + grid.DF;
    }
    for (std::int64_t c = 0; c < table.chunks; ++c) table.ready[c].store(0, std::memory_order_relaxed);
    table.stop.store(false, std::memory_order_relaxed);
    table.next_chunk.store(0, std::memory_order_relaxed);

    // Without a second thread (no memory for its stack, a process limit)
    // the program's thread computes every level.
    static platform::Thread worker;
    if (threads > 1 && table.chunks > 1) platform::start_thread(&worker, run_worker, nullptr);
    write_records();
    table.stop.store(true, std::memory_order_relaxed);
    platform::join_thread(&worker);
}

}  // namespace dialogue
