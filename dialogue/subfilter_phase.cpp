// The polyphase listing phase: the taps g(-N..N-1) as M subfilters of
// assignment lines g[i][j] = value; under a comment line, on unit 8.
#include <cstdint>
#include <string_view>

#include "design/subfilter_math.h"
#include "dialogue/phases.h"
#include "textio/format_program.h"
#include "textio/io_item.h"
#include "textio/output.h"

namespace dialogue {

namespace {

constexpr std::string_view header = "/*  In g[i][j], i is subfilter index, j is coefficient index in subfilter */";
constexpr std::string_view separator = " ";
static_assert(header.size() == 76);

int write_text_record(std::string_view text) {
    return textio::start_list_write(subfilter_unit, textio::text_item(text, true));
}

}  // namespace

void write_subfilters(std::int32_t M, std::int32_t N, const design::TapTable& g) {
    if (write_text_record(header) != 0) return;
    for (std::int32_t i = 0; i < M; ++i) {
        if (write_text_record(separator) != 0) return;
        const std::int64_t count = design::subfilter_count(M, N, i);
        for (std::int64_t j = 0; j < count; ++j) {
            const auto k = static_cast<std::int32_t>(design::subfilter_tap(M, N, i, j));
            if (textio::start_formatted_write(subfilter_unit, textio::coefficient_format, textio::int32_item(i)) != 0)
                return;
            if (textio::put_next_item(textio::int32_item(static_cast<std::int32_t>(j))) != 0) return;
            if (textio::put_next_item(textio::real64_item(g(k), true)) != 0) return;
        }
    }
}

}  // namespace dialogue
