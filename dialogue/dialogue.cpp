// The console dialogue: three file names, then FS, then M, L and ALPHA until
// their product is acceptable.
#include <cstdint>

#include "dialogue/phases.h"
#include "dialogue/unit_statements.h"
#include "textio/input.h"
#include "textio/output.h"
#include "textio/units.h"

namespace dialogue {
namespace {

constexpr std::size_t name_field_length = 70;

void prompt(std::string_view text) {
    textio::start_formatted_write(textio::console_output_unit, textio::prompt_format, textio::text_item(text, true));
}

void ask_file(std::string_view text, std::int32_t unit) {
    char name_field[name_field_length];
    prompt(text);
    textio::read_text_field(textio::console_input_unit, name_field, name_field_length, name_field_length);
    textio::open_unit(unit, name_field, name_field_length, textio::OpenStatus::unknown);
}

void ask_real(std::string_view text, float* value) {
    prompt(text);
    textio::read_list_value(textio::console_input_unit, textio::NumberKind::real32, value);
}

void ask_integer(std::string_view text, std::int32_t* value) {
    prompt(text);
    textio::read_list_value(textio::console_input_unit, textio::NumberKind::int32, value);
}

}  // namespace

bool acceptable_product(std::int32_t M, std::int32_t L) {
    // The exact product: at most max_product taps a side, and both it and
    // the tap count 2*M*L+1 must fit a 32-bit signed integer.
    std::int64_t product = static_cast<std::int64_t>(M) * static_cast<std::int64_t>(L);
    return product <= max_product && product >= -1073741824;
}

design::Parameters run_dialogue() {
    design::Parameters p;
    ask_file(" ENTER NAME FOR  [t, g(t)] LIST FILE: ", list_unit);
    ask_file(" ENTER FILENAME FOR g(t) SORTED AS SUBFILTERS: ", subfilter_unit);
    ask_file(" ENTER FILENAME FOR FREQUENCY RESPONSE: ", response_unit);
    ask_real(" ENTER SYMBOL RATE, FS: ", &p.FS);
    p.T = design::symbol_period(p.FS);
    for (;;) {
        ask_integer(" ENTER NUMBER OF SAMPLES/BAUD, M: ", &p.M);
        ask_integer(" ENTER TRUNCATION LIMIT, L (+/- L BAUDS): ", &p.L);
        ask_real(" ENTER EXCESS BANDWIDTH FACTOR, ALPHA: ", &p.ALPHA);
        if (acceptable_product(p.M, p.L)) break;
        textio::start_list_write(textio::console_output_unit,
                                 textio::text_item(" M*L MUST BE LESS THAN OR EQUAL TO 512.", true));
    }
    p.N = p.M * p.L;
    return p;
}

}  // namespace dialogue
