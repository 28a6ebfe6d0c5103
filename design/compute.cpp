// One design, computed whole into a design value: the same procedures, in
// the same order of operations, as the phases that write the three files.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "design/design.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "design/subfilter_math.h"

namespace design {

std::unique_ptr<Design> new_design() { return std::unique_ptr<Design>(new (std::nothrow) Design); }

namespace {

void fill_times(Design& d) {
    const Parameters& p = d.parameters;
    const double Md = real_M(p.M);
    for (std::int32_t k = -p.N; k <= p.N; ++k) d.time[k + p.N] = tap_time(k, Md);
}

void fill_polyphase(Design& d) {
    const Parameters& p = d.parameters;
    const std::int32_t columns = d.polyphase_columns();
    for (std::int32_t i = 0; i < p.M; ++i) {
        double* row = d.polyphase_value + static_cast<std::size_t>(i) * static_cast<std::size_t>(columns);
        for (std::int32_t j = 0; j < columns; ++j) {
            const std::int64_t k = subfilter_tap(p.M, p.N, i, j);
            row[j] = k <= p.N ? d.g(static_cast<std::int32_t>(k)) : 0.0;
        }
    }
}

void fill_response(Design& d, LevelScratch& scratch) {
    const Parameters& p = d.parameters;
    const ResponseGrid grid = response_grid(p.FS, p.M, p.N);
    // For accepted values DF is M FS / (10 NTAPS) within a relative 2^-24,
    // so the trip count is 5 NTAPS + 1 within about 5 NTAPS 2^-24 < 0.001:
    // at most 5 * 1025 + 1 points. The bound only guards the arrays.
    d.point_count = static_cast<std::int32_t>(std::clamp<std::int64_t>(grid.NF, 0, max_response_points));
    float F = 0.0f;
    for (std::int32_t n = 0; n < d.point_count; ++n) {
        d.frequency[n] = F;
        F = F + grid.DF;
    }
    levels_at(d.frequency, d.level, d.point_count, p.T, real_M(p.M), p.N, d.g.centre(), scratch);
    LevelReference reference;
    for (std::int32_t n = 0; n < d.point_count; ++n) d.level[n] = reference.relative(d.frequency[n], d.level[n]);
}

void fill_taps(const Values& values, Design& out) {
    Parameters& p = out.parameters;
    p.FS = values.FS;
    p.T = symbol_period(values.FS);
    p.M = static_cast<std::int32_t>(values.M);
    p.L = static_cast<std::int32_t>(values.L);
    p.ALPHA = values.ALPHA;
    p.N = p.M * p.L;
    compute_taps(p.T, p.M, p.N, p.ALPHA, out.g);
}

}  // namespace

Status compute_design_taps(const Values& values, Design& out) {
    if (check_values(values).refused()) return Status::refused;
    fill_taps(values, out);
    out.point_count = 0;
    return Status::ok;
}

Status compute_design(const Values& values, Design& out) {
    if (check_values(values).refused()) return Status::refused;
    // 16 KiB of cosines: more than a small stack (64 KiB in WebAssembly)
    // should hold.
    const std::unique_ptr<LevelScratch> scratch(new (std::nothrow) LevelScratch);
    if (!scratch) return Status::out_of_memory;
    fill_taps(values, out);
    fill_times(out);
    fill_polyphase(out);
    fill_response(out, *scratch);
    return Status::ok;
}

}  // namespace design
