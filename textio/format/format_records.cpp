// Formatted output statements: the format program interpreter.
#include <algorithm>

#include "textio/format/edit_fields.h"
#include "textio/format/messages.h"
#include "textio/format/record_writer.h"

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

}  // namespace

int run_format(OutputState& out, bool items_left, bool* finished) {
    const FormatProgram format = out.format;
    for (;;) {
        if (out.repeat_left > 0) {
            if (items_left) return 0;
            *finished = true;
            return emit_record(out);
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
                    return emit_record(out);
                }
                if (out.reversion_point > format.size() ||
                    !has_data_descriptor(format.subspan(out.reversion_point))) {
                    return message_no_data_descriptor;
                }
                // Reversion: the record ends and the program resumes after begin.
                const int error = emit_record(out);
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

namespace {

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

int place_formatted_item(OutputState& out, const IoItem& item, bool* finished) {
    const int error = edit_item(out, item);
    if (error != 0) return error;
    return run_format(out, !item.last, finished);
}

}  // namespace textio
