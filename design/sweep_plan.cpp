#include "design/sweep_plan.h"

#include <string>

#include "textio/format/text_to_number.h"

namespace design {

namespace {

// Empty pieces are kept, so "1,,2" gives three parts and an empty text gives one empty part. The
// parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

std::string too_many() { return "more than " + std::to_string(max_list_values) + " values"; }

// start, stop and step as doubles, each checked by the real grammar first.
std::optional<std::string> read_double(std::string_view text, double* value) {
    float ignored;
    // The single-precision result is thrown away; this call only decides whether the text is
    // acceptable. The conversion below then yields the double, so a step such as 0.1 is not first
    // rounded to single.
    if (auto reason = read_real(text, &ignored)) return reason;
    textio::text_to_real(text.data(), text.size(), 8, value);
    return std::nullopt;
}

}  // namespace

// Duplicates and the given order are kept. After a refusal the output may already hold the items
// read before the bad one.
std::optional<std::string> read_integer_list(std::string_view text, std::vector<std::int32_t>* values) {
    values->clear();
    const std::vector<std::string_view> range = split(text, ':');
    if (range.size() == 3) {
        std::int32_t bound[3];
        for (int i = 0; i < 3; ++i)
            if (auto reason = read_integer(range[static_cast<std::size_t>(i)], &bound[i])) return reason;
        if (bound[2] < 1) return "the step of '" + std::string(text) + "' must be positive";
        if (bound[1] < bound[0]) return "the range '" + std::string(text) + "' is empty";
        // The step is known to be positive here, so the division is defined. The difference is
        // taken in 64 bits because two 32-bit bounds can lie further apart than 32 bits hold. For
        // 1:10:3 the count is 9 / 3 + 1 = 4, the values 1, 4, 7 and 10.
        if ((static_cast<std::int64_t>(bound[1]) - bound[0]) / bound[2] + 1 > max_list_values) return too_many();
        // The counter is 64-bit so that the last addition may pass the 32-bit maximum without
        // overflow.
        for (std::int64_t v = bound[0]; v <= bound[1]; v += bound[2]) values->push_back(static_cast<std::int32_t>(v));
        return std::nullopt;
    }
    if (range.size() != 1) return "'" + std::string(text) + "' is neither a list nor start:stop:step";
    for (std::string_view item : split(text, ',')) {
        if (static_cast<std::int64_t>(values->size()) == max_list_values) return too_many();
        std::int32_t value;
        if (auto reason = read_integer(item, &value)) return reason;
        values->push_back(value);
    }
    return std::nullopt;
}

std::optional<std::string> read_real_list(std::string_view text, std::vector<float>* values) {
    values->clear();
    const std::vector<std::string_view> range = split(text, ':');
    if (range.size() == 3) {
        double bound[3];
        for (int i = 0; i < 3; ++i)
            if (auto reason = read_double(range[static_cast<std::size_t>(i)], &bound[i])) return reason;
        const double start = bound[0], stop = bound[1], step = bound[2];
        // Written negated, as is the next test, so that a NaN is refused.
        if (!(step > 0.0)) return "the step of '" + std::string(text) + "' must be positive";
        if (!(stop >= start)) return "the range '" + std::string(text) + "' is empty";
        if ((stop - start) / step + 1.0 > static_cast<double>(max_list_values)) return too_many();
        // The margin keeps an end point that rounding pushes just over stop: in 0:0.3:0.1, 3 * 0.1
        // gives 0.30000000000000004.
        const double last = stop + 1e-9 * step;
        for (std::int64_t k = 0;; ++k) {
            // Multiplying by k instead of adding step repeatedly keeps rounding errors from piling
            // up.
            const double value = start + static_cast<double>(k) * step;
            if (!(value <= last)) break;
            values->push_back(static_cast<float>(value));
        }
        return std::nullopt;
    }
    if (range.size() != 1) return "'" + std::string(text) + "' is neither a list nor start:stop:step";
    for (std::string_view item : split(text, ',')) {
        if (static_cast<std::int64_t>(values->size()) == max_list_values) return too_many();
        float value;
        if (auto reason = read_real(item, &value)) return reason;
        values->push_back(value);
    }
    return std::nullopt;
}

namespace {

template <typename T>
std::optional<ValueRefusal> check_each(const char* option, const std::vector<T>& values,
                                       std::optional<std::string> (*check)(T)) {
    for (const T value : values)
        if (auto refusal = named(option, check(value))) return refusal;
    return std::nullopt;
}

// The combinations counted (within max_combinations), and the (M, L) pairs
// with M*L <= 8192 formed, M outermost; the others counted as skipped.
std::optional<ValueRefusal> pair_up(SweepPlan& plan) {
    // Counted in double: three full lists give 1e15, which a double still holds exactly.
    const double combinations =
        static_cast<double>(plan.M.size()) * static_cast<double>(plan.L.size()) * static_cast<double>(plan.ALPHA.size());
    if (combinations > static_cast<double>(max_combinations))
        return ValueRefusal{"--alpha", "the sweep has more than " + std::to_string(max_combinations) + " combinations"};
    plan.pairs.clear();
    plan.skipped = 0;
    for (std::int32_t m : plan.M) {
        for (std::int32_t l : plan.L) {
            // A returned reason means the product is refused. The pair then counts once per ALPHA:
            // with three ALPHA values, M = 64 and L = 16 add 3 to skipped.
            if (check_product(m, l))
                plan.skipped += static_cast<std::int64_t>(plan.ALPHA.size());
            else
                plan.pairs.emplace_back(m, l);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ValueRefusal> read_sweep_plan(std::string_view FS, std::string_view M, std::string_view L,
                                            std::string_view ALPHA, SweepPlan* plan) {
    // Filled locally and moved out only at the end, so a refusal leaves the caller's plan
    // untouched.
    SweepPlan read;
    if (auto refusal = named("--fs", read_real(FS, &read.FS))) return refusal;
    if (auto refusal = named("--fs", check_fs(read.FS))) return refusal;
    if (auto refusal = named("-m", read_integer_list(M, &read.M))) return refusal;
    if (auto refusal = check_each("-m", read.M, check_samples)) return refusal;
    if (auto refusal = named("-l", read_integer_list(L, &read.L))) return refusal;
    if (auto refusal = check_each("-l", read.L, check_truncation)) return refusal;
    if (auto refusal = named("--alpha", read_real_list(ALPHA, &read.ALPHA))) return refusal;
    if (auto refusal = check_each("--alpha", read.ALPHA, check_alpha)) return refusal;
    if (auto refusal = pair_up(read)) return refusal;
    *plan = std::move(read);
    return std::nullopt;
}

// Works in place; a refusal comes before the old pairs are cleared, so they and the skipped count
// stay as they were.
std::optional<ValueRefusal> plan_sweep(SweepPlan* plan) {
    if (auto refusal = named("--fs", check_fs(plan->FS))) return refusal;
    if (auto refusal = check_each("-m", plan->M, check_samples)) return refusal;
    if (auto refusal = check_each("-l", plan->L, check_truncation)) return refusal;
    if (auto refusal = check_each("--alpha", plan->ALPHA, check_alpha)) return refusal;
    return pair_up(*plan);
}

}  // namespace design
