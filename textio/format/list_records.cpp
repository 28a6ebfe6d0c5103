// List-directed output statements: placing numbers and texts in records of
// the statement's line width.
#include <algorithm>
#include <cstddef>

#include "textio/format/list_fields.h"
#include "textio/format/record_writer.h"

namespace textio {
namespace {

// The width of a list-directed record; at least two, so that a wrapped text
// always moves on (a blank and one character).
std::size_t line_width(const OutputState& out) {
    return static_cast<std::size_t>(std::max(out.line_width, 2));
}

std::size_t room(const OutputState& out) {
    const std::size_t width = line_width(out);
    return out.position < width ? width - out.position : 0;
}

int place_blank(OutputState& out) { return place_in_record(out, " ", 1); }

int place_number(OutputState& out, const IoItem& item) {
    std::size_t width = 0;
    switch (item.kind) {
        case ItemKind::real64: width = real64_field_width; break;
        case ItemKind::real32: width = real32_field_width; break;
        default: width = int32_field_width; break;
    }
    if (room(out) < width && out.position > 0) {
        const int error = emit_record(out);
        if (error != 0) return error;
    }
    const int error = reserve_record(out, out.position + width);
    if (error != 0) return error;
    char* field = out.buffer + out.position;
    switch (item.kind) {
        case ItemKind::real64: render_list_real64(item.real64_value, field); break;
        case ItemKind::real32: render_list_real32(item.real32_value, field); break;
        default: render_list_int32(item.int32_value, field); break;
    }
    advance_record(out, width);
    return 0;
}

int place_text(OutputState& out, std::string_view text) {
    const std::size_t width = line_width(out);
    const std::size_t n = text.size();
    const std::size_t room_before = room(out);
    int error = 0;
    // The separating blank: at the start of a record when the text fits, or
    // after a number.
    if (out.fresh_record && n <= room_before) {
        error = place_blank(out);
    } else if (out.last_item == LastItemKind::number && room_before > 0) {
        error = place_blank(out);
    }
    if (error != 0) return error;
    // A text too long for what is left moves to a record of its own.
    if (n > room_before && out.position > 0) {
        error = emit_record(out);
        if (error == 0 && n < width) error = place_blank(out);
        if (error != 0) return error;
    }
    // As much as fits; the rest in further records, each after one blank,
    // except a last piece exactly as long as the line.
    std::size_t copied = std::min(n, room(out));
    error = place_in_record(out, text.data(), copied);
    while (error == 0 && copied < n) {
        error = emit_record(out);
        if (error != 0) break;
        const std::size_t rest = n - copied;
        if (rest != width) error = place_blank(out);
        if (error != 0) break;
        const std::size_t piece = std::min(rest, room(out));
        error = place_in_record(out, text.data() + copied, piece);
        copied += piece;
    }
    return error;
}

int place_item(OutputState& out, const IoItem& item) {
    const bool is_text = item.kind == ItemKind::text;
    const int error = is_text ? place_text(out, item.text) : place_number(out, item);
    out.fresh_record = false;
    out.last_item = is_text ? LastItemKind::text : LastItemKind::number;
    return error;
}

// The last record of the statement; an empty one gets one blank.
int finish_statement(OutputState& out) {
    if (out.position == 0 && out.high_water == 0) {
        const int error = place_blank(out);
        if (error != 0) return error;
    }
    return emit_record(out);
}

}  // namespace

int place_list_item(OutputState& out, const IoItem& item) {
    const int error = place_item(out, item);
    if (error == 0 && item.last) return finish_statement(out);
    return error;
}

}  // namespace textio
