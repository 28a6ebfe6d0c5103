/*
 * Turns one set of figures into text for people, a JSON object or CSV lines. Every layout first
 * has fields_of build the same table of keys, names and finished value strings, then walks it in
 * order, so number formatting is settled once and JSON and CSV cannot differ in keys or sequence.
 * The layouts differ just in separators and in what stands for a missing value. Nothing is kept
 * between calls.
 */
#include "design/figures_text.h"

#include <cstdint>

#include "design/shortest_decimal.h"

namespace design {

namespace {

// A figure's value as the three layouts need it: the shortest decimal, or
// nothing.
struct Shown {
    const char* key;
    const char* name;  // for people
    bool present;
    std::string value;
    // Borrowed from the Figure, not copied, so the text it points to must outlive the table.
    const char* reason;
};

// FS and ALPHA arrive here widened from float, so an ALPHA of 0.35f shows as 0.3499999940395355,
// not 0.35.
Shown number(const char* key, const char* name, double value) {
    return {key, name, true, shortest_decimal(value), ""};
}

Shown integer(const char* key, const char* name, std::int64_t value) {
    return {key, name, true, std::to_string(value), ""};
}

Shown figure(const char* key, const char* name, const Figure& f) {
    if (!f.present) return {key, name, false, "", f.reason};
    return number(key, name, f.value);
}

// Must match the initialisers in fields_of: one too many fails to compile, one too few leaves a
// last entry with null key and name that the loops would still read.
constexpr int field_count = 15;

struct ShownFields {
    Shown field[field_count];
};

// The order is part of the output: it sets the JSON and CSV columns, and tap_figures_text skips
// the first value_fields entries, so a new design value placed before g0 must raise that constant
// too.
ShownFields fields_of(const Figures& f) {
    return {{
        number("fs", "symbol rate FS", f.FS),
        integer("m", "samples per symbol M", f.M),
        integer("l", "truncation L (symbols each side)", f.L),
        number("alpha", "excess bandwidth ALPHA", f.ALPHA),
        integer("taps", "tap count 2N+1", f.taps),
        number("g0", "centre tap g(0)", f.g0),
        number("dc_gain", "DC gain (sum of taps)", f.dc_gain),
        number("tap_energy", "tap energy (sum of squares)", f.tap_energy),
        figure("noise_bandwidth", "noise bandwidth, one-sided (Hz)", f.noise_bandwidth),
        figure("minus3db_frequency", "-3 dB frequency (Hz)", f.minus3db_frequency),
        figure("passband_ripple_db", "pass-band ripple (dB)", f.passband_ripple_db),
        figure("stopband_attenuation_db", "stop-band attenuation (dB)", f.stopband_attenuation_db),
        figure("sidelobe_attenuation_db", "side-lobe attenuation (dB)", f.sidelobe_attenuation_db),
        figure("isi_peak_db", "ISI peak (dB)", f.isi_peak_db),
        figure("isi_total_db", "ISI total (dB)", f.isi_total_db),
    }};
}

// The names' column: the longest name and two blanks.
constexpr std::size_t name_column = 34;

// The fields before g(0): the design's values and the tap count.
constexpr int value_fields = 5;

// Each figure from `first` on, its name after `indent`.
std::string text_lines(const Figures& figures, int first, const char* indent) {
    const ShownFields fields = fields_of(figures);
    std::string out;
    for (int i = first; i < field_count; ++i) {
        const Shown& f = fields.field[i];
        std::string name = std::string(indent) + f.name;
        // The indent counts towards the 34 columns. The longest name shown indented has 31
        // characters, 33 with its two blanks, leaving one before the value. resize also cuts, so a
        // longer name would lose its end.
        name.resize(name_column, ' ');
        out += name;
        if (f.present) {
            out += f.value;
        } else {
            out += "none (";
            out += f.reason;
            out += ")";
        }
        out += "\n";
    }
    return out;
}

}  // namespace

std::string figures_text(const Figures& figures) { return text_lines(figures, 0, ""); }

std::string tap_figures_text(const Figures& figures) { return text_lines(figures, value_fields, "  "); }

std::string figures_json(const Figures& figures) {
    const ShownFields fields = fields_of(figures);
    std::string out = "{";
    for (const Shown& f : fields.field) {
        // The opening brace is already in the string, so a size of 1 means no field has been
        // written yet.
        if (out.size() > 1) out += ", ";
        out += "\"";
        out += f.key;
        out += "\": ";
        out += f.present ? f.value : "null";
    }
    out += "}\n";
    return out;
}

std::string figures_csv_header() {
    // Default figures will do, since the keys do not depend on the values.
    const ShownFields fields = fields_of(Figures{});
    std::string out;
    for (const Shown& f : fields.field) {
        if (!out.empty()) out += ",";
        out += f.key;
    }
    out += "\n";
    return out;
}

std::string figures_csv_row(const Figures& figures) {
    const ShownFields fields = fields_of(figures);
    std::string out;
    // A flag rather than a test for empty output, so the commas never depend on what a field
    // printed. With both ISI figures absent the row ends in two commas, and the columns still line
    // up with the header.
    bool first = true;
    for (const Shown& f : fields.field) {
        if (!first) out += ",";
        first = false;
        if (f.present) out += f.value;
    }
    out += "\n";
    return out;
}

}  // namespace design
