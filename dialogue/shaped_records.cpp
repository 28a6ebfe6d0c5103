// List statements into fixed slots through the record writers.
#include "dialogue/shaped_records.h"

#include <algorithm>
#include <cstring>

#include "textio/record_writer.h"

namespace dialogue {

namespace {

// Anything but a single record that fits its slot: the caller writes that
// statement the ordinary way.
constexpr int not_shaped = 66;

void* never_grow(void*, std::size_t) { return nullptr; }

int fill_slot(void* context, const char* bytes, std::size_t count) {
    RecordShaper& shaper = *static_cast<RecordShaper*>(context);
    ShapedRecord& slot = *shaper.slot;
    if (slot.count != 0 || count == 0 || count > ShapedRecord::capacity) return not_shaped;
    // A record left open (a prompt's) comes without its terminator: the
    // unit would go on in the same line, which a slot cannot.
    const std::size_t length = std::max(shaper.out.position, shaper.out.high_water);
    if (count != length + static_cast<std::size_t>(shaper.out.terminator_length)) return not_shaped;
    std::memcpy(slot.bytes, bytes, count);
    slot.count = static_cast<std::uint8_t>(count);
    return 0;
}

int shape_list(void* context, std::span<const textio::IoItem> items) {
    RecordShaper& shaper = *static_cast<RecordShaper*>(context);
    shaper.slot->count = 0;
    textio::begin_output_statement(shaper.out, textio::StatementKind::list_directed);
    int error = 0;
    for (const textio::IoItem& item : items) {
        error = textio::place_list_item(shaper.out, item);
        if (error != 0 || item.last) break;
    }
    shaper.out.statement = textio::StatementKind::none;
    if (error != 0) shaper.slot->count = 0;
    return error;
}

// As a unit runs a formatted statement: the program up to its first data
// edit descriptor, then item by item. Shaped only when the last item ends
// the program with one whole record (no record left open behind it).
int shape_formatted(void* context, textio::FormatProgram format, std::span<const textio::IoItem> items) {
    RecordShaper& shaper = *static_cast<RecordShaper*>(context);
    shaper.slot->count = 0;
    textio::begin_output_statement(shaper.out, textio::StatementKind::formatted);
    shaper.out.format = format;
    bool finished = false;
    int error = textio::run_format(shaper.out, true, &finished);
    for (std::size_t n = 0; error == 0 && n < items.size(); ++n) {
        if (finished) error = not_shaped;  // items the program has no place for
        else error = textio::place_formatted_item(shaper.out, items[n], &finished);
    }
    if (error == 0 && !finished) error = not_shaped;
    shaper.out.statement = textio::StatementKind::none;
    if (error != 0) shaper.slot->count = 0;
    return error;
}

}  // namespace

void open_shaper(RecordShaper& shaper) {
    shaper.out = textio::OutputState{};
    shaper.out.buffer = shaper.record;
    shaper.out.capacity = sizeof shaper.record;
    shaper.out.reallocate = never_grow;
    shaper.out.sink = textio::RecordSink{fill_slot, &shaper};
    shaper.slot = nullptr;
}

design::StatementTarget shaper_target(RecordShaper& shaper) {
    return design::StatementTarget{shape_list, shape_formatted, &shaper};
}

}  // namespace dialogue
