// What a design gives besides its arrays: the three files, the figures, the
// fixed-point taps and the export formats, each from the library's one
// procedure, so the bytes are those of rrcdesign and rrc.
#include "python/design_outputs.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/version.h"
#include "design/export/export.h"
#include "design/export/quantised_figures.h"
#include "design/export/quantise.h"
#include "design/shortest_decimal.h"
#include "design/figures.h"
#include "design/figures_text.h"
#include "design/files.h"

namespace rrcpy {

namespace ex = design::exports;

namespace {

[[noreturn]] void no_memory() {
    PyErr_NoMemory();
    throw py::error_already_set();
}

py::bytes file_bytes(const design::Design& d, design::File file) {
    design::FileBytes bytes;
    if (design::file_bytes(d, file, bytes) != design::Status::ok) no_memory();
    const std::string_view view = bytes.view();
    return py::bytes(view.data(), view.size());
}

ex::Rounding rounding_of(const std::string& name) {
    const auto rounding = ex::rounding_from_name(name);
    if (!rounding)
        throw py::value_error("rounding must be one of nearest-even, nearest-away, floor, toward-zero, not '" + name +
                              "'");
    return *rounding;
}

ex::Overflow overflow_of(const std::string& name) {
    const auto overflow = ex::overflow_from_name(name);
    if (!overflow) throw py::value_error("overflow must be error or saturate, not '" + name + "'");
    return *overflow;
}

// The request as rrc reads its options; a refused one raises ValueError.
ex::QuantiseRequest checked_request(int bits, std::optional<int> frac, const std::string& rounding,
                                    const std::string& overflow) {
    if (bits < ex::min_bits || bits > ex::max_bits)
        throw py::value_error("bits must lie within [" + std::to_string(ex::min_bits) + ", " +
                              std::to_string(ex::max_bits) + "]");
    if (frac && (*frac < 0 || *frac > ex::max_frac))
        throw py::value_error("frac must lie within [0, " + std::to_string(ex::max_frac) + "]");
    ex::QuantiseRequest request;
    request.bits = bits;
    request.frac = frac;
    request.rounding = rounding_of(rounding);
    request.overflow = overflow_of(overflow);
    return request;
}

// The quantisation as rrc export makes it; a refused request or an
// overflow under "error" raises ValueError.
ex::Quantised quantised(const design::Design& d, int bits, std::optional<int> frac, const std::string& rounding,
                        const std::string& overflow) {
    ex::QuantiseOutcome outcome = ex::quantise(d.taps(), checked_request(bits, frac, rounding, overflow));
    if (!outcome.quantised) {
        const ex::QuantiseOverflow& o = outcome.overflow;
        const std::int64_t k = static_cast<std::int64_t>(o.position) - d.parameters.N;
        throw py::value_error("tap " + std::to_string(k) + " (g = " + design::shortest_decimal(o.g) + ") rounds to " +
                              std::to_string(static_cast<std::int64_t>(o.rounded)) + " at F = " + std::to_string(o.frac) +
                              ", outside the range of " + std::to_string(bits) + " bits");
    }
    return std::move(*outcome.quantised);
}

py::object parse_json(const std::string& text) { return py::module_::import("json").attr("loads")(text); }

// `named`: the choices when a keyword named them (then the keys name them).
py::dict figures_of(const design::Design& d, const design::Choices* named, std::optional<int> bits,
                    std::optional<int> frac, const std::string& rounding) {
    if (!bits) {
        if (frac) throw py::value_error("frac needs bits");
        design::Figures figures;
        if (design::compute_figures(d, figures) != design::Status::ok) no_memory();
        return parse_json(design::figures_json(figures, named));
    }
    const ex::QuantiseRequest request = checked_request(*bits, frac, rounding, "saturate");
    ex::QuantisedFigures figures;
    if (ex::compute_quantised_figures(d, request, figures) != design::Status::ok) no_memory();
    return parse_json(ex::quantised_figures_json(figures, named));
}

py::bytes export_of(const design::Design& d, const design::Choices* named, const std::string& format,
                    std::optional<int> bits, std::optional<int> frac, const std::string& rounding,
                    const std::string& overflow, const std::string& layout, const std::string& name) {
    const auto chosen_format = ex::format_from_name(format);
    if (!chosen_format) throw py::value_error("unknown format '" + format + "'");
    const auto chosen_layout = ex::layout_from_name(layout);
    if (!chosen_layout) throw py::value_error("layout must be direct or polyphase, not '" + layout + "'");
    if (const auto reason = ex::combination_refusal(*chosen_format, *chosen_layout, bits.has_value()))
        throw py::value_error(*reason);
    if (const auto reason = ex::name_refusal(name)) throw py::value_error(*reason);
    if (frac && !bits) throw py::value_error("frac needs bits");
    std::optional<ex::Quantised> q;
    if (bits) q = quantised(d, *bits, frac, rounding, overflow);
    ex::ExportRequest request;
    request.design = {d.parameters.FS, d.parameters.M, d.parameters.L, d.parameters.ALPHA};
    request.taps = d.taps();
    request.t = d.times();
    request.quantised = q ? &*q : nullptr;
    request.choices = named;
    request.format = *chosen_format;
    request.layout = *chosen_layout;
    request.name = name;
    const std::string generator = std::string("rrc ") + RRCDESIGN_VERSION;
    request.generator = generator;
    const std::string bytes = ex::write_export(request);
    return py::bytes(bytes);
}

}  // namespace

void bind_outputs(py::class_<DesignObject>& design_class) {
    design_class
        .def(
            "write_files",
            [](const DesignObject& self, const py::object& list_path, const py::object& subfilter_path,
               const py::object& response_path) {
                const py::object open = py::module_::import("builtins").attr("open");
                const std::pair<const py::object*, design::File> files[] = {
                    {&list_path, design::File::list},
                    {&subfilter_path, design::File::subfilters},
                    {&response_path, design::File::response}};
                for (const auto& [path, file] : files) {
                    py::object handle = open(*path, "wb");
                    try {
                        handle.attr("write")(file_bytes(*self.value, file));
                    } catch (...) {
                        handle.attr("close")();
                        throw;
                    }
                    handle.attr("close")();
                }
            },
            py::arg("list_path"), py::arg("subfilter_path"), py::arg("response_path"),
            "Writes the three files, byte for byte those the rrcdesign dialogue writes for the same values.")
        .def(
            "figures",
            [](const DesignObject& self, std::optional<int> bits, std::optional<int> frac, const std::string& rounding) {
                return figures_of(*self.value, self.choices.given ? &self.choices.choices : nullptr, bits, frac,
                                  rounding);
            },
            py::arg("bits") = py::none(), py::arg("frac") = py::none(), py::arg("rounding") = "nearest-even",
            "The design's figures: the keys and values of `rrc figures --json`. With bits, the figures of "
            "the quantised taps q/2^F under 'quantised', with quantisation_snr_db and max_error_lsb.")
        .def(
            "quantize",
            [](const DesignObject& self, int bits, std::optional<int> frac, const std::string& rounding,
               const std::string& overflow) {
                const ex::Quantised q = quantised(*self.value, bits, frac, rounding, overflow);
                py::array_t<std::int64_t> out(static_cast<py::ssize_t>(q.q.size()));
                std::int64_t* target = out.mutable_data();
                for (std::size_t i = 0; i < q.q.size(); ++i) target[i] = q.q[i];
                return out;
            },
            py::arg("bits"), py::arg("frac") = py::none(), py::arg("rounding") = "nearest-even",
            py::arg("overflow") = "error",
            "The taps as signed integers q = R(g*2^F) of `bits` bits (int64 array), equal to rrc export's. "
            "F defaults to the largest that fits; rounding is nearest-even, nearest-away, floor or "
            "toward-zero; overflow 'error' raises ValueError, 'saturate' clamps.")
        .def(
            "export",
            [](const DesignObject& self, const std::string& format, std::optional<int> bits, std::optional<int> frac,
               const std::string& rounding, const std::string& overflow, const std::string& layout,
               const std::string& name) {
                return export_of(*self.value, self.choices.given ? &self.choices.choices : nullptr, format, bits, frac,
                                 rounding, overflow, layout, name);
            },
            py::arg("format"), py::kw_only(), py::arg("bits") = py::none(), py::arg("frac") = py::none(),
            py::arg("rounding") = "nearest-even", py::arg("overflow") = "error", py::arg("layout") = "direct",
            py::arg("name") = std::string(ex::default_name),
            "The bytes of `rrc export --format FORMAT` with the same options: csv, json, npy, c, and with "
            "bits also coe, mif, vhdl, sv and hex.");
}

}  // namespace rrcpy
