// The designs of a sweep: lists of M, L and ALPHA values and their
// combinations in a fixed order. Plain procedures; a refusal is returned,
// never thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "design/design_values.h"

namespace design {

// A list is comma-separated values, or start:stop:step: the values
// start + k step for k = 0, 1, ... while they do not pass stop by more than
// 1e-9 step (so 0:1:0.05 ends at 1). step must be positive and stop at
// least start. Integers take integer bounds and steps; a real range is
// computed in double precision and each value then rounded to single.
// At most max_list_values values.
inline constexpr std::int64_t max_list_values = 100000;
std::optional<std::string> read_integer_list(std::string_view text, std::vector<std::int32_t>* values);
std::optional<std::string> read_real_list(std::string_view text, std::vector<float>* values);

// At most this many combinations (about a day of designs on two cores).
inline constexpr std::int64_t max_combinations = 10000000;

// At most this many designs computed at once: far more than the processors
// of any machine the sweep is meant for, few enough that their working
// storage (about 2 MB each) stays near half a gigabyte.
inline constexpr std::int32_t max_jobs = 256;

struct SweepPlan {
    float FS = 0.0f;
    std::vector<std::int32_t> M;
    std::vector<std::int32_t> L;
    std::vector<float> ALPHA;
    // The (M, L) pairs with M*L <= 8192, M outermost, and the count of
    // combinations left out for M*L > 8192.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    std::int64_t skipped = 0;

    std::int64_t designs() const { return static_cast<std::int64_t>(pairs.size() * ALPHA.size()); }
    // Design r (0 <= r < designs()): M outermost, then L, then ALPHA.
    Values design(std::int64_t r) const {
        const auto& [m, l] = pairs[static_cast<std::size_t>(r / static_cast<std::int64_t>(ALPHA.size()))];
        return {FS, m, l, ALPHA[static_cast<std::size_t>(r % static_cast<std::int64_t>(ALPHA.size()))]};
    }
};

// The sweep's texts read, each list checked as soon as it is read, as rrc
// design checks its value (the product aside), options named as rrc names
// them; then the pairs formed. The first refusal is returned.
std::optional<ValueRefusal> read_sweep_plan(std::string_view FS, std::string_view M, std::string_view L,
                                            std::string_view ALPHA, SweepPlan* plan);

// The same for values given as values (FS, M, L and ALPHA of the plan set,
// its pairs not yet formed): each checked, in the order FS, M, L, ALPHA,
// then the pairs formed.
std::optional<ValueRefusal> plan_sweep(SweepPlan* plan);

}  // namespace design
