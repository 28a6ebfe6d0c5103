#include "design/figures_text.h"

#include <cstdint>
#include <iterator>
#include <vector>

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
    const char* reason;
    bool quoted = false;  // a name: a JSON string
};

Shown name(const char* key, const char* title, std::string value) {
    return {key, title, true, std::move(value), "", true};
}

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

// The figures' fields; with the choices named, the three choices follow
// ALPHA and the ISI's measure ends the list.
std::vector<Shown> fields_of(const Figures& f, const Choices* named = nullptr) {
    std::vector<Shown> fields{{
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
    if (named) {
        const Shown choices[] = {
            name("window", "window", window_name(*named)),
            name("shape", "pulse shape", std::string(shape_name(named->shape))),
            name("normalise", "normalisation", std::string(normalise_name(named->normalise))),
        };
        fields.insert(fields.begin() + 4, std::begin(choices), std::end(choices));
        fields.push_back(name("isi_of", "ISI measured on", f.isi_of_pulse ? "pulse" : "matched pair"));
    }
    return fields;
}

// The names' column: the longest name and two blanks.
constexpr std::size_t name_column = 34;

// The fields before g(0): the design's values and the tap count.
constexpr int value_fields = 5;

// Each figure from `first` on, its name after `indent`.
std::string text_lines(const Figures& figures, int first, const char* indent, const Choices* named = nullptr) {
    const std::vector<Shown> fields = fields_of(figures, named);
    std::string out;
    for (std::size_t i = static_cast<std::size_t>(first); i < fields.size(); ++i) {
        const Shown& f = fields[i];
        std::string name = std::string(indent) + f.name;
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

std::string figures_text(const Figures& figures, const Choices* named) { return text_lines(figures, 0, "", named); }

std::string tap_figures_text(const Figures& figures) { return text_lines(figures, value_fields, "  "); }

std::string figures_json(const Figures& figures, const Choices* named) {
    const std::vector<Shown> fields = fields_of(figures, named);
    std::string out = "{";
    for (const Shown& f : fields) {
        if (out.size() > 1) out += ", ";
        out += "\"";
        out += f.key;
        out += "\": ";
        // Names are letters, digits, ':', '.', '+', '-' and blanks: no escapes.
        out += f.quoted ? "\"" + f.value + "\"" : f.present ? f.value : "null";
    }
    out += "}\n";
    return out;
}

std::string figures_csv_header(const Choices* named) {
    const std::vector<Shown> fields = fields_of(Figures{}, named);
    std::string out;
    for (const Shown& f : fields) {
        if (!out.empty()) out += ",";
        out += f.key;
    }
    out += "\n";
    return out;
}

std::string figures_csv_row(const Figures& figures, const Choices* named) {
    const std::vector<Shown> fields = fields_of(figures, named);
    std::string out;
    bool first = true;
    for (const Shown& f : fields) {
        if (!first) out += ",";
        first = false;
        if (f.present) out += f.value;
    }
    out += "\n";
    return out;
}

}  // namespace design
