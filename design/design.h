// The filter design as a library: four values in, one design value out.
//
// How to use it:
//
//     design::Values values{2400.0f, 4, 8, 0.25f};        // FS, M, L, ALPHA
//     if (const design::Refusal r = design::check_values(values); r.refused())
//         ... report r.message (it names the value: "FS must ...") ...
//     std::unique_ptr<design::Design> d = design::new_design();  // null when out of memory
//     if (!d || design::compute_design(values, *d) != design::Status::ok) ...
//     d->taps()[k + d->parameters.N]                      // g(k), k = -N..N
//
// With the designer's choices (choices.h), e.g. a Kaiser window:
//     design::Choices choices;
//     choices.window = design::Window::kaiser;
//     choices.beta = 8.0;
//     design::compute_design(values, choices, *d);
//
// - A Design is a plain record whose storage is sized by N = M*L <= 8192
//   (about 100 KB for N = 512).
// - Every number in it is computed by the code that writes the three files,
//   so the files written from it have the dialogue program's bytes.
// - The library keeps no process-wide state (designs may be computed on
//   several threads at once), starts no thread, throws no exception and
//   makes no system call. It never changes the caller's floating-point
//   mode; for the values that check_values accepts the bits are the same
//   whether flush-to-zero and denormals-are-zero are on or off.
// - FS and ALPHA are single-precision values: a front end converts the
//   text once (textio::text_to_real with width 4) and checks the result.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "design/choices.h"
#include "design/storage.h"
#include "design/tap_table.h"

namespace design {

// ---- the values ------------------------------------------------------------

// The four values a user gives.
struct Values {
    float FS = 0.0f;           // symbol rate
    std::int64_t M = 0;        // samples per symbol
    std::int64_t L = 0;        // truncation, +-L symbols
    float ALPHA = 0.0f;        // excess bandwidth
};

// The values as the design uses them.
struct Parameters {
    float FS = 0.0f;
    double T = 0.0;  // the symbol period 1/FS, divided in single precision
    std::int32_t M = 0;
    std::int32_t L = 0;
    float ALPHA = 0.0f;
    std::int32_t N = 0;  // M*L
};

// The symbol period as the design forms it: 1/FS in single precision, widened.
double symbol_period(float FS);

// Which value a refusal is about (product: M and L together).
enum class Field { none, fs, m, l, product, alpha };

struct Refusal {
    Field field = Field::none;
    // One sentence that names the value, e.g. "FS must lie within [1e-30, 1e30]";
    // empty when the values are accepted.
    std::string_view message;
    bool refused() const { return field != Field::none; }
};

// The values the library designs for (the dialogue program accepts more):
//   - FS within [1e-30, 1e30] (beyond, the symbol period or the grid step
//     would be subnormal and the bits would depend on the floating-point mode);
//   - M >= 1, L >= 1 and M*L <= 8192 (longest_design);
//   - 0 <= ALPHA <= 1, ALPHA not subnormal.
// FS and ALPHA are checked as given, that is after their rounding to single
// precision. NaN is refused. The first refused value, in the order FS, M,
// L, M*L, ALPHA, is reported.
Refusal check_values(const Values& values);

// The name of a value as the messages spell it: "FS", "M", "L", "M*L", "ALPHA".
std::string_view field_name(Field field);

// ---- the design value ------------------------------------------------------

// The longest design the library makes: N = M*L <= 8192, 16385 taps (the
// dialogue program keeps its own 512).
inline constexpr std::int32_t longest_design = 8192;

// The dialogue's largest design (M*L = 512) has 5*1025 + 1 response points.
inline constexpr std::int32_t max_response_points = 5 * max_taps + 1;

// g(-N..N) of a design, centred, in storage sized by N.
struct CentredTaps {
    Storage<double> value;  // g(k) at [N + k]
    std::int32_t N = 0;

    double& operator()(std::int32_t k) { return value[static_cast<std::size_t>(N + k)]; }
    double operator()(std::int32_t k) const { return value[static_cast<std::size_t>(N + k)]; }
    // g(0), from which the response's cosine sum reads g(1..N).
    const double* centre() const { return value.data() + N; }
    double* centre() { return value.data() + N; }
};

// Every array is sized by N: 2N+1 taps and times, M (2L+1) polyphase
// entries, 5 (2N+1) + 1 response points.
struct Design {
    Parameters parameters;
    Choices choices;
    CentredTaps g;                        // g(k), k = -N..N
    Storage<double> time;                // t(k) at [k + N], in symbol periods
    Storage<double> polyphase_value;     // row i, column j at [i*(2L+1) + j]
    std::int32_t point_count = 0;         // response points
    Storage<float> frequency;             // the grid, from 0 in steps of DF (single precision)
    Storage<double> level;                 // dB relative to the first point, as written
    bool whole = false;                   // all of the above; false for a design of taps alone

    std::int32_t tap_count() const { return 2 * parameters.N + 1; }
    // g(-N..N) and t(-N..N), in that order.
    std::span<const double> taps() const { return {g.value.data(), static_cast<std::size_t>(tap_count())}; }
    std::span<const double> times() const { return {time.data(), static_cast<std::size_t>(tap_count())}; }
    // The polyphase value: M rows of 2L+1. Row i holds g(i - N + j*M) for
    // j = 0, 1, ... while the index stays within -N..N, then zeros; every
    // tap appears once, g(N) included (the subfilter file shows the first
    // 2L columns).
    std::int32_t polyphase_columns() const { return 2 * parameters.L + 1; }
    std::span<const double> polyphase_row(std::int32_t i) const {
        return {polyphase_value.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(polyphase_columns()),
                static_cast<std::size_t>(polyphase_columns())};
    }
    std::span<const float> frequencies() const { return {frequency.data(), static_cast<std::size_t>(point_count)}; }
    std::span<const double> levels() const { return {level.data(), static_cast<std::size_t>(point_count)}; }
};

enum class Status {
    ok,
    refused,        // the values fail check_values; nothing computed
    out_of_memory,  // the working storage could not be had
};

// A design on the heap, or null when there is no memory for it. Its contents
// are undefined until compute_design fills it.
std::unique_ptr<Design> new_design();

// Checks the values and computes every part of the design into `out`,
// with the dialogue's recipe. Takes about 20 KB of heap for its working
// storage beside the design's own (about 100 KB for N = 512, 1.5 MB for
// N = 8192) and a few KB of stack.
Status compute_design(const Values& values, Design& out);

// The same with the designer's choices (choices.h): refused as well when
// check_choices refuses them. With the default choices every bit is
// compute_design's.
Status compute_design(const Values& values, const Choices& choices, Design& out);

// A design of taps alone, for the figures: checks the values and computes
// the parameters and the taps g (bit for bit compute_design's), nothing
// else; time, polyphase_value and the response are left out (point_count
// 0). No heap beyond the taps' own storage.
Status compute_design_taps(const Values& values, Design& out);
Status compute_design_taps(const Values& values, const Choices& choices, Design& out);

// Completes a design of taps alone into compute_design's, bit for bit: the
// times, the polyphase rows and the response. Nothing to do for a design
// already whole. ok or out_of_memory (the design then stays taps alone).
Status complete_design(Design& out);

}  // namespace design
