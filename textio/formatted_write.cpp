// Formatted output statements: the format program interpreter.
#include <algorithm>

#include "textio/edit_fields.h"
#include "textio/messages.h"
#include "textio/output.h"
#include "textio/record_output.h"

namespace textio {
namespace {

bool is_data_descriptor(FormatKind kind) {
    return kind == FormatKind::a || kind == FormatKind::aw || kind == FormatKind::iw ||
           kind == FormatKind::ew;
}

bool has_data_descriptor(FormatProgram format) {
    return std::any_of(format.begin(), format.end(),
                       [](const FormatEntry& entry) { return is_data_descriptor(entry.kind); });
}

// Runs the format program from where it stopped. With items left, it stops at
// the next data edit descriptor, which then waits for an item; with none
// left, it ends the record there or at the end of the program (*finished).
int interpret(Unit& unit, bool items_left, bool* finished) {
    OutputState& out = unit.out;
    const FormatProgram format = out.format;
    for (;;) {
        if (out.repeat_left > 0) {
            if (items_left) return 0;
            *finished = true;
            return emit_record(unit);
        }
        const FormatKind kind =
            out.next_entry < format.size() ? format[out.next_entry].kind : FormatKind::end;
        switch (kind) {
            case FormatKind::begin:
                out.reversion_point = out.next_entry + 1;
                ++out.next_entry;
                break;
            case FormatKind::literal: {
                const std::string_view text = format[out.next_entry].text;
                const int error = place_in_record(out, text.data(), text.size());
                if (error != 0) return error;
                ++out.next_entry;
                break;
            }
            case FormatKind::no_advance:
                out.suppress_terminator = true;
                ++out.next_entry;
                break;
            case FormatKind::a:
            case FormatKind::aw:
            case FormatKind::iw:
            case FormatKind::ew:
                // A repeat count below 1 stands for one item.
                out.repeat_left = std::max(format[out.next_entry].repeat, std::int32_t{1});
                break;
            case FormatKind::end: {
                if (!items_left) {
                    *finished = true;
                    return emit_record(unit);
                }
                if (out.reversion_point > format.size() ||
                    !has_data_descriptor(format.subspan(out.reversion_point))) {
                    return message_no_data_descriptor;
                }
                // Reversion: the record ends and the program resumes after begin.
                const int error = emit_record(unit);
                if (error != 0) return error;
                out.next_entry = out.reversion_point;
                break;
            }
            default:
                ++out.next_entry;
                break;
        }
    }
}

// Edits the item at the data edit descriptor that waits for it.
int edit_item(OutputState& out, const IoItem& item) {
    const FormatEntry& entry = out.format[out.next_entry];
    std::size_t width = static_cast<std::size_t>(std::max(entry.width, std::int32_t{0}));
    switch (entry.kind) {
        case FormatKind::a:
            if (item.kind != ItemKind::text) return message_type_mismatch;
            width = item.text.size();
            break;
        case FormatKind::aw:
            if (item.kind != ItemKind::text) return message_type_mismatch;
            break;
        case FormatKind::iw:
            if (item.kind != ItemKind::int32) return message_type_mismatch;
            break;
        case FormatKind::ew:
            if (item.kind != ItemKind::real32 && item.kind != ItemKind::real64) {
                return message_type_mismatch;
            }
            break;
        default:
            return message_type_mismatch;
    }
    const int error = reserve_record(out, out.position + width);
    if (error != 0) return error;
    char* field = out.buffer + out.position;
    const auto w = static_cast<std::int32_t>(width);
    switch (entry.kind) {
        case FormatKind::a:
        case FormatKind::aw:
            edit_aw(item.text, w, field);
            break;
        case FormatKind::iw:
            edit_iw(item.int32_value, w, field);
            break;
        default:
            if (item.kind == ItemKind::real32) {
                edit_ew(item.real32_value, w, entry.digits, field);
            } else {
                edit_ew(item.real64_value, w, entry.digits, field);
            }
            break;
    }
    advance_record(out, width);
    if (--out.repeat_left == 0) ++out.next_entry;
    return 0;
}

}  // namespace

int put_formatted_item(Unit& unit, const IoItem& item) {
    bool finished = false;
    int error = edit_item(unit.out, item);
    if (error == 0) {
        error = interpret(unit, !item.last, &finished);
    }
    if (error != 0 || finished) return end_output_statement(unit, error);
    return 0;
}

int start_formatted_write(std::int32_t number, FormatProgram format, const IoItem& first,
                          bool error_return) {
    Unit* unit = nullptr;
    const int error = start_output_statement(number, StatementKind::formatted, error_return, &unit);
    if (unit == nullptr) return error;
    unit->out.format = format;
    bool finished = false;
    const int waiting = interpret(*unit, true, &finished);
    if (waiting != 0) return end_output_statement(*unit, waiting);
    return put_formatted_item(*unit, first);
}

}  // namespace textio
