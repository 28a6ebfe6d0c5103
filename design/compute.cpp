// One design, computed whole into a design value: the same procedures, in
// the same order of operations, as the phases that write the three files.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "design/choice_math.h"
#include "design/design.h"
#include "design/pulse_math.h"
#include "design/response_math.h"
#include "design/subfilter_math.h"

namespace design {

std::unique_ptr<Design> new_design() { return std::unique_ptr<Design>(new (std::nothrow) Design); }

namespace {

// The design's arrays beside its taps sized for its N, M and L; false
// without the memory.
bool size_storage(Design& d) {
    const Parameters& p = d.parameters;
    const std::size_t taps = static_cast<std::size_t>(2 * p.N + 1);
    // For accepted values DF is M FS / (10 NTAPS) within a relative 2^-24,
    // so the trip count is 5 NTAPS + 1 within about 5 NTAPS 2^-24 < 0.01.
    const std::size_t points = 5 * taps + 1;
    return d.time.resize(taps) &&
           d.polyphase_value.resize(static_cast<std::size_t>(p.M) * static_cast<std::size_t>(2 * p.L + 1)) &&
           d.frequency.resize(points) && d.level.resize(points);
}

void fill_times(Design& d) {
    const Parameters& p = d.parameters;
    const double Md = real_M(p.M);
    for (std::int32_t k = -p.N; k <= p.N; ++k) d.time[k + p.N] = tap_time(k, Md);
}

void fill_polyphase(Design& d) {
    const Parameters& p = d.parameters;
    const std::int32_t columns = d.polyphase_columns();
    for (std::int32_t i = 0; i < p.M; ++i) {
        double* row = d.polyphase_value.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(columns);
        for (std::int32_t j = 0; j < columns; ++j) {
            const std::int64_t k = subfilter_tap(p.M, p.N, i, j);
            row[j] = k <= p.N ? d.g(static_cast<std::int32_t>(k)) : 0.0;
        }
    }
}

// `wide` is levels_side_by_side * N doubles of working storage when N is
// beyond the dialogue's 512, else null (scratch serves).
void fill_response(Design& d, LevelScratch& scratch, double* wide) {
    const Parameters& p = d.parameters;
    const ResponseGrid grid = response_grid(p.FS, p.M, p.N);
    // The bound (see size_storage) only guards the arrays.
    d.point_count = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(grid.NF, 0, static_cast<std::int64_t>(d.frequency.size())));
    float F = 0.0f;
    for (std::int32_t n = 0; n < d.point_count; ++n) {
        d.frequency[n] = F;
        F = F + grid.DF;
    }
    if (wide)
        levels_at_any(d.frequency.data(), d.level.data(), d.point_count, p.T, real_M(p.M), p.N, d.g.centre(), wide);
    else
        levels_at(d.frequency.data(), d.level.data(), d.point_count, p.T, real_M(p.M), p.N, d.g.centre(), scratch);
    LevelReference reference;
    for (std::int32_t n = 0; n < d.point_count; ++n) d.level[n] = reference.relative(d.frequency[n], d.level[n]);
}

// The parameters, the choices and the taps, in storage sized for the taps
// alone (size_storage sizes the rest); false without the memory.
bool fill_taps(const Values& values, const Choices& choices, Design& out) {
    Parameters& p = out.parameters;
    p.FS = values.FS;
    p.T = symbol_period(values.FS);
    p.M = static_cast<std::int32_t>(values.M);
    p.L = static_cast<std::int32_t>(values.L);
    p.ALPHA = values.ALPHA;
    p.N = p.M * p.L;
    out.choices = choices;
    out.g.N = p.N;
    if (!out.g.value.resize(static_cast<std::size_t>(2 * p.N + 1))) return false;
    compute_chosen_taps(p.T, p.M, p.N, p.ALPHA, choices, out.g.centre());
    return true;
}

}  // namespace

Status compute_design_taps(const Values& values, Design& out) { return compute_design_taps(values, Choices{}, out); }

Status compute_design_taps(const Values& values, const Choices& choices, Design& out) {
    if (check_values(values).refused() || check_choices(choices)) return Status::refused;
    out.whole = false;
    if (!fill_taps(values, choices, out)) return Status::out_of_memory;
    out.point_count = 0;
    return Status::ok;
}

Status complete_design(Design& out) {
    if (out.whole) return Status::ok;
    // 16 KiB of cosines: more than a small stack (64 KiB in WebAssembly)
    // should hold.
    const std::unique_ptr<LevelScratch> scratch(new (std::nothrow) LevelScratch);
    if (!scratch || !size_storage(out)) return Status::out_of_memory;
    const Parameters& p = out.parameters;
    std::unique_ptr<double[]> wide;
    if (p.N > max_tap_index) {
        wide.reset(new (std::nothrow) double[static_cast<std::size_t>(levels_side_by_side) * p.N]);
        if (!wide) return Status::out_of_memory;
    }
    fill_times(out);
    fill_polyphase(out);
    fill_response(out, *scratch, wide.get());
    out.whole = true;
    return Status::ok;
}

Status compute_design(const Values& values, Design& out) { return compute_design(values, Choices{}, out); }

Status compute_design(const Values& values, const Choices& choices, Design& out) {
    const Status taps = compute_design_taps(values, choices, out);
    return taps == Status::ok ? complete_design(out) : taps;
}

}  // namespace design
