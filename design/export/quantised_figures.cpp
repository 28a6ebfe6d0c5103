#include "design/pulse_isi.h"
#include "design/export/quantised_figures.h"

#include <vector>

#include "design/figures_text.h"
#include "design/shortest_decimal.h"

namespace design::exports {

namespace {

// A JSON object's text "{...}\n" without its closing brace and line break.
std::string open_object(std::string json) {
    // The text must end in exactly these two characters, since they are cut off by count and not
    // looked for.
    json.resize(json.size() - 2);
    return json;
}

std::string quantisation_line(const Quantised& q) {
    return "B = " + std::to_string(q.bits) + ", F = " + std::to_string(q.frac) + ", " +
           std::string(rounding_name(q.rounding)) + ", " + std::to_string(q.clamped) +
           (q.clamped == 1 ? " tap" : " taps") + " clamped";
}

}  // namespace

Status compute_quantised_figures(const Design& design, QuantiseRequest request, QuantisedFigures& out) {
    request.overflow = Overflow::saturate;
    QuantiseOutcome outcome = quantise(design.taps(), request);
    // Saturation always gives integers.
    out.quantised = std::move(*outcome.quantised);
    if (compute_figures(design, out.floating) != Status::ok) return Status::out_of_memory;
    const std::vector<double> fixed_taps = quantised_taps(out.quantised);
    const Parameters& p = design.parameters;
    if (compute_figures(fixed_taps, p.FS, p.T, p.M, p.L, p.ALPHA, out.fixed) != Status::ok)
        return Status::out_of_memory;
    // The full shape's ISI is the pulse's own, for the quantised taps too.
    if (design.choices.shape == Shape::full) pulse_intersymbol_interference(fixed_taps, p.M, out.fixed);
    out.cost = quantisation_figures(design.taps(), out.quantised);
    return Status::ok;
}

std::string quantised_figures_text(const QuantisedFigures& figures, const Choices* named) {
    // The names' column of figures_text.
    auto line = [](std::string name, const std::string& value) {
        name.resize(34, ' ');
        return name + value + "\n";
    };
    std::string out = figures_text(figures.floating, named);
    out += line("quantised taps q/2^F", quantisation_line(figures.quantised));
    out += tap_figures_text(figures.fixed);
    out += line("  quantisation SNR (dB)", figures.cost.snr_db ? shortest_decimal(*figures.cost.snr_db)
                                                             : "none (the taps are exact at F)");
    out += line("  largest error |q - g 2^F| (LSB)", shortest_decimal(figures.cost.max_error_lsb));
    return out;
}

std::string quantised_figures_json(const QuantisedFigures& figures, const Choices* named) {
    const Quantised& q = figures.quantised;
    std::string out = open_object(figures_json(figures.floating, named));
    out += ", \"quantised\": " + open_object(figures_json(figures.fixed, named));
    out += ", \"bits\": " + std::to_string(q.bits);
    out += ", \"frac\": " + std::to_string(q.frac);
    out += ", \"rounding\": \"" + std::string(rounding_name(q.rounding)) + "\"";
    out += ", \"clamped\": " + std::to_string(q.clamped);
    out += ", \"quantisation_snr_db\": " + (figures.cost.snr_db ? shortest_decimal(*figures.cost.snr_db) : "null");
    out += ", \"max_error_lsb\": " + shortest_decimal(figures.cost.max_error_lsb);
    out += "}}\n";
    return out;
}

}  // namespace design::exports
