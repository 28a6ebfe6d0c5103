// csv and json: the float taps, and the integers beside them when quantised.
#include "design/export/sha256.h"
#include "design/shortest_decimal.h"
#include "design/export/writers.h"

namespace design::exports {

namespace {

// Returns the text with its surrounding quotes, so callers add none; a"b comes out as "a\"b".
std::string json_string(std::string_view text) {
    // The stamp's texts hold no quote, backslash or control character
    // except what the generator brings; escape those two all the same.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string write_csv(const ExportRequest& request) {
    // The header line first, then the stamp as comment lines: readers that
    // take the first line for the column names and skip lines opened by
    // '#' (numpy's genfromtxt and loadtxt, pandas' read_csv) read it whole.
    std::string out;
    const bool quantised = request.quantised != nullptr;
    const std::int64_t n = static_cast<std::int64_t>(request.design.M) * request.design.L;
    auto tap_fields = [&](std::size_t position) {
        std::string fields = std::to_string(static_cast<std::int64_t>(position) - n) + "," +
                             shortest_decimal(request.t[position]) + "," + shortest_decimal(request.taps[position]);
        if (quantised) fields += "," + std::to_string(request.quantised->q[position]);
        return fields;
    };
    const auto add_stamp = [&] {
        for (const std::string& line : stamp_lines(request)) out += "# " + line + "\n";
    };
    if (request.layout == Layout::direct) {
        out += quantised ? "k,t,g,q\n" : "k,t,g\n";
        add_stamp();
        for (std::size_t position = 0; position < request.taps.size(); ++position) out += tap_fields(position) + "\n";
        return out;
    }
    // Padding entries have no tap: k and t empty, g (and q) zero.
    out += quantised ? "i,j,k,t,g,q\n" : "i,j,k,t,g\n";
    add_stamp();
    for (int row = 0; row < request.design.M; ++row) {
        for (int column = 0; column < polyphase_columns(request.design); ++column) {
            out += std::to_string(row) + "," + std::to_string(column) + ",";
            const auto position = polyphase_position(request.design, row, column);
            out += position ? tap_fields(*position) : (quantised ? ",,0.0,0" : ",,0.0");
            out += "\n";
        }
    }
    return out;
}

// Assembles the object by hand in a fixed key order. The stamp becomes an array of strings,
// because JSON has no comments to carry it.
std::string write_json(const ExportRequest& request) {
    const Values& d = request.design;
    const std::vector<std::string> stamp = stamp_lines(request);
    const std::int64_t n = static_cast<std::int64_t>(d.M) * d.L;
    std::string out = "{\n";
    out += "  \"generator\": " + json_string(request.generator) + ",\n";
    out += "  \"stamp\": [";
    for (std::size_t i = 0; i < stamp.size(); ++i) out += (i ? ", " : "") + json_string(stamp[i]);
    out += "],\n";
    out += "  \"fs\": " + real_text(d.FS) + ",\n";
    out += "  \"m\": " + std::to_string(d.M) + ",\n";
    out += "  \"l\": " + std::to_string(d.L) + ",\n";
    out += "  \"alpha\": " + real_text(d.ALPHA) + ",\n";
    out += "  \"taps\": " + std::to_string(request.taps.size()) + ",\n";
    out += "  \"sha256\": " + json_string(taps_sha256_hex(request.taps)) + ",\n";
    if (const Quantised* q = request.quantised) {
        out += "  \"quantisation\": {\"bits\": " + std::to_string(q->bits) + ", \"frac\": " + std::to_string(q->frac) +
               ", \"rounding\": " + json_string(rounding_name(q->rounding)) +
               ", \"overflow\": " + json_string(overflow_name(q->overflow)) +
               ", \"clamped\": " + std::to_string(q->clamped) + "},\n";
    } else {
        // The key is written in both cases, so a reader can test it for null instead of checking
        // whether it exists.
        out += "  \"quantisation\": null,\n";
    }
    // No comma ends this member: add_array begins with one, which lets the optional q array be
    // left out without leaving a stray comma.
    out += "  \"layout\": " + json_string(layout_name(request.layout));

    // Each array: one line for the direct layout, one line per row for the
    // polyphase layout with null for k and t of the padding.
    auto k_text = [&](std::size_t p) { return std::to_string(static_cast<std::int64_t>(p) - n); };
    auto t_text = [&](std::size_t p) { return shortest_decimal(request.t[p]); };
    auto g_text = [&](std::size_t p) { return shortest_decimal(request.taps[p]); };
    // Dereferences request.quantised, so it may run only when that is set; the check before the
    // "q" array below ensures this.
    auto q_text = [&](std::size_t p) { return std::to_string(request.quantised->q[p]); };
    // Appends one member to out, calling text_of with a tap's position for each value. The padding
    // text is used only in the polyphase layout, where some cells have no tap.
    auto add_array = [&](std::string_view key, auto text_of, std::string_view padding) {
        out += ",\n  \"" + std::string(key) + "\": [";
        if (request.layout == Layout::direct) {
            for (std::size_t p = 0; p < request.taps.size(); ++p) out += (p ? ", " : "") + text_of(p);
            out += "]";
            return;
        }
        for (int row = 0; row < d.M; ++row) {
            // The comma belongs to the start of each row after the first, so the last row has none
            // behind it.
            out += row ? ",\n    [" : "\n    [";
            for (int column = 0; column < polyphase_columns(d); ++column) {
                const auto position = polyphase_position(d, row, column);
                // A cell past the last tap takes the padding, so the inner arrays all have the
                // same length and the k, t, g and q arrays line up cell by cell.
                out += (column ? ", " : "") + (position ? text_of(*position) : std::string(padding));
            }
            out += "]";
        }
        out += "\n  ]";
    };
    add_array("k", k_text, "null");
    add_array("t", t_text, "null");
    // Padding coefficients are zeros and not null, so the rows can be used as filter branches of
    // equal length without changing the output.
    add_array("g", g_text, "0.0");
    if (request.quantised) add_array("q", q_text, "0");
    out += "\n}\n";
    return out;
}

}  // namespace design::exports
