// The items and formats of the three files' records.
#include "design/file_records.h"

#include <string_view>

#include "design/pulse_math.h"
#include "design/subfilter_math.h"

namespace design {

namespace {

using textio::IoItem;

constexpr std::string_view subfilter_header =
    "/*  In g[i][j], i is subfilter index, j is coefficient index in subfilter */";
constexpr std::string_view subfilter_separator = " ";
// Pins the header's length, so an accidental edit of the text stops the build instead of changing
// the file's bytes.
static_assert(subfilter_header.size() == 76);

// The items are passed as a view of the caller's local array, valid only during the call.
int list_statement(const StatementTarget& to, std::span<const IoItem> items) {
    return to.list(to.context, items);
}

}  // namespace

int write_list_records(const StatementTarget& to, std::int32_t M, std::int32_t N, const double* g) {
    const double Md = real_M(M);
    for (std::int32_t k = -N; k <= N; ++k) {
        const IoItem items[] = {textio::real64_item(tap_time(k, Md)), textio::real64_item(g[k], true)};
        if (const int error = list_statement(to, items); error != 0) return error;
    }
    return 0;
}

int write_subfilter_records(const StatementTarget& to, std::int32_t M, std::int32_t N, const double* g) {
    const IoItem header[] = {textio::text_item(subfilter_header, true)};
    if (const int error = list_statement(to, header); error != 0) return error;
    const IoItem separator[] = {textio::text_item(subfilter_separator, true)};
    for (std::int32_t i = 0; i < M; ++i) {
        if (const int error = list_statement(to, separator); error != 0) return error;
        const std::int64_t count = subfilter_count(M, N, i);
        for (std::int64_t j = 0; j < count; ++j) {
            const auto k = static_cast<std::int32_t>(subfilter_tap(M, N, i, j));
            const IoItem items[] = {textio::int32_item(i), textio::int32_item(static_cast<std::int32_t>(j)),
                                    textio::real64_item(g[k], true)};
            if (const int error = to.formatted(to.context, textio::coefficient_format, std::span<const IoItem>(items)); error != 0) {
                return error;
            }
        }
    }
    return 0;
}

// F stays a single-precision item while the level is double; the item kind tells the record writer
// which precision to print.
int write_response_record(const StatementTarget& to, float F, double relative_level) {
    const IoItem items[] = {textio::real32_item(F), textio::real64_item(relative_level, true)};
    return list_statement(to, items);
}

}  // namespace design
