// Output statements on a numbered unit, item by item.
#include "dialogue/unit_statements.h"

#include "textio/output.h"

namespace dialogue {

namespace {

int unit_list(void* number, std::span<const textio::IoItem> items) {
    // The starting call takes the first item itself, so items must not be empty; three items make
    // one start and two put_next_item calls.
    int error = textio::start_list_write(*static_cast<const std::int32_t*>(number), items[0]);
    for (std::size_t n = 1; error == 0 && n < items.size(); ++n) error = textio::put_next_item(items[n]);
    return error;
}

int unit_formatted(void* number, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    int error = textio::start_formatted_write(*static_cast<const std::int32_t*>(number), format, items[0]);
    // The first nonzero error ends the loop and is returned; later items are not handed over.
    for (std::size_t n = 1; error == 0 && n < items.size(); ++n) error = textio::put_next_item(items[n]);
    return error;
}

}  // namespace

design::StatementTarget unit_target(const std::int32_t& number) {
    // The context pointer is not const, hence the cast; both functions only read the number
    // through it, anew at each statement.
    return design::StatementTarget{unit_list, unit_formatted, const_cast<std::int32_t*>(&number)};
}

}  // namespace dialogue
